/*
 * Builds the analysis JSON for one scenario. analysisExport runs answerScenario and sensitivity
 * once each, then passes the answer and the sensitivity result to block builders for the equity
 * side, the CRI side, the itemized statements and the funding split. It also builds a "planilha"
 * section with per-month statement sheets and the premises NOI. The builders share helpers:
 * nullable writes an empty optional as null, amount writes a zero reserve as null, and
 * gridOf/tornadoOf look up sensitivity outputs by id and throw std::logic_error when the id is
 * absent. Both statements are dereferenced from the answer, so answerScenario must fill
 * equityStatement and criStatement.
 */
#include "orv/engine/analysis/analysis_export.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "orv/engine/analysis/sensitivity.h"
#include "orv/engine/round.h"
#include "orv/engine/scenario_answer.h"

namespace orv::engine {
namespace {

// An empty optional becomes JSON null and an engaged one becomes its value, so an absent metric
// reads as null instead of a default such as zero.
template <typename T>
json nullable(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// Reserve amounts read "none" as null, not as a zero reserve.
json amount(double value) {
  // Only an exact 0.0 becomes null; a small nonzero such as 0.001 is still written as a number.
  return value != 0.0 ? json(value) : json(nullptr);
}

// Linear search by id that returns a reference into s.grids, so the Sensitivity must outlive every
// use of the result. A missing id throws instead of yielding an empty grid.
const SensitivityGrid& gridOf(const Sensitivity& s, const std::string& id) {
  for (const auto& g : s.grids) {
    if (g.id == id) return g;
  }
  throw std::logic_error("sensitivity grid missing: " + id);
}

// The first tornado with the id becomes {metric, base, variaveis}, with each bar's label, low and
// high in stored order. The metric is the caller's string written unchanged, and an unknown id
// throws.
json tornadoOf(const Sensitivity& s, const std::string& id, const char* metric) {
  for (const auto& t : s.tornados) {
    if (t.id != id) continue;
    json bars = json::array();
    for (const auto& b : t.bars)
      bars.push_back({{"variavel", b.label}, {"low", b.low}, {"high", b.high}});
    return {{"metric", metric}, {"base", nullable(t.base)}, {"variaveis", std::move(bars)}};
  }
  throw std::logic_error("sensitivity tornado missing: " + id);
}

// Rows and cells keep grid order, and empty cells become null so the grid keeps its rectangular
// shape.
json cellsOf(const SensitivityGrid& g) {
  json rows = json::array();
  for (const auto& row : g.cells) {
    json r = json::array();
    for (const auto& c : row) r.push_back(nullable(c));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The equity block gathers the aggregate, sponsor and dividend-yield returns, the equity amounts,
// the exit value, the development margin, the optional bridge, and a heatmap plus tornado taken
// from the sensitivity run.
json equityBlock(const ScenarioAnswer& a, const Sensitivity& s) {
  const ScenarioResult& r = a.result;
  const EquityReturns& er = a.equityReturns;
  json bridge = nullptr;
  // The bridge stays null when it has no steps; otherwise it lists its steps in order next to the
  // bridge multiple.
  if (!a.credit.bridge.empty()) {
    json passos = json::array();
    for (const auto& p : a.credit.bridge)
      passos.push_back({{"label", p.label}, {"valor", p.valor}});
    bridge = {{"passos", std::move(passos)}, {"moic", nullable(a.credit.bridgeMultiplo)}};
  }
  const SensitivityGrid& heat = gridOf(s, "obraCapTirEquity");
  // The tornado is built before the return because the heatmap reuses its base. The braced list is
  // evaluated left to right, so tornado.at("base") is read before the later entry moves the
  // tornado out.
  json tornado = tornadoOf(s, "tirEquity", "tir_aa");
  // valor_saida is null whenever flux.ok is false, even if valorSaida holds a value.
  return {
      {"retorno",
       {{"tir_aa_agregada", nullable(er.tirEquity)},
        {"moic_agregada", nullable(er.moicEquity)},
        {"tir_aa_sponsor_cash", nullable(er.tirSponsor)},
        {"tir_aa_sponsor_m0_cash", nullable(er.tirSponsorM0)},
        {"moic_sponsor_cash", nullable(er.moicSponsor)},
        {"dy_aa", nullable(r.flux.dy)},
        {"equity_total", r.wf.totalEquity},
        {"equity_cash", r.eqc.equityNec},
        {"pico_equity", a.credit.equityPeak},
        {"permuta_equity", r.wf.permEquityTotal}}},
      {"valor_saida", r.flux.ok ? nullable(r.flux.valorSaida) : json(nullptr)},
      {"dev_margin", nullable(r.eqc.devMargin)},
      {"bridge", std::move(bridge)},
      {"heatmap",
       {{"metric", "tir_aa"},
        {"base", tornado.at("base")},
        {"eixo_y_cap_pp", heat.rows},
        {"eixo_x_obra_pct", heat.cols},
        {"grid", cellsOf(heat)}}},
      {"tornado", std::move(tornado)},
  };
}

// Each reserve pairs its CriParams setting (months, count or on/off) and the origin text with its
// amount from EquityNeeds. A zero amount becomes null through amount, while capitalizar_juros and
// ativo stay booleans.
json reservesBlock(const ScenarioResult& r) {
  const CriParams& c = r.cri;
  const EquityNeeds& e = r.eqc;
  return {
      {"dsra_juros",
       {{"meses", nullable(c.dsraJurosMeses)},
        {"valor", amount(e.reservaDsra)},
        {"origem", modeText(c.dsraJurosOrigem)}}},
      {"pmts_extras",
       {{"n", nullable(c.pmtsExtrasN)},
        {"valor", amount(e.reservaPmts)},
        {"origem", modeText(c.pmtsExtrasOrigem)}}},
      {"descasamento",
       {{"ativo", c.carregoDesc},
        {"valor", amount(e.reservaDesc)},
        {"origem", modeText(c.carregoDescOrigem)},
        {"equity_na_necessidade", amount(e.reservaDescEquity)}}},
      {"total", amount(e.reservaParada)},
      {"pelo_cri", amount(e.reservaParadaCri)},
      {"pelo_equity", amount(e.reservaParadaEquity)},
      {"equity_pre_fundado", amount(e.reservaEquityPre)},
      {"equity_na_necessidade", amount(e.reservaEquity)},
      {"capitalizar_juros", c.capitalizarJuros},
  };
}

json matchingBlock(const ScenarioResult& r, const CreditMetrics& m) {
  json inicioNoi = nullptr;
  // inicio_noi_mes is the mes of the first series row with NOI above zero. For rows at months 0, 1
  // and 2 with NOI 0, 0 and 500 it is 2. It stays null when the flux failed or no row has positive
  // NOI.
  if (r.flux.ok) {
    for (const auto& row : r.flux.serie) {
      if (row.noi > 0.0) {
        inicioNoi = row.mes;
        break;
      }
    }
  }
  return {
      {"indexador",
       {{"cri", nullable(m.almIndexador.cri)},
        {"aluguel", nullable(m.almIndexador.aluguel)},
        {"casado", nullable(m.almIndexador.ok)}}},
      {"prazo",
       {{"contrato_meses", nullable(m.almPrazo.contrato)},
        {"amortizacao_cri_meses", nullable(m.almPrazo.duration)},
        {"prazo_total_cri_meses", nullable(r.cri.durationTotal)},
        {"cobre", nullable(m.almPrazo.ok)}}},
      {"carencia",
       {{"carencia_meses", nullable(m.almCarencia.carencia)},
        {"inicio_noi_mes", std::move(inicioNoi)},
        {"tem_reserva", m.almCarencia.reserva},
        {"cobre", nullable(m.almCarencia.ok)}}},
  };
}

// Returns null when there is no collateral analysis. Otherwise it writes the cushion, the exit
// LTV, the outstanding balance and one entry per stress case in stored order.
json fireSaleBlock(const CreditMetrics& m) {
  if (!m.collateral) return nullptr;
  json stress = json::array();
  for (const auto& f : m.collateral->stress) {
    stress.push_back({{"queda_pct", f.queda},
                      {"valor_venda", f.venda},
                      {"coberto", f.coberto},
                      {"diferenca", f.diferenca}});
  }
  return {{"colchao_pct", m.collateral->colchao},
          {"ltv_pct", nullable(m.ltvSaida)},
          {"saldo_devedor", m.collateral->saldo},
          {"estresses", std::move(stress)}};
}

json criBlock(const ScenarioAnswer& a, const Sensitivity& s) {
  const ScenarioResult& r = a.result;
  const CreditMetrics& m = a.credit;
  json breakEven = {{"mes", nullptr}, {"anos", nullptr}};
  // anos is the month divided by 12 and rounded to two decimals, so month 30 gives 2.5. Without a
  // break-even month both fields are null.
  if (r.breakEvenMes)
    breakEven = {{"mes", *r.breakEvenMes}, {"anos", round2(*r.breakEvenMes / 12.0)}};
  json margin = nullptr;
  // The safety-margin block appears only when the minimum life DSCR exists and is positive. cobre
  // compares it to 1.0, so 0.95 gives false and 1.0 gives true.
  if (r.criLifeDscrMin && *r.criLifeDscrMin > 0.0) {
    margin = {{"dscr_min", *r.criLifeDscrMin},
              {"dscr_medio", nullable(r.criLifeDscrMedio)},
              {"headroom_noi_pct", nullable(m.safetyMargin)},
              {"cobre", *r.criLifeDscrMin >= 1.0}};
  }
  json capPorAno = json::array();
  for (const auto& y : r.capPorAno)
    capPorAno.push_back({{"ano", y.ano}, {"noi", y.noi}, {"cap", nullable(y.cap)}});
  const SensitivityGrid& heat = gridOf(s, "criAluguelDscrMin");
  // The post-habite-se rate and month are written only when temPosHabite is set; otherwise both
  // are null whatever they hold.
  return {
      {"taxa",
       {{"obra_aa", nullable(r.cri.nominalAnnual)},
        {"pos_habite_aa", r.cri.temPosHabite ? nullable(r.cri.nominalAnnualPos) : json(nullptr)},
        {"habite_se_mes", r.cri.temPosHabite ? json(r.cri.habiteSeMes) : json(nullptr)}}},
      {"dscr_min_vida", nullable(r.criLifeDscrMin)},
      {"dscr_medio_vida", nullable(r.criLifeDscrMedio)},
      {"break_even", std::move(breakEven)},
      {"cap_por_ano", std::move(capPorAno)},
      {"wal_anos", nullable(m.wal)},
      {"margem_seguranca", std::move(margin)},
      {"casamento_ativo_passivo", matchingBlock(r, m)},
      {"reservas", reservesBlock(r)},
      {"fire_sale", fireSaleBlock(m)},
      {"heatmap",
       {{"metric", "dscr_min"},
        {"base", nullable(r.flux.dscrMin)},
        {"eixo_y_taxa_cri_pp", heat.rows},
        {"eixo_x_aluguel_pct", heat.cols},
        {"grid", cellsOf(heat)}}},
      {"tornado", tornadoOf(s, "dscrMin", "dscr_min")},
  };
}

// One statement view as the JSON lists it: its columns, one row per month and the totals.
json statementTable(const Statement& st) {
  json colunas = json::array();
  for (const auto& c : st.cols)
    colunas.push_back({{"chave", c.key}, {"rotulo", c.label}, {"grupo", c.group}});
  json linhas = json::array();
  // Months run from 0 through horizon inclusive, so a horizon of 60 yields 61 rows. Each row holds
  // "mes" plus one value per column key.
  for (int t = 0; t <= st.horizon; ++t) {
    json row = {{"mes", t}};
    for (const auto& c : st.cols) row[c.key] = st.at(c.key, t);
    linhas.push_back(std::move(row));
  }
  json totais = json::object();
  // Totals are copied as stored, without rounding, keyed as in the statement's map.
  for (const auto& [key, value] : st.totals) totais[key] = value;
  return {{"colunas", std::move(colunas)},
          {"linhas", std::move(linhas)},
          {"totais", std::move(totais)}};
}

// The statement sheet's values: one line per column in order, each month to the cent, the
// total to the cent (null for stock lines, which have none), then the memo.
json statementSheet(const Statement& st) {
  json meses = json::array();
  for (int t = 0; t <= st.horizon; ++t) meses.push_back(t);
  json linhas = json::array();
  for (size_t i = 0; i < st.cols.size(); ++i) {
    const StatementCol& c = st.cols[i];
    json valores = json::array();
    double sum = 0.0;
    // Each month is rounded to the cent on output, while the fallback sum adds the unrounded
    // values and rounds once. Three months of 0.004 show as 0, 0, 0 with a total of 0.01.
    for (int t = 0; t <= st.horizon; ++t) {
      const double v = st.at(c.key, t);
      valores.push_back(round2(v));
      sum += v;
    }
    json total = nullptr;
    // Stock columns keep a null total. Other columns prefer the statement's stored total and fall
    // back to the summed months only when no total is stored.
    if (!c.stock) {
      const auto it = st.totals.find(c.key);
      total = round2(it != st.totals.end() ? it->second : sum);
    }
    linhas.push_back({{"chave", c.key},
                      {"rotulo", c.label},
                      {"valores", std::move(valores)},
                      {"total", std::move(total)}});
  }
  json memo = json::array();
  for (const auto& m : st.memo) memo.push_back({{"rotulo", m.label}, {"valor", round2(m.valor)}});
  return {
      {"meses", std::move(meses)}, {"linhas", std::move(linhas)}, {"memorando", std::move(memo)}};
}

// The premises sheet's "NOI das valorações": the NOI behind the YoC and behind the exit value,
// each per m² of warehouse ABL (the total ABL without warehouses); null per m² without ABL/NOI.
json valuationNoi(const ScenarioResult& r) {
  // A positive warehouse ABL is used, otherwise the total ABL. The per-m² figure is annual NOI ÷
  // 12 ÷ ABL, so 1,200,000 a year over 10,000 m² gives 10.
  const double abl = r.loc.ablGalpao > 0.0 ? r.loc.ablGalpao : r.loc.ablTotal;
  auto perM2 = [abl](std::optional<double> annual) {
    // Null when the NOI is absent or zero, or when ABL is not positive; the negated comparison
    // also catches NaN.
    if (!annual || *annual == 0.0 || !(abl > 0.0)) return json(nullptr);
    return json(*annual / 12.0 / abl);
  };
  const json yoc = {{"mes", r.eqc.yocNoiMes},
                    {"noi_anual", nullable(r.eqc.noiAnual)},
                    {"rs_m2_mes", perM2(r.eqc.noiAnual)}};
  json takeOut = nullptr;
  // take_out exists only for a successful flux. Its annual NOI is the monthly valuation NOI times
  // 12, and it stays null when that NOI is missing.
  if (r.flux.ok) {
    const auto annual = r.flux.noiValuationMensal
                            ? std::optional<double>(*r.flux.noiValuationMensal * 12.0)
                            : std::nullopt;
    takeOut = {{"mes", nullable(r.flux.valMonth)},
               {"noi_anual", nullable(annual)},
               {"rs_m2_mes", perM2(annual)}};
  }
  return {{"yoc", yoc}, {"take_out", std::move(takeOut)}};
}

}  // namespace

// The statement references point into the local answer `a`, which lives until the return. Both
// blocks reuse the single sensitivity run `s`.
json analysisExport(const TeseData& data, const MacroSnapshot* macro) {
  const ScenarioAnswer a = answerScenario(data, macro);
  const Sensitivity s = sensitivity(data, macro);
  const Statement& equity = *a.equityStatement;
  const Statement& cri = *a.criStatement;
  json analise = {
      {"equity", equityBlock(a, s)},
      {"cri", criBlock(a, s)},
      {"demonstrativo",
       {{"_nota",
         "linhas itemizadas do Fluxo de Caixa (conta vinculada, aporte, permuta, quitação…). "
         "equity = até a saída; cri = vida inteira."},
        {"equity", statementTable(equity)},
        {"cri", statementTable(cri)}}},
  };
  // The funding section copies the cost schedule's per-cost sources, its cash per source and the
  // CRI fraction of proportional costs. The _nota text is emitted as is.
  const CostSchedule& cc = a.result.cc;
  analise["funding"] = {
      {"_nota",
       "cada custo é financiado por: proporcional (mix equity+CRI pela obra), cri (100%) ou "
       "equity (100%). O volume do CRI cobre os 'cri' primeiro, depois a fatia 'proporcional'; o "
       "equity é o residual."},
      {"por_custo", cc.fontes},
      {"cash_por_fonte",
       {{"cri_only", cc.fonteCriOnly},
        {"proporcional", cc.fonteProp},
        {"equity_only", cc.fonteEqOnly}}},
      {"cri_fracao_proporcional", a.result.eqc.propCriFrac},
  };
  return {{"analise", std::move(analise)},
          {"planilha",
           {{"equity", statementSheet(equity)},
            {"cri", statementSheet(cri)},
            {"premissas", {{"noi_valoracoes", valuationNoi(a.result)}}}}}};
}

}  // namespace orv::engine
