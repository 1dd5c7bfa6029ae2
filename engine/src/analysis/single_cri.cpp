/*
 * Models a whole portfolio financed by one CRI instead of per-thesis debt. schedule() reads the
 * CRI settings through the thesis normalizer, decides how much cost the CRI pays, builds the debt
 * schedule and derives coverage, reserves and reserve funding. An exit model then builds the
 * equity flow. alignedExit sells everything in one month, while umbrellaExit releases each thesis
 * at its own exit month and repays its slice of the volume. singleStatement rebuilds the equity
 * and CRI statements from the consolidated ones, statementReturns derives IRR and MOIC from the
 * equity one, and waterfall splits that flow among holders.
 */
#include "orv/engine/analysis/single_cri.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/model/normalize.h"
#include "orv/engine/returns/irr.h"
#include "orv/engine/returns/scenario_base.h"
#include "orv/engine/round.h"
#include "orv/engine/schedules/cri_params.h"
#include "orv/engine/schedules/debt_schedule.h"
#include "orv/engine/schedules/reserve_funding.h"

namespace orv::engine {
namespace {

using nlohmann::json;

json nullable(std::optional<double> v) {
  return v ? json(*v) : json(nullptr);
}

// Months outside the vector, negative ones included, read as 0, so curves of different lengths
// combine freely.
double valueAt(const std::vector<double>& v, int t) {
  return t >= 0 && static_cast<size_t>(t) < v.size() ? v[static_cast<size_t>(t)] : 0.0;
}

// Only the final sum is rounded.
double total(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return round2(s);
}

struct Ratio {
  std::optional<double> min, mean;
};

// Both figures are absent for no values; {1.2, 1.5, 0.9} gives min 0.9 and mean 1.2.
Ratio ratios(const std::vector<double>& values) {
  Ratio r;
  if (values.empty()) return r;
  r.min = round2(*std::min_element(values.begin(), values.end()));
  double s = 0.0;
  for (double x : values) s += x;
  r.mean = round2(s / static_cast<double>(values.size()));
  return r;
}

// Results of sizing the single CRI; month-indexed vectors and debt rows run from 0 to horizon.
struct Schedule {
  CriParams params;
  double volume = 0.0, fee = 0.0, criLiquido = 0.0, propCriFrac = 0.0, costsCRI = 0.0;
  std::vector<double> costBy;
  int horizon = 0;
  std::vector<double> noi;  // 0…H
  DebtSchedule debt;
  Ratio dscr;
  std::optional<int> breakEven;
  std::optional<double> wal;
  double dsra = 0.0, pmts = 0.0, descPot = 0.0;
  double parada = 0.0, paradaCri = 0.0, paradaEquity = 0.0;
  int obraEnd = 0;
  double dsraRate = 0.0, pmtsRate = 0.0, parkingRate = 0.0;
  std::vector<double> fundCri, fundEq;
  std::optional<double> ltc, ltv;

  // The month is clamped to 0…horizon, so a later month reads the last row; ds and draw give 0
  // past the horizon, but saldo returns the final balance.
  const DebtRow& row(int t) const {
    return debt.chartData[static_cast<size_t>(std::clamp(t, 0, horizon))];
  }
  double ds(int t) const { return t <= horizon ? row(t).total : 0.0; }
  double draw(int t) const { return t <= horizon ? row(t).draw : 0.0; }
  double saldo(int t) const { return row(t).saldo; }
  // Reserves parked at mid-construction, grown by their indices until month `exit`.
  double reservesAt(int exit) const {
    // With obraEnd 12 and exit 30 the reserves grow for 24 months; an exit before mid-construction
    // gives no growth.
    const double x = std::max(0.0, exit - obraEnd / 2.0);
    return round2(dsra * std::pow(1.0 + dsraRate, x) + pmts * std::pow(1.0 + pmtsRate, x));
  }
};

Schedule schedule(const SingleCriInput& in, const json& config, const MacroSnapshot* macro) {
  Schedule s;
  // The settings read as a thesis's CRI group would; one rate for the whole term.
  TeseData data =
      normalizeScenario(json{{"cri", config.is_object() ? config : json::object()}}, {});
  data.cri.indexacaoPos.reset();
  data.cri.habiteSeMes.reset();
  s.params = criParams(data, macro);
  const CriParams& p = s.params;
  s.volume = p.volume.value_or(0.0);
  s.fee = p.feeValor.value_or(0.0);
  // The horizon is the longer of the NOI span and the CRI term in months: 61 NOI entries and a
  // term of 84 months give 84, with the NOI padded by zeros.
  s.horizon = std::max(static_cast<int>(in.noi.size()) - 1, toMonth(p.durationTotal.value_or(0.0)));
  s.horizon = std::max(s.horizon, 0);
  s.noi.assign(static_cast<size_t>(s.horizon) + 1, 0.0);
  for (size_t t = 0; t < s.noi.size(); ++t) s.noi[t] = valueAt(in.noi, static_cast<int>(t));

  s.criLiquido = round2(s.volume - s.fee);
  s.costBy.resize(std::max(in.criOnlyCurve.size(), in.propCurve.size()), 0.0);
  // As in a thesis: without a volume the costs sourced "cri" are paid by the equity.
  const bool hasCri = s.volume > 0.0;
  // The share of proportionally sourced costs left for the net CRI after the CRI-only costs,
  // clamped to 0…1: net 100, CRI-only 40 and proportional 120 give 60/120 = 0.5 and costsCRI 100.
  s.propCriFrac = hasCri && in.fonteProp > 0.0
                      ? std::clamp((s.criLiquido - in.fonteCriOnly) / in.fonteProp, 0.0, 1.0)
                      : 0.0;
  s.costsCRI = hasCri ? round2(in.fonteCriOnly + s.propCriFrac * in.fonteProp) : 0.0;
  // Without a volume the cost curve stays all zero; its length is the longer of the two curves.
  for (size_t t = 0; t < s.costBy.size() && hasCri; ++t) {
    const int ti = static_cast<int>(t);
    s.costBy[t] = round2(valueAt(in.criOnlyCurve, ti) + valueAt(in.propCurve, ti) * s.propCriFrac);
  }

  DebtTerms terms;
  // The debt covers the CRI-paid costs plus the fee.
  terms.principal = round2(s.costsCRI + s.fee);
  const double rate = p.nominalMensal.value_or(0.0);
  // The rate ignores the month, so every month accrues the same nominal monthly rate.
  terms.rateAt = [rate](int) { return rate; };
  terms.carencia = p.carencia;
  terms.durationTotal = p.durationTotal;
  terms.horizon = s.horizon;
  terms.liberacao = p.liberacaoModo;
  terms.periodicidade = p.periodicidade;
  terms.costBy = &s.costBy;
  terms.noi = &s.noi;
  terms.reserveDist = ReserveCall::Diluida;
  terms.fee = s.fee;
  s.debt = debtSchedule(terms);

  std::vector<double> cover;
  double amortSum = 0.0, amortMonths = 0.0;
  // Coverage counts only months with positive NOI and service. Break-even is the first month from
  // 1 where NOI covers a positive service. WAL is the amortisation-weighted month in years: 50
  // amortised in month 12 and 50 in month 24 give 1.5.
  for (int t = 0; t <= s.horizon; ++t) {
    const auto& r = s.row(t);
    const double noi = s.noi[static_cast<size_t>(t)];
    if (noi > 0.0 && r.total > 0.0) cover.push_back(noi / r.total);
    if (!s.breakEven && t >= 1 && r.total > 0.0 && noi >= r.total) s.breakEven = t;
    amortSum += r.amort;
    amortMonths += r.amort * t;
  }
  s.dscr = ratios(cover);
  if (amortSum > 0.0) s.wal = round2(amortMonths / amortSum / 12.0);

  // Reserves as a thesis sizes them, over this schedule and the combined NOI.
  const int d = std::max(0, toMonth(p.dsraJurosMeses.value_or(0.0)));
  const int n = std::max(0, toMonth(p.pmtsExtrasN.value_or(0.0)));
  for (int t = 1; t <= std::min(s.horizon, d); ++t) s.dsra = round2(s.dsra + s.row(t).juros);
  int counted = 0;
  for (int t = 1; t <= s.horizon && counted < n; ++t) {
    if (s.row(t).amort > 0.0) {
      s.pmts = round2(s.pmts + s.row(t).juros + s.row(t).amort);
      ++counted;
    }
  }
  // The last month with positive construction spend, or 0 if there is none.
  for (size_t t = 0; t < in.obraCurve.size(); ++t) {
    if (in.obraCurve[t] > 0.0) s.obraEnd = static_cast<int>(t);
  }
  double pot = 0.0;
  // Adds up service shortfalls after the works and stops at the first month whose NOI covers a
  // positive service; months without service add nothing but do not stop it.
  for (int t = s.obraEnd + 1; t <= s.horizon; ++t) {
    const double service = s.row(t).total;
    const double noi = s.noi[static_cast<size_t>(t)];
    if (service > 0.0 && noi >= service) break;
    pot += std::max(0.0, service - noi);
  }
  s.descPot = round2(pot);
  const double shareDsra = originCriShare(p.dsraJurosOrigem, p.dsraJurosCriPct);
  const double sharePmts = originCriShare(p.pmtsExtrasOrigem, p.pmtsExtrasCriPct);
  s.parada = round2(s.dsra + s.pmts);
  s.paradaCri = round2(s.dsra * shareDsra + s.pmts * sharePmts);
  s.paradaEquity = round2(s.parada - s.paradaCri);

  s.dsraRate = p.dsraIndexMensal.value_or(0.0) / 100.0;
  s.pmtsRate = p.pmtsIndexMensal.value_or(0.0) / 100.0;
  // Without its own indexation the parked equity grows at the DSRA rate.
  s.parkingRate =
      p.parkingEquityIndexacao ? p.parkingEquityIndexMensal.value_or(0.0) / 100.0 : s.dsraRate;

  // Runs reserve funding with the CRI shares of both reserves, or with their complements for the
  // equity, and keeps the resulting funding curve.
  const auto fund = [&](bool cri) {
    const double a = cri ? shareDsra : 1.0 - shareDsra;
    const double b = cri ? sharePmts : 1.0 - sharePmts;
    return reserveFunding(s.costBy, s.costsCRI,
                          {{s.dsra, a, p.dsraJurosDist}, {s.pmts, b, p.pmtsExtrasDist}},
                          p.periodicidade, s.horizon, p.liberacaoModo)
        .fundCriR;
  };
  s.fundCri = fund(true);
  s.fundEq = fund(false);
  // Percent figures, absent unless the base is positive.
  if (in.capexTotal > 0.0) s.ltc = round2(s.volume / in.capexTotal * 100.0);
  if (in.valorAtivo > 0.0) s.ltv = round2(s.volume / in.valorAtivo * 100.0);
  return s;
}

// Several keys repeat the same value under other names, and reservaDescEquity is always 0.
json scheduleJson(const Schedule& s) {
  json serie = json::array();
  for (int t = 0; t <= s.horizon; ++t) {
    const auto& r = s.row(t);
    serie.push_back({{"mes", t},
                     {"noi", round2(s.noi[static_cast<size_t>(t)])},
                     {"ds", r.total},
                     {"juros", r.juros},
                     {"amort", r.amort},
                     {"saldo", r.saldo},
                     {"draw", round2(r.draw)}});
  }
  const auto& p = s.params;
  return {{"volume", s.volume},
          {"fee", s.fee},
          {"criLiquido", s.criLiquido},
          {"nominalAnnual", nullable(p.nominalAnnual)},
          {"nominalMensal", nullable(p.nominalMensal)},
          {"carencia", nullable(p.carencia)},
          {"durationTotal", nullable(p.durationTotal)},
          {"temCri", s.debt.temCri},
          {"propCriFrac", s.propCriFrac},
          {"costsCRI", s.costsCRI},
          {"costBy", s.costBy},
          {"serie", serie},
          {"dscrMin", nullable(s.dscr.min)},
          {"dscrMedio", nullable(s.dscr.mean)},
          {"breakEven", s.breakEven ? json(*s.breakEven) : json(nullptr)},
          {"wal", nullable(s.wal)},
          {"reservaDsra", s.dsra},
          {"reservaPmts", s.pmts},
          {"reservaParada", s.parada},
          {"reservaParadaCri", s.paradaCri},
          {"reservaParadaEquity", s.paradaEquity},
          {"reservaJuros", s.parada},
          {"reservaCri", s.paradaCri},
          {"reservaEquity", s.paradaEquity},
          {"reservaEquityPre", s.paradaEquity},
          {"reservaDescEquity", 0.0},
          {"reservaDesc", s.descPot},
          {"reservaDescPot", s.descPot},
          {"obraEnd", s.obraEnd},
          {"dsraRate", s.dsraRate},
          {"pmtsRate", s.pmtsRate},
          {"parkingEquityRate", s.parkingRate},
          {"fundCriSched", s.fundCri},
          {"fundEqSched", s.fundEq},
          {"ltc", nullable(s.ltc)},
          {"ltv", nullable(s.ltv)}};
}

// Equity cash not covered by the CRI plus the equity's share of reserves, floored at 0: cash 500,
// CRI costs 350 and equity reserves 20 give 170.
double prefund(const SingleCriInput& in, const Schedule& s) {
  return round2(std::max(0.0, in.capexCash - s.costsCRI + s.paradaEquity));
}

// Returns of an exit's net flow with the swaps in kind paid in at month 0.
std::vector<double> withSwaps(std::vector<double> net, double swaps) {
  // Only month 0 carries the swaps; an empty flow is returned unchanged.
  if (!net.empty()) net[0] = round2(net[0] - swaps);
  return net;
}

struct Exit {
  int mes = 0;
  double prefund = 0.0, carry = 0.0, equityNec = 0.0, reservesAtExit = 0.0;
  std::vector<double> net;
  // Umbrella only.
  std::vector<double> noi, juros, saldo;
  std::vector<double> venda, quitacao;  // by month: going-in values and slices released
  double parkYield = 0.0;
  json releases = json::array();
  json answer;
};

Exit alignedExit(const SingleCriInput& in, const Schedule& s, double exitMes) {
  Exit e;
  // The exit is at least month 1.
  const int c = std::max(1, toMonth(exitMes));
  e.mes = c;
  double carry = 0.0;
  // Each month's service beyond its NOI adds to the carry: service 10 against NOI 4 adds 6.
  for (int t = 1; t <= c; ++t) carry = round2(carry + std::max(0.0, s.ds(t) - valueAt(s.noi, t)));
  e.carry = carry;
  e.reservesAtExit = s.reservesAt(c);
  e.prefund = prefund(in, s);
  e.equityNec = round2(e.prefund + carry);
  const double balance = s.saldo(c);
  const double penalty =
      s.params.zerarNaVenda ? round2(balance * s.params.prePagPct.value_or(0.0) / 100.0) : 0.0;
  e.net.assign(static_cast<size_t>(c) + 1, 0.0);
  e.net[0] = -e.prefund;
  for (int t = 1; t <= c; ++t) e.net[static_cast<size_t>(t)] = round2(valueAt(s.noi, t) - s.ds(t));
  // The sale is valued at the theses' going-in values, with no transaction cost.
  const double sale =
      round2(in.valorAtivo - balance - penalty + e.reservesAtExit - s.paradaCri - in.retrofitSaida);
  // The sale proceeds add to the exit month's operating flow.
  e.net[static_cast<size_t>(c)] = round2(e.net[static_cast<size_t>(c)] + sale);
  const auto flow = withSwaps(e.net, in.permutaTotal);
  e.answer = {{"exitMes", c},
              {"carry", carry},
              {"reservasSaida", e.reservesAtExit},
              {"equityNecPrefund", e.prefund},
              {"equityNec", e.equityNec},
              {"saldoSaida", balance},
              {"multa", penalty},
              {"net", e.net},
              {"tir", nullable(annualizedIrr(flow))},
              {"moic", nullable(cashMultiple(flow))}};
  return e;
}

// The exit is the latest thesis exit, at least month 1; each thesis's sale repays a slice of the
// volume proportional to its CAPEX, and the loan carries interest only.
Exit umbrellaExit(const SingleCriInput& in, const Schedule& s) {
  Exit e;
  const double volume = s.volume;
  e.prefund = prefund(in, s);
  int x = 1;
  double capexSum = 0.0;
  std::vector<double> slices;
  for (const auto& th : in.theses) {
    x = std::max(x, th.exitMes);
    capexSum += th.capex;
    // Volume 1000 with a thesis CAPEX of 300 out of 1200 gives a slice of 250; a zero CAPEX total
    // divides by 1.
    slices.push_back(round2(volume * th.capex / (in.capexTotal != 0.0 ? in.capexTotal : 1.0)));
  }
  e.mes = x;
  const auto months = static_cast<size_t>(x) + 1;
  e.noi.assign(months, 0.0);
  e.juros.assign(months, 0.0);
  e.saldo.assign(months, 0.0);
  e.venda.assign(months, 0.0);
  e.quitacao.assign(months, 0.0);
  std::vector<double> repaid(months, 0.0), consumption(months, 0.0);
  for (size_t k = 0; k < in.theses.size(); ++k) {
    const auto& th = in.theses[k];
    // A sold thesis's rent leaves the pool.
    for (int t = 0; t <= x && t < th.exitMes; ++t)
      e.noi[static_cast<size_t>(t)] += valueAt(th.lifeNoi, t - th.offset);
    // The index stays within months, since x is the largest exit month.
    const auto at = static_cast<size_t>(th.exitMes);
    repaid[at] += slices[k];
    e.venda[at] += th.valorAtivo;
    e.quitacao[at] -= slices[k];
    // A portfolio without CAPEX has nothing for the parked fund to pay.
    if (capexSum > 0.0)
      consumption[static_cast<size_t>(std::clamp(th.offset, 0, x))] +=
          round2(e.prefund * th.capex / capexSum);
  }
  for (auto* v : {&e.noi, &e.venda, &e.quitacao, &repaid, &consumption})
    for (double& m : *v) m = round2(m);

  double drawn = 0.0, paid = 0.0;
  for (size_t t = 0; t < months; ++t) {
    drawn += s.draw(static_cast<int>(t));
    paid += repaid[t];
    // The balance is cumulative draws less repaid slices, floored at 0; interest accrues on the
    // previous month's balance, so 1000 at 1 gives 10.
    e.saldo[t] = round2(std::max(0.0, round2(drawn) - round2(paid)));
    if (t >= 1) e.juros[t] = round2(e.saldo[t - 1] * s.params.nominalMensal.value_or(0.0) / 100.0);
  }
  // The fund enters whole at month 0; what the works have not used yet earns the parking rate.
  double q = e.prefund;
  // From month 1 the remaining fund first earns the parking rate, then the month's consumption is
  // taken out, floored at 0.
  for (size_t t = 0; t < months; ++t) {
    if (t >= 1) {
      const double yield = round2(q * s.parkingRate);
      e.parkYield = round2(e.parkYield + yield);
      q = round2(q + yield);
    }
    q = round2(std::max(0.0, q - consumption[t]));
  }
  e.reservesAtExit = s.reservesAt(x);

  e.net.assign(months, 0.0);
  e.net[0] = -e.prefund;
  double carry = 0.0;
  std::vector<double> cover;
  // A month's operating result is NOI less interest; negative months add to carry, and coverage is
  // NOI over interest.
  for (size_t t = 1; t < months; ++t) {
    const double op = round2(e.noi[t] - e.juros[t]);
    if (op < 0.0) carry = round2(carry - op);
    e.net[t] = op;
    if (e.noi[t] > 0.0 && e.juros[t] > 0.0) cover.push_back(e.noi[t] / e.juros[t]);
  }
  for (size_t t = 0; t < months; ++t) e.net[t] = round2(e.net[t] + e.venda[t] + e.quitacao[t]);
  // The last month also receives the grown reserves less the CRI's share, plus the parking yield.
  e.net[months - 1] = round2(e.net[months - 1] + e.reservesAtExit - s.paradaCri + e.parkYield);
  e.carry = carry;
  e.equityNec = round2(e.prefund + carry);

  std::vector<size_t> order(in.theses.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Releases are listed by exit month; ties keep input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return in.theses[a].exitMes < in.theses[b].exitMes; });
  for (size_t k : order) {
    const auto& th = in.theses[k];
    e.releases.push_back({{"key", th.key},
                          {"nome", th.nome},
                          {"mes", th.exitMes},
                          {"capex", th.capex},
                          {"slice", slices[k]},
                          {"valorAtivo", th.valorAtivo},
                          {"liquido", round2(th.valorAtivo - slices[k])}});
  }
  json serie = json::array();
  for (size_t t = 0; t < months; ++t)
    serie.push_back({{"mes", t}, {"noi", e.noi[t]}, {"juros", e.juros[t]}, {"saldo", e.saldo[t]}});
  const Ratio dscr = ratios(cover);
  const auto flow = withSwaps(e.net, in.permutaTotal);
  e.answer = {{"exitMes", x},
              {"carry", carry},
              {"reservasSaida", e.reservesAtExit},
              {"parkYieldTot", e.parkYield},
              {"equityNecPrefund", e.prefund},
              {"equityNec", e.equityNec},
              {"net", e.net},
              {"tir", nullable(annualizedIrr(flow))},
              {"moic", nullable(cashMultiple(flow))},
              {"dscrMin", nullable(dscr.min)},
              {"dscrMedio", nullable(dscr.mean)},
              {"serie", serie},
              {"releases", e.releases}};
  return e;
}

// The consolidated statement's columns and cost lines with the debt and equity lines rebuilt
// under the single CRI; `account` is the reserve account's movement, kept off the lines.
struct SingleStatement {
  Statement st;
  std::vector<double> account;
};

SingleStatement singleStatement(const SingleCriInput& in, const Schedule& s, const Exit& e,
                                StatementView view, bool umbrella) {
  const Statement& base = view == StatementView::Equity ? *in.equity : *in.cri;
  const bool equityView = view == StatementView::Equity;
  SingleStatement out;
  Statement& st = out.st;
  st.view = view;
  // The equity view and the umbrella mode stop at the exit month; the aligned CRI view runs to the
  // schedule horizon.
  st.horizon = umbrella ? e.mes : equityView ? e.mes : s.horizon;
  const auto months = static_cast<size_t>(st.horizon) + 1;
  st.cols = base.cols;
  // Lines the consolidated statement may lack (no thesis had them) still carry this structure.
  auto ensure = [&](const char* key, const char* label, const char* group) {
    if (st.col(key)) return;
    const auto at = std::find_if(st.cols.begin(), st.cols.end(),
                                 [](const StatementCol& c) { return c.group == "resultado"; });
    st.cols.insert(at, {key, label, group, false});
  };
  ensure("liberacaoReserva", "Liberação reserva (CRI)", "cri");
  ensure("liberacao", "Liberação CRI", "cri");
  ensure("noi", "Receita (NOI)", "operacao");
  if (equityView) {
    ensure("venda", "Venda do ativo", "saida");
    ensure("quitacao", "Quitação CRI", "saida");
  }
  st.values.assign(st.cols.size(), std::vector<double>(months, 0.0));

  std::vector<size_t> costCols;
  for (size_t c = 0; c < st.cols.size(); ++c) {
    // Cost columns are copied from the consolidated statement, except retroParcela, which stays
    // zero.
    if (st.cols[c].group != "custo" || st.cols[c].key == "retroParcela") continue;
    costCols.push_back(c);
    const auto from = base.col(st.cols[c].key);
    for (size_t t = 0; t < months; ++t)
      st.values[c][t] = from ? base.at(st.cols[c].key, static_cast<int>(t)) : 0.0;
  }

  // Equity-paid cost by month and the calls that follow it.
  std::vector<double> cost(months, 0.0);
  double costSum = 0.0;
  for (size_t t = 0; t < months; ++t) {
    double lines = 0.0;
    for (size_t c : costCols) lines += st.values[c][t];
    // The equity part of a month's cost is the cost outflow less what the CRI pays, floored at 0:
    // lines of -300 with a CRI cost of 200 leave 100.
    cost[t] = std::max(0.0, round2(-lines - valueAt(s.costBy, static_cast<int>(t))));
    costSum += cost[t];
  }
  // The calls add up to the prefunded equity less its reserve part, which the reserve deposits
  // call on their own; without prefunding there is nothing to call.
  const double calls = round2(std::max(0.0, e.prefund - s.paradaEquity));
  std::optional<int> feeMonth;
  // The fee falls in the first month with a draw; with no draw it falls in month 0.
  for (int t = 0; t <= s.horizon && !feeMonth; ++t) {
    if (s.draw(t) > 0.0) feeMonth = t;
  }

  // Writes rounded values only into columns that exist.
  auto set = [&](const char* key, size_t t, double v) {
    if (const auto c = st.col(key)) st.values[*c][t] = round2(v);
  };
  out.account.assign(months, 0.0);
  const int last = st.horizon;
  for (size_t t = 0; t < months; ++t) {
    const int ti = static_cast<int>(t);
    const double noi = umbrella ? valueAt(e.noi, ti) : valueAt(in.noi, ti);
    set("noi", t, noi);
    set("liberacaoReserva", t, valueAt(s.fundCri, ti));
    set("liberacao", t, s.draw(ti));
    set("fee", t, ti == feeMonth.value_or(0) ? -s.fee : 0.0);
    set("juros", t, -(umbrella ? valueAt(e.juros, ti) : (ti <= s.horizon ? s.row(ti).juros : 0.0)));
    set("amort", t, umbrella || ti > s.horizon ? 0.0 : -s.row(ti).amort);
    double aporte = 0.0;
    if (umbrella) {
      aporte = t == 0 ? e.prefund : 0.0;
    } else {
      // Calls follow the cost curve: 100 of calls with a month cost of 30 out of 120 gives 25;
      // with no cost they all fall in month 0. The equity's reserve funding and any service
      // shortfall are added on top.
      const double call = costSum > 0.0 ? calls * cost[t] / costSum : (t == 0 ? calls : 0.0);
      const double carry = t >= 1 ? std::max(0.0, s.ds(ti) - valueAt(in.noi, ti)) : 0.0;
      aporte = call + valueAt(s.fundEq, ti) + carry;
    }
    set("aporte", t, aporte);
    set("permuta", t, base.col("permuta") ? base.at("permuta", ti) : 0.0);
    // In aligned mode the account holds the reserve deposits as a negative movement.
    if (!umbrella) out.account[t] = -round2(valueAt(s.fundCri, ti) + valueAt(s.fundEq, ti));
    if (equityView) {
      if (umbrella) {
        set("venda", t, valueAt(e.venda, ti));
        set("quitacao", t, valueAt(e.quitacao, ti));
      } else if (ti == last) {
        set("venda", t, in.valorAtivo);
        set("quitacao", t, -round2(s.saldo(ti)));
      }
      // At the last month the account gets the grown reserves; in umbrella mode it also deducts
      // the CRI's share and adds the parking yield.
      if (ti == last) {
        out.account[t] = umbrella ? round2(e.reservesAtExit - s.paradaCri + e.parkYield)
                                  : round2(out.account[t] + e.reservesAtExit);
      }
    }
  }

  double acum = 0.0;
  // "resultado" columns are skipped when summing. The equity view builds cash and cumulative cash,
  // and the CRI view builds operating cash, service and DSCR (NOI over service when service is an
  // outflow).
  for (size_t t = 0; t < months; ++t) {
    double all = 0.0, inflow = 0.0, outflow = 0.0;
    for (size_t c = 0; c < st.cols.size(); ++c) {
      if (st.cols[c].group == "resultado") continue;
      const double v = st.values[c][t];
      all += v;
      if (v > 0.0) inflow += v;
      if (v < 0.0) outflow -= v;
    }
    const int ti = static_cast<int>(t);
    if (equityView) {
      const double caixa = round2(all);
      acum = round2(acum + caixa);
      set("entradas", t, inflow);
      set("saidas", t, outflow);
      set("caixa", t, caixa);
      set("acum", t, acum);
    } else {
      const double noi = st.at("noi", ti);
      const double servico = round2(st.at("juros", ti) + st.at("amort", ti));
      const double caixaOp = round2(noi + servico);
      acum = round2(acum + caixaOp);
      set("servico", t, servico);
      set("caixaOp", t, caixaOp);
      set("acumOp", t, acum);
      set("saldo", t, umbrella ? valueAt(e.saldo, ti) : s.saldo(ti));
      set("dscr", t, servico < 0.0 && noi > 0.0 ? noi / -servico : 0.0);
    }
  }
  for (size_t c = 0; c < st.cols.size(); ++c) {
    if (!st.cols[c].stock) st.totals[st.cols[c].key] = total(st.values[c]);
  }
  // The cumulative column's total is its last value, not a sum.
  if (const auto c = st.col("acum")) st.totals["acum"] = st.values[*c].back();
  st.memo = {{"CAPEX total", in.capexTotal},
             {"CRI único (bruto)", s.volume},
             {"Fee de estruturação", s.fee},
             {"CRI líquido", s.criLiquido},
             {"Equity necessário", e.equityNec}};
  return out;
}

json statementJson(const SingleStatement& s) {
  // The statement serializes through its JSON conversion, and the reserve account is added beside
  // it.
  json j = s.st;
  j["contaReserva"] = s.account;
  return j;
}

struct Returns {
  std::optional<double> tir, moic;
  std::vector<double> net;  // before the swaps in kind
};

// Umbrella net flow is calls out plus NOI, interest, sale, repayment and account; IRR and MOIC
// need positive calls and a month with a sale.
Returns statementReturns(const SingleStatement& single, bool umbrella) {
  const Statement& st = single.st;
  Returns r;
  const auto months = static_cast<size_t>(st.horizon) + 1;
  double calls = 0.0, swaps = 0.0;
  std::optional<int> sale;
  for (size_t t = 0; t < months; ++t) {
    const int ti = static_cast<int>(t);
    calls += st.at("aporte", ti);
    swaps += st.at("permuta", ti);
    if (!sale && st.at("venda", ti) > 0.0) sale = ti;
  }
  calls = round2(calls);
  swaps = round2(swaps);
  r.net.assign(months, 0.0);
  if (umbrella) {
    for (size_t t = 0; t < months; ++t) {
      const int ti = static_cast<int>(t);
      r.net[t] = round2(-st.at("aporte", ti) + st.at("noi", ti) + st.at("juros", ti) +
                        st.at("venda", ti) + st.at("quitacao", ti) + single.account[t]);
    }
    if (!(calls > 0.0) || !sale) return r;
    const auto flow = withSwaps(r.net, swaps);
    r.tir = annualizedIrr(flow);
    r.moic = cashMultiple(flow);
    return r;
  }
  const int n = sale.value_or(0);
  // The reserve account is off the lines: the calls that filled it sit in the cumulative cash,
  // so what it earned while parked is the one part of it the cash does not already hold.
  double parked = 0.0;
  // Adds up the account movement through the sale month.
  for (int t = 0; t <= n && t < static_cast<int>(single.account.size()); ++t) {
    parked += single.account[static_cast<size_t>(t)];
  }
  // All cash comes back in the sale month; with no sale it is 0.
  const double cash = sale ? round2(st.at("acum", n) + parked) : 0.0;
  for (size_t t = 0; t < months; ++t) {
    const int ti = static_cast<int>(t);
    r.net[t] = round2((ti == n && sale ? cash : 0.0) - st.at("aporte", ti));
  }
  // No IRR when the sale is in month 0 or nothing was called; MOIC is cash over calls plus swaps.
  if (n <= 0 || !(calls > 0.0)) return r;
  r.tir = annualizedIrr(withSwaps(r.net, swaps));
  if (calls + swaps > 0.0) r.moic = round2(cash / (calls + swaps));
  return r;
}

// The companies' waterfall under the single CRI: cash holders rescaled to the equity needed,
// no fixed return or bonus for them; locked swap partners earn their index.
json waterfall(const SingleCriInput& in, const std::vector<double>& net, double equityNec) {
  struct Holder {
    std::string key, nome, papel;
    double cash = 0.0, swap = 0.0;
    bool travada = false, modeSet = false;
    double rate = 0.0;
  };
  std::vector<Holder> hs;
  for (const auto& h : in.holders) {
    auto it = std::find_if(hs.begin(), hs.end(), [&](const Holder& x) { return x.key == h.key; });
    if (it == hs.end()) {
      hs.push_back({h.key, h.nome, h.papel});
      it = hs.end() - 1;
    }
    if (h.isCash) {
      it->cash += h.capital;
    } else {
      it->swap += h.capital;
      if (!it->modeSet) {
        it->modeSet = true;
        it->travada = h.travada;
        it->rate = h.travada ? h.monthlyRate : 0.0;
      }
    }
  }
  double cashSum = 0.0;
  for (const auto& h : hs) cashSum += h.cash;
  // Cash 60 and 40 with 150 of equity needed give factor 1.5, hence 90 and 60.
  const double factor = equityNec / (cashSum != 0.0 ? cashSum : 1.0);
  const size_t n = hs.size();
  std::vector<double> capital(n), share(n), x(n, 0.0), a(n, 0.0), weight(n);
  double weightSum = 0.0, capitalSum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    hs[k].cash *= factor;
    capital[k] = hs[k].cash + hs[k].swap;
    share[k] = equityNec > 0.0 ? hs[k].cash / equityNec : 0.0;
    // Locked holders take no residual; if every holder is locked, the residual is split by
    // capital.
    weight[k] = hs[k].travada ? 0.0 : capital[k];
    weightSum += weight[k];
    capitalSum += capital[k];
  }
  std::vector<std::vector<double>> flows(n);
  for (size_t t = 0; t < net.size(); ++t) {
    std::vector<double> month(n, 0.0);
    for (size_t k = 0; k < n; ++k) a[k] += (x[k] + a[k]) * hs[k].rate;
    const double call = std::max(0.0, -net[t]);
    for (size_t k = 0; k < n; ++k) {
      const double c = round2(call * share[k]) + (t == 0 ? hs[k].swap : 0.0);
      x[k] += c;
      month[k] -= c;
    }
    double d = std::max(0.0, net[t]);
    // With 100 to distribute and 80 of capital owed, 80 repays capital and 20 goes to accruals or
    // the residual.
    for (auto* pool : {&x, &a}) {
      double owed = 0.0;
      for (double v : *pool) owed += v;
      if (!(d > 0.0) || !(owed > 0.0)) continue;
      const double paid = std::min(d, owed);
      for (size_t k = 0; k < n; ++k) {
        const double part = paid * (*pool)[k] / owed;
        (*pool)[k] -= part;
        month[k] += part;
      }
      d -= paid;
    }
    if (d > 0.0) {
      for (size_t k = 0; k < n; ++k) {
        if (weightSum > 0.0) {
          month[k] += d * weight[k] / weightSum;
        } else if (capitalSum > 0.0) {
          month[k] += d * capital[k] / capitalSum;
        }
      }
    }
    for (size_t k = 0; k < n; ++k) flows[k].push_back(round2(month[k]));
  }
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  // Holders are listed by capital, largest first; ties keep merge order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t p, size_t q) { return capital[p] > capital[q]; });
  json out = json::array();
  for (size_t k : order) {
    out.push_back({{"key", hs[k].key},
                   {"nome", hs[k].nome},
                   {"papel", hs[k].papel},
                   {"capital", round2(capital[k])},
                   {"tir", nullable(annualizedIrr(flows[k]))},
                   {"moic", nullable(cashMultiple(flows[k]))},
                   {"net", flows[k]}});
  }
  return out;
}

}  // namespace

json singleCri(const SingleCriInput& in, const SingleCriSettings& settings,
               const MacroSnapshot* macro) {
  const Schedule s = schedule(in, settings.config, macro);
  // "Sugerir prazo": grace until the first rent, amortisation until the last.
  int first = -1, lastNoi = -1;
  // Grace runs to the first positive NOI and the term to the last; with no positive NOI both are
  // 0.
  for (size_t t = 0; t < in.noi.size(); ++t) {
    if (in.noi[t] > 0.0) {
      if (first < 0) first = static_cast<int>(t);
      lastNoi = static_cast<int>(t);
    }
  }
  const int grace = std::max(first, 0);
  const json sugestao = {{"carencia_meses", grace},
                         {"duration_meses", std::max(0, lastNoi - grace)}};

  const bool umbrella = settings.umbrella;
  const Exit exit =
      umbrella
          ? umbrellaExit(in, s)
          : alignedExit(in, s, settings.exitMes.value_or(static_cast<double>(in.exitSugeridoMes)));
  const auto equity = singleStatement(in, s, exit, StatementView::Equity, umbrella);
  const auto cri = singleStatement(in, s, exit, StatementView::Cri, umbrella);
  // Returns and the waterfall both come from the equity statement's flow, before swaps.
  const Returns r = statementReturns(equity, umbrella);
  return {{"sugestao", sugestao},
          {"exitModo", umbrella ? "guarda_chuva" : "alinhado"},
          {"schedule", scheduleJson(s)},
          {"aligned", umbrella ? json(nullptr) : exit.answer},
          {"umbrella", umbrella ? exit.answer : json(nullptr)},
          {"statement", {{"equity", statementJson(equity)}, {"cri", statementJson(cri)}}},
          {"returns",
           {{"tirEquity", nullable(r.tir)}, {"moicEquity", nullable(r.moic)}, {"net", r.net}}},
          {"waterfall", waterfall(in, r.net, exit.equityNec)}};
}

}  // namespace orv::engine
