/*
 * Writes TeseData back into the snake_case JSON layout that normalizeScenario reads, one section
 * at a time. Helpers handle indexations, curves, swap terms, buildings and reserves. What gets
 * written are the resolved values, not the raw input. A building's inherited rent, payment start,
 * contract term and readjustment come out as its own fields. The own-value markers
 * ownPrazoContrato and ownReajuste are not written. A legacy yard comes back as an ordinary yard
 * entry. The default investor added on reading is written as a participant.
 */
#include "orv/engine/model/stored_form.h"

#include "orv/engine/json_io.h"

namespace orv::engine {
namespace {

json indexacaoJson(const std::optional<Indexacao>& indexacao) {
  // An absent indexation is written as null, which readIndexacao reads back as absent.
  return indexacao ? json(*indexacao) : json(nullptr);
}

json curvaJson(const std::optional<Curva>& curva) {
  if (!curva) return nullptr;
  // modo is stored as text, which readCurva maps back through modeOf.
  return {{"modo", modeText(curva->modo)}, {"meses", curva->meses}, {"mes0", curva->mes0}};
}

void addSwap(json& j, const SwapTerms& s) {
  j["permuta_pct"] = s.pct;
  j["permuta_equity"] = s.equity;
  // The resolved remuneration is always written, so a later read takes it as given instead of
  // deriving it from the indexation again.
  j["permuta_remun_modo"] = modeText(s.remunModo);
  j["permuta_indexacao"] = indexacaoJson(s.indexacao);
  j["permuta_inicio_conforme"] = s.inicioConforme;
  j["permuta_inicio_mes"] = s.inicioMes;
  j["permuta_empresa_id"] = s.empresaId;
  j["permuta_empresa_nome"] = s.empresaNome;
}

json buildingJson(const Building& b) {
  json items = json::array();
  for (const auto& item : b.custoItens) {
    json i = {{"id", item.id},
              {"nome", item.nome},
              {"valor", item.valor},
              {"seguir_obra", item.seguirObra},
              {"curva", curvaJson(item.curva)},
              {"permuta", item.permuta}};
    addSwap(i, item.swap);
    items.push_back(std::move(i));
  }
  json degraus = json::array();
  for (const auto& d : b.aluguelDegraus)
    degraus.push_back({{"de", d.de}, {"ate", d.ate}, {"valor_m2", d.valorM2}});
  // Keys match readBuilding. Fallback-resolved values written here become the building's own
  // values when read again.
  return {{"id", b.id},
          {"nome", b.nome},
          {"abl_m2", b.ablM2},
          {"custo_total", b.custoTotal},
          {"inicio_mes", b.inicioMes},
          {"prazo_meses", b.prazoMeses},
          {"curva", curvaJson(b.curva)},
          {"custo_itens", std::move(items)},
          {"aluguel_m2_mes", b.aluguelM2Mes},
          {"pagamento_inicio_mes", b.pagamentoInicioMes},
          {"carencia_aluguel_meses", b.carenciaAluguelMeses},
          {"prazo_contrato_meses", b.prazoContratoMeses},
          {"aluguel_modo", modeText(b.aluguelModo)},
          {"aluguel_degraus", std::move(degraus)},
          {"reajuste_indexacao", indexacaoJson(b.reajusteIndexacao)},
          {"reajuste_inicio_mes", b.reajusteInicioMes}};
}

void addReserve(json& j, const ReserveSettings& r, const char* n, const char* origem,
                const char* pct, const char* dist, const char* indexacao) {
  // A null key name skips the count, mirroring readReserve for the carrying-cost reserve.
  if (n) j[n] = r.n;
  j[origem] = modeText(r.origem);
  j[pct] = r.criPct;
  j[dist] = modeText(r.dist);
  if (indexacao) j[indexacao] = indexacaoJson(r.indexacao);
}

}  // namespace

json storedForm(const TeseData& d) {
  const auto& t = d.terreno;
  json parcelas = json::array();
  for (const auto& p : t.parcelas)
    parcelas.push_back({{"mes", p.mes}, {"valor", p.valor}, {"pct", p.pct}});
  // valor is written as a number even when it was defaulted to 0, and the land owner falls back to
  // the property's owner as resolved on reading.
  json terreno = {{"area_total_m2", t.areaTotalM2},
                  {"valor", t.valor},
                  {"permuta_pct", t.permutaPct},
                  {"itbi_pct", t.itbiPct},
                  {"owner_name", t.ownerName},
                  {"fonte_financiamento", modeText(t.fonte)},
                  {"fonte_cri_pct", t.fonteCriPct},
                  {"itbi_fonte_financiamento", modeText(t.itbiFonte)},
                  {"itbi_fonte_cri_pct", t.itbiFonteCriPct},
                  {"parcelamento_modo", modeText(t.parcelamentoModo)},
                  {"parcelas", std::move(parcelas)},
                  {"diluir", t.diluir}};
  addSwap(terreno, t.swap);

  const auto& o = d.obras;
  json galpoes = json::array();
  for (const auto& b : o.galpoes) galpoes.push_back(buildingJson(b));
  // Yards are always written as an array, so the loose legacy fields are never produced and a
  // reread takes the array path whenever it is non-empty.
  json patios = json::array();
  for (const auto& b : o.patios) patios.push_back(buildingJson(b));
  // Soft costs are always written as an array, so rereading never substitutes the defaults, even
  // for an empty list.
  json softs = json::array();
  for (const auto& s : o.softCosts) {
    json j = {{"id", s.id},
              {"nome", s.nome},
              {"pct", s.pct},
              {"valor", s.valor},
              {"base", modeText(s.base)},
              {"seguir_obra", s.seguirObra},
              {"curva", curvaJson(s.curva)},
              {"fonte_financiamento", modeText(s.fonte)},
              {"fonte_cri_pct", s.fonteCriPct},
              {"permuta", s.permuta}};
    addSwap(j, s.swap);
    softs.push_back(std::move(j));
  }
  json obras = {{"galpoes", std::move(galpoes)},
                {"patios", std::move(patios)},
                {"prazo_meses", o.prazoMeses},
                {"soft_costs", std::move(softs)},
                {"fonte_financiamento", modeText(o.fonte)},
                {"fonte_cri_pct", o.fonteCriPct}};

  const auto& l = d.locacao;
  json locacao = {{"aluguel_galpao_m2_mes", l.aluguelGalpaoM2Mes},
                  {"aluguel_patio_m2_mes", l.aluguelPatioM2Mes},
                  {"pagamento_inicio_mes", l.pagamentoInicioMes},
                  {"carencia_aluguel_meses", l.carenciaAluguelMeses},
                  {"prazo_contrato_meses", l.prazoContratoMeses},
                  {"reajuste_indexacao", indexacaoJson(l.reajusteIndexacao)},
                  {"reajuste_inicio_mes", l.reajusteInicioMes}};

  const auto& c = d.cri;
  // The CRI indexation is a plain value and is written directly; the hasIndexacao flag itself is
  // not stored.
  json cri = {{"volume_bruto", c.volumeBruto},
              {"fee_estruturacao_pct", c.feeEstruturacaoPct},
              {"indexacao", c.indexacao},
              {"indexacao_pos", indexacaoJson(c.indexacaoPos)},
              {"habite_se_mes", c.habiteSeMes},
              {"carencia_meses", c.carenciaMeses},
              {"duration_meses", c.durationMeses},
              {"liberacao_modo", modeText(c.liberacaoModo)},
              {"periodicidade_chamada", modeText(c.periodicidade)},
              {"carrego_desc", c.carregoDesc},
              {"juros_carencia_take_out", c.jurosCarenciaTakeOut},
              {"zerar_na_venda", c.zerarNaVenda},
              {"pre_pagamento_pct", c.prePagamentoPct},
              {"usado_terreno", c.usadoTerreno},
              {"usado_itbi", c.usadoItbi},
              {"parking_equity_indexacao", indexacaoJson(c.parkingEquityIndexacao)},
              {"reserva_modo", c.reservaModo},
              {"reserva_meses", c.reservaMeses},
              {"reserva_dim", c.reservaDim},
              {"reserva_pmts_dist", c.reservaPmtsDist},
              {"reserva_hibrido_cri_pct", c.reservaHibridoCriPct}};
  // The reserve keys are added after the main object, with the same key names that readReserve
  // reads.
  addReserve(cri, c.dsra, "dsra_juros_meses", "dsra_juros_origem", "dsra_juros_cri_pct",
             "dsra_juros_dist", "dsra_juros_indexacao");
  addReserve(cri, c.pmts, "pmts_extras_n", "pmts_extras_origem", "pmts_extras_cri_pct",
             "pmts_extras_dist", "pmts_extras_indexacao");
  addReserve(cri, c.carrego, nullptr, "carrego_desc_origem", "carrego_desc_cri_pct",
             "carrego_desc_dist", nullptr);

  const auto& e = d.equity;
  json participantes = json::array();
  for (const auto& p : e.participantes) {
    // Written with the same keys normalizeScenario reads; the participant shape is preserved.
    participantes.push_back(
        {{"id", p.id},
         {"papel", p.papel},
         {"nome", p.nome},
         {"pct", p.pct},
         {"empresa_id", p.empresaId},
         {"trava", p.trava ? json{{"tir_pct", p.trava->tirPct}, {"bonus_pct", p.trava->bonusPct}}
                           : json(nullptr)}});
  }
  json saidas = json::array();
  for (const auto& s : e.permutanteSaida) {
    json ps = json::array();
    for (const auto& p : s.parcelas) ps.push_back({{"mes", p.mes}, {"pct", p.pct}});
    // Exit parcels keep their month and percentage; forma is stored as text for modeOf.
    saidas.push_back({{"key", s.key},
                      {"parcelas", std::move(ps)},
                      {"indexacao_parking", indexacaoJson(s.indexacaoParking)},
                      {"forma", modeText(s.forma)}});
  }
  json equity = {{"exit_cap_rate", e.exitCapRate},
                 {"take_out_mes", e.takeOutMes},
                 {"custo_transacao_pct", e.custoTransacaoPct},
                 {"take_out_forma", e.takeOutForma},
                 {"aporte_modo", modeText(e.aporteModo)},
                 {"valuation_noi_mes", e.valuationNoiMes},
                 {"yoc_noi_mes", e.yocNoiMes},
                 {"participantes", std::move(participantes)},
                 {"permutante_saida", std::move(saidas)},
                 {"sponsor_pct", e.sponsorPct},
                 {"pref_indexacao", indexacaoJson(e.prefIndexacao)},
                 {"promote_pct", e.promotePct}};

  const auto& r = d.retrofit;
  // An absent retrofit stays null, and normalizeScenario marks a retrofit present only for an
  // object, so absence survives a round trip.
  json retrofit = nullptr;
  if (r.present) {
    retrofit = {{"valor_imovel", r.valorImovel},
                {"cri_saldo", r.criSaldo},
                {"cri_indexacao", indexacaoJson(r.criIndexacao)},
                {"cri_modo", modeText(r.criModo)},
                {"cri_parcela_valor", r.criParcelaValor},
                {"cri_parcela_periodicidade", modeText(r.criParcelaPeriodicidade)},
                {"pagamento_dono_base", modeText(r.pagamentoDonoBase)}};
  }
  // The top-level keys are the ones normalizeScenario looks up with field.
  return {{"tipo", d.tipo},
          {"terreno", std::move(terreno)},
          {"obras", std::move(obras)},
          {"locacao", std::move(locacao)},
          {"cri", std::move(cri)},
          {"equity", std::move(equity)},
          {"retrofit", std::move(retrofit)}};
}

}  // namespace orv::engine
