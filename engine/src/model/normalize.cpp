/*
 * Reads a stored thesis JSON into TeseData and folds older layouts into the current shape. A
 * missing, wrongly typed or non-finite value becomes an absent optional or a default. The small
 * readers (field, num, text, flag, modeOf) look values up by key. readBuilding, readSwap,
 * readReserve and readIndexacao combine those readers for each section. normalizeScenario reads
 * the lease section before the buildings, because buildings fall back on lease values. It reads
 * the CRI before the land, because the land's funding defaults depend on CRI flags. readProperty
 * supplies land fallbacks from a property record in either of two layouts.
 */
#include "orv/engine/model/normalize.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/json_io.h"

namespace orv::engine {
namespace {

using json = nlohmann::json;

// A single static null value, so that field can return a reference for a missing key without
// making a temporary.
const json& nullJson() {
  static const json value;
  return value;
}

const json& field(const json& j, const char* key) {
  // A non-object (null, array, number) reads as null, so field calls can be chained through absent
  // sections and simply yield nothing.
  if (!j.is_object()) return nullJson();
  const auto it = j.find(key);
  return it == j.end() ? nullJson() : *it;
}

std::optional<double> num(const json& j, const char* key) {
  const json& v = field(j, key);
  if (!v.is_number()) return std::nullopt;
  const double x = v.get<double>();
  // Non-finite numbers are treated like missing ones, so later arithmetic never sees them from
  // this reader.
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<std::string> text(const json& j, const char* key) {
  const json& v = field(j, key);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// Only an explicit boolean counts; absent takes the default.
bool flag(const json& j, const char* key, bool fallback) {
  const json& v = field(j, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

std::string textOr(const json& j, const char* key, const char* fallback) {
  auto v = text(j, key);
  // An empty string counts as absent: indexer "" becomes "ipca".
  return v && !v->empty() ? *v : std::string(fallback);
}

// A stored mode: absent or empty takes `absent`; a text no value names reads as `unknown`.
template <StoredMode E>
E modeOf(const json& j, const char* key, E absent, E unknown) {
  // For example, aluguel_modo "" gives the absent default Indexado, while an unrecognized text
  // gives `unknown`.
  const auto t = text(j, key);
  if (!t || t->empty()) return absent;
  return modeFromText<E>(*t).value_or(unknown);
}

template <StoredMode E>
E modeOf(const json& j, const char* key, E fallback) {
  // The single-fallback form uses one value for both absent and unrecognized text.
  return modeOf(j, key, fallback, fallback);
}

// Funding sources: a text that names none is the proportional split, as the cost split has
// always read it.
FundingSource sourceOf(const json& j, const char* key, FundingSource absent) {
  return modeOf(j, key, absent, FundingSource::Proporcional);
}

template <typename T>
std::optional<T> firstOf(std::optional<T> a, std::optional<T> b) {
  // The first present value wins, so a field stored on the thesis beats a lease-wide or property
  // fallback.
  return a ? a : b;
}

std::optional<Curva> readCurva(const json& j) {
  if (!j.is_object()) return std::nullopt;
  Curva c;
  // Any unit other than "pct" is R$.
  c.modo = modeOf(j, "modo", CurveUnit::Pct, CurveUnit::Reais);
  const json& meses = field(j, "meses");
  if (meses.is_array()) {
    for (const auto& v : meses) {
      // Non-numeric entries stay as empty slots so that month positions hold: [1, "x", 3] becomes
      // {1, none, 3}.
      c.meses.push_back(v.is_number() && std::isfinite(v.get<double>())
                            ? std::optional<double>(v.get<double>())
                            : std::nullopt);
    }
  }
  c.mes0 = num(j, "mes0");
  return c;
}

SwapTerms readSwap(const json& j) {
  SwapTerms s;
  s.pct = num(j, "permuta_pct");
  s.equity = flag(j, "permuta_equity", false);
  s.indexacao = readIndexacao(field(j, "permuta_indexacao"));
  // An unknown remuneration reads as an absent one.
  const auto remun = text(j, "permuta_remun_modo");
  // An unknown remuneration text becomes nullopt, so permutaRemunMode then derives the mode from
  // whether an indexation is present.
  s.remunModo =
      permutaRemunMode(remun ? modeFromText<SwapRemuneration>(*remun) : std::nullopt, s.indexacao);
  s.inicioConforme = flag(j, "permuta_inicio_conforme", false);
  s.inicioMes = num(j, "permuta_inicio_mes");
  s.empresaId = text(j, "permuta_empresa_id");
  s.empresaNome = text(j, "permuta_empresa_nome");
  return s;
}

Building readBuilding(const json& j, const Locacao& loc, bool warehouse) {
  Building b;
  // A missing id becomes an empty string rather than absent.
  b.id = text(j, "id").value_or("");
  b.nome = text(j, "nome");
  b.ablM2 = num(j, "abl_m2");
  b.custoTotal = num(j, "custo_total");
  b.inicioMes = num(j, "inicio_mes");
  b.prazoMeses = num(j, "prazo_meses");
  b.curva = readCurva(field(j, "curva"));
  const json& itens = field(j, "custo_itens");
  if (itens.is_array()) {
    for (const auto& it : itens) {
      CustoItem item;
      item.id = text(it, "id").value_or("");
      item.nome = text(it, "nome").value_or("");
      item.valor = num(it, "valor").value_or(0.0);
      // Cost items follow the works schedule unless they say otherwise.
      item.seguirObra = flag(it, "seguir_obra", true);
      item.curva = readCurva(field(it, "curva"));
      item.permuta = flag(it, "permuta", false);
      item.swap = readSwap(it);
      b.custoItens.push_back(std::move(item));
    }
  }
  // The building's own rent wins; otherwise the lease-wide rate for warehouses or yards applies,
  // chosen by the warehouse flag.
  b.aluguelM2Mes =
      firstOf(num(j, "aluguel_m2_mes"), warehouse ? loc.aluguelGalpaoM2Mes : loc.aluguelPatioM2Mes);
  b.pagamentoInicioMes = firstOf(num(j, "pagamento_inicio_mes"), loc.pagamentoInicioMes);
  b.carenciaAluguelMeses = firstOf(num(j, "carencia_aluguel_meses"), loc.carenciaAluguelMeses);
  // Keeps only the building's own term, so callers can tell an own value from an inherited one.
  b.ownPrazoContrato = num(j, "prazo_contrato_meses");
  b.prazoContratoMeses = firstOf(b.ownPrazoContrato, loc.prazoContratoMeses);
  b.aluguelModo = modeOf(j, "aluguel_modo", RentMode::Indexado);
  const json& degraus = field(j, "aluguel_degraus");
  if (degraus.is_array()) {
    for (const auto& d : degraus) {
      b.aluguelDegraus.push_back({num(d, "de").value_or(0.0), num(d, "ate").value_or(0.0),
                                  num(d, "valor_m2").value_or(0.0)});
    }
  }
  const json& ownIndex = field(j, "reajuste_indexacao");
  // Any object counts as own, and readIndexacao returns a value for every object, so ownReajuste
  // is true exactly when the indexation below comes from the building.
  b.ownReajuste = ownIndex.is_object();
  b.reajusteIndexacao = firstOf(readIndexacao(ownIndex), loc.reajusteIndexacao);
  b.reajusteInicioMes = firstOf(num(j, "reajuste_inicio_mes"), loc.reajusteInicioMes);
  return b;
}

ReserveSettings readReserve(const json& cri, const char* n, const char* origem, const char* pct,
                            const char* dist, const char* indexacao) {
  ReserveSettings r;
  // Reserves without a count pass a null key, and the count is then left untouched.
  if (n) r.n = num(cri, n);
  // An origin that names none funds nothing from the CRI.
  r.origem = modeOf(cri, origem, ReserveOrigin::Cri, ReserveOrigin::Equity);
  r.criPct = num(cri, pct);
  r.dist = modeOf(cri, dist, ReserveCall::Diluida);
  if (indexacao) r.indexacao = readIndexacao(field(cri, indexacao));
  return r;
}

}  // namespace

bool Curva::filled() const {
  // A curve counts as filled if it has mes0 or at least one set month; an empty month list without
  // mes0 is not filled.
  if (mes0) return true;
  for (const auto& m : meses) {
    if (m) return true;
  }
  return false;
}

std::vector<SoftCost> defaultSoftCosts() {
  auto make = [](const char* id, const char* nome, double pct, SoftCostBase base) {
    SoftCost s;
    s.id = id;
    s.nome = nome;
    s.pct = pct;
    s.base = base;
    return s;
  };
  // Used only when the thesis has no soft_costs array. pct is a percentage of the stated base.
  return {make("sc-arq", "Projeto / Arquitetura", 1, SoftCostBase::Obra),
          make("sc-ger", "Gerenciamento", 8, SoftCostBase::Obra),
          make("sc-tax", "Taxas e Emolumentos", 1, SoftCostBase::Obra),
          make("sc-dev", "Custo de Desenvolvimento", 3.5, SoftCostBase::TerrenoObra)};
}

std::optional<Indexacao> readIndexacao(const json& j) {
  if (!j.is_object()) return std::nullopt;
  Indexacao indexacao;
  // Defaults to "ipca" and the updating mode; an unrecognized mode text also reads as updating.
  indexacao.indexer = textOr(j, "indexer", "ipca");
  indexacao.mode = modeOf(j, "mode", IndexMode::Atualizando);
  indexacao.spread = num(j, "spread");
  indexacao.manualRate = num(j, "manual_rate");
  indexacao.lockedRate = num(j, "locked_rate");
  return indexacao;
}

MacroSnapshot readMacro(const json& macro) {
  MacroSnapshot m;
  if (!macro.is_object()) return m;
  // Only keys in indexerKeys are read, and non-numeric rates are skipped, so resolveIndexRate
  // treats them as missing.
  for (const auto& key : indexerKeys()) {
    if (auto v = num(macro, key.c_str())) m.rates.emplace(key, *v);
  }
  return m;
}

PropertyInfo readProperty(const json& property) {
  PropertyInfo p;
  if (!property.is_object()) return p;
  // A saved entry of the base holds its property record under the historical key "scenario".
  const json& savedRecord = field(property, "scenario");
  // The nested "scenario" object is used when present; otherwise the property object itself is
  // read.
  const json& propertyRecord = savedRecord.is_object() ? savedRecord : property;
  const json& det = field(propertyRecord, "detalhamento");
  // A record with detalhamento returns here, so the flat camelCase fields below are read only when
  // detalhamento is absent.
  if (det.is_object()) {
    const json& comercial = field(det, "comercial");
    p.askingSalePrice = num(comercial, "asking_sale_price");
    // A manually entered area takes precedence over the measured one.
    p.landArea = firstOf(num(det, "area_manual_m2"), num(det, "area_m2"));
    p.ownerName = text(comercial, "owner_name");
    p.displayName = firstOf(text(det, "nome"), text(propertyRecord, "terrain_name"));
    return p;
  }
  p.askingSalePrice = num(property, "askingSalePrice");
  p.landArea = num(property, "landArea");
  p.ownerName = text(property, "ownerName");
  p.displayName = text(property, "displayName");
  return p;
}

TeseData normalizeScenario(const json& data, const PropertyInfo& property) {
  TeseData d;
  d.tipo = textOr(data, "tipo", "desenvolvimento");
  const json& jt = field(data, "terreno");
  const json& jo = field(data, "obras");
  const json& jl = field(data, "locacao");
  const json& jc = field(data, "cri");
  const json& je = field(data, "equity");
  const json& jr = field(data, "retrofit");

  // Lease values of the whole thesis: only fallbacks for older theses.
  Locacao& loc = d.locacao;
  loc.aluguelGalpaoM2Mes = num(jl, "aluguel_galpao_m2_mes");
  loc.aluguelPatioM2Mes = num(jl, "aluguel_patio_m2_mes");
  loc.pagamentoInicioMes = num(jl, "pagamento_inicio_mes");
  loc.carenciaAluguelMeses = num(jl, "carencia_aluguel_meses");
  loc.prazoContratoMeses = num(jl, "prazo_contrato_meses");
  loc.reajusteIndexacao = readIndexacao(field(jl, "reajuste_indexacao"));
  loc.reajusteInicioMes = num(jl, "reajuste_inicio_mes");

  Cri& cri = d.cri;
  cri.volumeBruto = num(jc, "volume_bruto");
  cri.feeEstruturacaoPct = num(jc, "fee_estruturacao_pct");
  // cri.indexacao is a plain value, so hasIndexacao records whether the thesis actually had one.
  if (auto indexacao = readIndexacao(field(jc, "indexacao"))) {
    cri.indexacao = *indexacao;
    cri.hasIndexacao = true;
  }
  cri.indexacaoPos = readIndexacao(field(jc, "indexacao_pos"));
  cri.habiteSeMes = num(jc, "habite_se_mes");
  cri.carenciaMeses = num(jc, "carencia_meses");
  cri.durationMeses = num(jc, "duration_meses");
  cri.liberacaoModo = modeOf(jc, "liberacao_modo", CriRelease::TotalInicio);
  cri.periodicidade = modeOf(jc, "periodicidade_chamada", CallPeriod::Mensal);
  cri.dsra = readReserve(jc, "dsra_juros_meses", "dsra_juros_origem", "dsra_juros_cri_pct",
                         "dsra_juros_dist", "dsra_juros_indexacao");
  cri.pmts = readReserve(jc, "pmts_extras_n", "pmts_extras_origem", "pmts_extras_cri_pct",
                         "pmts_extras_dist", "pmts_extras_indexacao");
  cri.carregoDesc = flag(jc, "carrego_desc", false);
  cri.carrego = readReserve(jc, nullptr, "carrego_desc_origem", "carrego_desc_cri_pct",
                            "carrego_desc_dist", nullptr);
  cri.jurosCarenciaTakeOut = flag(jc, "juros_carencia_take_out", false);
  cri.zerarNaVenda = flag(jc, "zerar_na_venda", false);
  cri.prePagamentoPct = num(jc, "pre_pagamento_pct");
  cri.usadoTerreno = flag(jc, "usado_terreno", false);
  cri.usadoItbi = flag(jc, "usado_itbi", false);
  cri.parkingEquityIndexacao = readIndexacao(field(jc, "parking_equity_indexacao"));
  cri.reservaModo = textOr(jc, "reserva_modo", "nenhum");
  cri.reservaMeses = num(jc, "reserva_meses");
  cri.reservaDim = textOr(jc, "reserva_dim", "auto");
  cri.reservaPmtsDist = textOr(jc, "reserva_pmts_dist", "diluida");
  // Without a stored share, the hybrid reserve takes 50 % from the CRI.
  cri.reservaHibridoCriPct = num(jc, "reserva_hibrido_cri_pct").value_or(50.0);

  Terreno& t = d.terreno;
  // The thesis land values come first, then the property's. valor falls to 0 if neither is
  // present.
  t.areaTotalM2 = firstOf(num(jt, "area_total_m2"), property.landArea);
  t.valor = firstOf(num(jt, "valor"), property.askingSalePrice).value_or(0.0);
  t.permutaPct = num(jt, "permuta_pct");
  t.itbiPct = num(jt, "itbi_pct");
  t.ownerName = firstOf(text(jt, "owner_name"), property.ownerName);
  // Older theses said only whether the CRI paid the land and the ITBI.
  t.fonte = sourceOf(jt, "fonte_financiamento",
                     cri.usadoTerreno ? FundingSource::Proporcional : FundingSource::Equity);
  t.fonteCriPct = num(jt, "fonte_cri_pct");
  t.itbiFonte = sourceOf(jt, "itbi_fonte_financiamento",
                         cri.usadoItbi ? FundingSource::Proporcional : FundingSource::Equity);
  t.itbiFonteCriPct = num(jt, "itbi_fonte_cri_pct");
  t.swap = readSwap(jt);
  t.parcelamentoModo = modeOf(jt, "parcelamento_modo", LandPayment::AVista);
  const json& parcelas = field(jt, "parcelas");
  if (parcelas.is_array()) {
    for (const auto& p : parcelas) {
      t.parcelas.push_back({num(p, "mes"), num(p, "valor"), num(p, "pct")});
    }
  }
  t.diluir = flag(jt, "diluir", true);

  Obras& o = d.obras;
  const json& galpoes = field(jo, "galpoes");
  if (galpoes.is_array()) {
    for (const auto& g : galpoes) o.galpoes.push_back(readBuilding(g, loc, true));
  }
  const json& patios = field(jo, "patios");
  // An empty patios array falls through to the legacy fields, the same as a missing one.
  if (patios.is_array() && !patios.empty()) {
    for (const auto& p : patios) o.patios.push_back(readBuilding(p, loc, false));
  } else if (num(jo, "patio_abl_m2") || num(jo, "patio_custo_total")) {
    // Older theses kept a single yard in two loose fields.
    json legacy{{"id", "__patio_legacy__"}, {"nome", "Pátio"}};
    if (auto v = num(jo, "patio_abl_m2")) legacy["abl_m2"] = *v;
    if (auto v = num(jo, "patio_custo_total")) legacy["custo_total"] = *v;
    o.patios.push_back(readBuilding(legacy, loc, false));
  }
  o.prazoMeses = num(jo, "prazo_meses");
  const json& softs = field(jo, "soft_costs");
  if (softs.is_array()) {
    for (const auto& s : softs) {
      SoftCost sc;
      sc.id = text(s, "id").value_or("");
      sc.nome = text(s, "nome").value_or("");
      sc.pct = num(s, "pct");
      sc.valor = num(s, "valor");
      sc.base =
          modeOf(s, "base", sc.id == "sc-dev" ? SoftCostBase::TerrenoObra : SoftCostBase::Obra,
                 SoftCostBase::Obra);
      sc.seguirObra = flag(s, "seguir_obra", true);
      sc.curva = readCurva(field(s, "curva"));
      sc.fonte = sourceOf(s, "fonte_financiamento", FundingSource::Equity);
      sc.fonteCriPct = num(s, "fonte_cri_pct");
      sc.permuta = flag(s, "permuta", false);
      sc.swap = readSwap(s);
      o.softCosts.push_back(std::move(sc));
    }
  } else {
    // Only a missing or non-array soft_costs gets the defaults; a stored empty array stays empty.
    o.softCosts = defaultSoftCosts();
  }
  o.fonte = sourceOf(jo, "fonte_financiamento", FundingSource::Proporcional);
  o.fonteCriPct = num(jo, "fonte_cri_pct");

  Equity& e = d.equity;
  e.exitCapRate = num(je, "exit_cap_rate");
  e.takeOutMes = num(je, "take_out_mes");
  e.custoTransacaoPct = num(je, "custo_transacao_pct");
  e.takeOutForma = text(je, "take_out_forma");
  e.aporteModo = modeOf(je, "aporte_modo", EquityCalls::TotalInicio);
  e.valuationNoiMes = num(je, "valuation_noi_mes");
  e.yocNoiMes = num(je, "yoc_noi_mes");
  const json& parts = field(je, "participantes");
  if (parts.is_array()) {
    for (const auto& p : parts) {
      Participante part;
      part.id = text(p, "id");
      part.papel = text(p, "papel").value_or("");
      part.nome = text(p, "nome");
      part.pct = num(p, "pct");
      part.empresaId = text(p, "empresa_id");
      const json& trava = field(p, "trava");
      // A trava that is not an object leaves the participant without one.
      if (trava.is_object()) part.trava = Trava{num(trava, "tir_pct"), num(trava, "bonus_pct")};
      e.participantes.push_back(std::move(part));
    }
  }
  // Without a cash participant the equity is one investor's.
  const bool anyCash =
      std::any_of(e.participantes.begin(), e.participantes.end(),
                  [](const Participante& p) { return p.papel == "sponsor" || p.papel == "lp"; });
  // Adds a 100 % investor with id "lp" next to any existing non-cash participants, whose
  // percentages are left as they are.
  if (!anyCash)
    e.participantes.push_back({"lp", "lp", "Investidor", 100.0, std::nullopt, std::nullopt});
  const json& saidas = field(je, "permutante_saida");
  if (saidas.is_array()) {
    for (const auto& s : saidas) {
      PermutanteSaida ps;
      ps.key = text(s, "key").value_or("");
      const json& ps_parcelas = field(s, "parcelas");
      if (ps_parcelas.is_array()) {
        for (const auto& p : ps_parcelas) ps.parcelas.push_back({num(p, "mes"), num(p, "pct")});
      }
      ps.indexacaoParking = readIndexacao(field(s, "indexacao_parking"));
      // Only "caixa" is paid out of the flow.
      ps.forma = modeOf(s, "forma", PartnerPayment::Caixa, PartnerPayment::Cotas);
      e.permutanteSaida.push_back(std::move(ps));
    }
  }
  e.sponsorPct = num(je, "sponsor_pct");
  e.prefIndexacao = readIndexacao(field(je, "pref_indexacao"));
  e.promotePct = num(je, "promote_pct");

  Retrofit& r = d.retrofit;
  // Only an object marks a retrofit as present; the fields below then read as absent from null.
  r.present = jr.is_object();
  r.valorImovel = num(jr, "valor_imovel");
  r.criSaldo = num(jr, "cri_saldo");
  r.criIndexacao = readIndexacao(field(jr, "cri_indexacao"));
  r.criModo = modeOf(jr, "cri_modo", RetrofitDebt::Acumula);
  r.criParcelaValor = num(jr, "cri_parcela_valor");
  r.criParcelaPeriodicidade = modeOf(jr, "cri_parcela_periodicidade", InstalmentPeriod::Mensal);
  r.pagamentoDonoBase = modeOf(jr, "pagamento_dono_base", OwnerPaymentBase::Hoje);

  // Set when the lease section or any building has a payment start. Building starts already
  // include the inherited lease value.
  d.hasLeaseStart = loc.pagamentoInicioMes.has_value();
  for (const auto* list : {&o.galpoes, &o.patios}) {
    for (const auto& b : *list) {
      if (b.pagamentoInicioMes) d.hasLeaseStart = true;
    }
  }
  return d;
}

}  // namespace orv::engine
