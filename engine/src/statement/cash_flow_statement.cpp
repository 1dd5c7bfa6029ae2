/*
 * Builds a month-by-month cash-flow statement for a scenario in one of two views. The equity view
 * runs to the take-out, or to later swap payments, and closes with the sale and its settlements.
 * The other view follows the CRI life with service, operating cash, balance and DSCR.
 * cashFlowStatement runs, in order, statementHorizon, costLines, addColumns, prepare and
 * fillValues, then adds the totals and the memo. Values are stored by column and then by month,
 * and to_json and write serialise the same layout.
 */
#include "orv/engine/statement/cash_flow_statement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orv/engine/round.h"
#include "orv/engine/schedules/reserve_funding.h"

namespace orv::engine {
namespace {

// Turns −0.0 into 0.0 so that negated zeros carry no sign.
double clean(double x) {
  return x == 0.0 ? 0.0 : x;
}

// Reads one field of row t, or returns 0 outside the vector.
template <typename Row, typename F>
double rowAt(const std::vector<Row>& rows, int t, F get) {
  if (t < 0 || static_cast<size_t>(t) >= rows.size()) return 0.0;
  return get(rows[static_cast<size_t>(t)]);
}

std::string sourceLabel(FundingSource fonte) {
  switch (fonte) {
    case FundingSource::Cri:
      return "CRI";
    case FundingSource::Equity:
      return "Equity";
    case FundingSource::Proporcional:
      return "Prop.";
    case FundingSource::Hibrido:
      break;
  }
  // Hibrido, and any unlisted value, gives "Híb.".
  return "Híb.";
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\n\r");
  // A string of only whitespace becomes empty.
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

struct CostLine {
  std::string key;
  std::string label;
  FundingSource fonte = FundingSource::Equity;
  std::optional<double> criPct;
  std::vector<double> amount;  // by month, gross
};

// A swap partner paid in cash, and the amount in each month.
struct Payer {
  std::string key;
  std::string nome;
  std::vector<double> payAt;
};

// A swap partner paid after the take-out: the cash parks its present value until then.
struct Parked {
  std::string key;
  std::string nome;
  std::vector<double> reserve;
  std::vector<double> yield;
};

struct Horizon {
  // The take-out month of a valid equity flow.
  std::optional<int> takeOut;
  // last is the view's final month, and every value vector in the statement holds last + 1
  // entries.
  int last = 0;
  std::vector<Payer> payers;
  std::vector<Parked> parked;
};

// The view's last month, and in the equity view the swap partners paid in cash and the
// reserves parked for those paid after the take-out.
Horizon statementHorizon(const ScenarioResult& r, bool equityView) {
  Horizon h;
  const auto& flux = r.flux;
  // The last row of a valid flow gives the take-out month.
  if (flux.ok && !flux.fluxo.empty()) h.takeOut = flux.fluxo.back().mes;
  if (!equityView) {
    const auto& life = r.criLife.chartData;
    // Outside the equity view, the statement spans the CRI life chart and tracks no swap partners.
    h.last = life.empty() ? 0 : static_cast<int>(life.size()) - 1;
    return h;
  }
  h.last = h.takeOut.value_or(r.cc.horizon);
  for (const auto& p : r.wf.participants) {
    if (p.papel != "permutante") continue;
    // Partners with no exit entry default to cash; a later matching entry overrides an earlier
    // one.
    PartnerPayment forma = PartnerPayment::Caixa;
    for (const auto& s : r.data.equity.permutanteSaida) {
      if (s.key == p.key) forma = s.forma;
    }
    if (forma != PartnerPayment::Caixa) continue;
    Payer payer{p.key, p.nome, {}};
    bool any = false;
    for (size_t t = 0; t < p.net.size(); ++t) {
      // Only positive net amounts are paid, and the last paying month stretches the view past the
      // take-out.
      const double v = std::max(0.0, round2(p.net[t]));
      payer.payAt.push_back(v);
      if (v > 0.0) {
        any = true;
        h.last = std::max(h.last, static_cast<int>(t));
      }
    }
    if (any) h.payers.push_back(std::move(payer));
  }
  // Parked reserves need a take-out month to draw their cash from.
  if (!h.takeOut) return h;
  const int f = *h.takeOut;
  const auto months = static_cast<size_t>(h.last) + 1;
  for (const auto& e : r.wf.saidaPlan) {
    // Each forward exit moves its reserve out at the take-out and back at its payment month,
    // booking the value above the reserve as yield there. Entries with the same key share one
    // Parked. A reserve of 90,000 for 100,000 paid in month 40 with take-out 36 gives −90,000 at
    // 36, and +90,000 plus 10,000 of yield at 40.
    if (e.direcao != "frente" || e.mes > h.last) continue;
    auto it = std::find_if(h.parked.begin(), h.parked.end(),
                           [&](const Parked& p) { return p.key == e.key; });
    if (it == h.parked.end()) {
      h.parked.push_back(
          {e.key, e.nome, std::vector<double>(months, 0.0), std::vector<double>(months, 0.0)});
      it = h.parked.end() - 1;
    }
    auto& res = it->reserve;
    res[static_cast<size_t>(f)] = round2(res[static_cast<size_t>(f)] - e.reserva);
    res[static_cast<size_t>(e.mes)] = round2(res[static_cast<size_t>(e.mes)] + e.reserva);
    it->yield[static_cast<size_t>(e.mes)] =
        round2(it->yield[static_cast<size_t>(e.mes)] + e.valor - e.reserva);
  }
  return h;
}

// Cost lines: land, ITBI, construction and every soft cost, each under its own id so that
// two soft costs with the same name both count.
std::vector<CostLine> costLines(const ScenarioResult& r, size_t months) {
  const auto& cc = r.cc;
  const auto& data = r.data;
  std::vector<CostLine> lines;
  // Land, ITBI and works take their sources from the thesis and their amounts from the cost chart,
  // 0 past its end.
  CostLine land{"terreno", "Terreno", data.terreno.fonte, data.terreno.fonteCriPct, {}};
  CostLine itbi{"itbi", "ITBI", data.terreno.itbiFonte, data.terreno.itbiFonteCriPct, {}};
  CostLine obra{"obra", "Obra", data.obras.fonte, data.obras.fonteCriPct, {}};
  for (size_t t = 0; t < months; ++t) {
    const int ti = static_cast<int>(t);
    land.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.terreno; }));
    itbi.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.itbi; }));
    obra.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.obra; }));
  }
  lines.push_back(std::move(land));
  lines.push_back(std::move(itbi));
  lines.push_back(std::move(obra));
  const auto& softs = data.obras.softCosts;
  std::vector<std::string> usedKeys;
  for (size_t i = 0; i < softs.size(); ++i) {
    // Empty or already used ids fall back to the position, so two soft costs with id x become
    // soft:x and soft:#i, where i is the second one's index.
    std::string key = "soft:" + softs[i].id;
    if (softs[i].id.empty() || std::find(usedKeys.begin(), usedKeys.end(), key) != usedKeys.end())
      key = "soft:#" + std::to_string(i);
    usedKeys.push_back(key);
    const std::string nome = trim(softs[i].nome);
    CostLine line{key, nome.empty() ? "Soft cost" : nome, softs[i].fonte, softs[i].fonteCriPct, {}};
    for (size_t t = 0; t < months; ++t) {
      double v = 0.0;
      if (t < cc.chartData.size()) {
        for (const auto& s : cc.chartData[t].softs) {
          // Soft values are matched by index, and the last matching entry wins.
          if (s.index == i) v = s.valor;
        }
      }
      line.amount.push_back(v);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

struct CostCol {
  size_t line;
  size_t col;
  std::optional<double> share;  // set for the two halves of a hybrid line
};

// Positions of the columns in the statement; absent where the view or the scenario has none.
struct Columns {
  std::vector<CostCol> cost;
  std::optional<size_t> retroParcela;
  size_t fee = 0, juros = 0, amort = 0;
  // One optional column per reserve bucket, DSRA then PMTs, present only when that bucket is
  // positive.
  std::optional<size_t> reserve[2];
  size_t noi = 0, libRes = 0, lib = 0, aporte = 0, permuta = 0;
  std::optional<size_t> venda, quit, custo, multa, retroDono, retroPayoff, diferido;
  std::vector<std::pair<size_t, size_t>> parked;  // reserve, yield
  std::vector<size_t> pay;
  std::optional<size_t> entradas, saidas, caixa, acum;
  std::optional<size_t> servico, caixaOp, acumOp, saldo, dscr;
};

Columns addColumns(Statement& st, const ScenarioResult& r, const std::vector<CostLine>& lines,
                   const Horizon& h, bool equityView) {
  const auto months = static_cast<size_t>(h.last) + 1;
  const auto& eqc = r.eqc;
  const auto& retro = r.flux.retro;
  // Each added column gets a zeroed row of values for every month; the returned index is its
  // position in both cols and values.
  auto add = [&](const std::string& key, const std::string& label, const std::string& group,
                 bool stock = false) {
    st.cols.push_back({key, label, group, stock});
    st.values.emplace_back(months, 0.0);
    return st.cols.size() - 1;
  };
  Columns c;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (line.fonte == FundingSource::Hibrido) {
      // Hybrid lines split into CRI and equity columns by criPct, 50 by default and clamped to
      // 0–100%: criPct 30 puts 30% in the CRI column and 70% in the equity one.
      const double share = std::clamp(line.criPct.value_or(50.0) / 100.0, 0.0, 1.0);
      c.cost.push_back({i, add(line.key + ":cri", line.label + " · CRI", "custo"), share});
      c.cost.push_back({i, add(line.key + ":eq", line.label + " · Equity", "custo"), 1.0 - share});
    } else {
      c.cost.push_back(
          {i, add(line.key, line.label + " · " + sourceLabel(line.fonte), "custo"), std::nullopt});
    }
  }
  bool retroPays = false;
  for (double p : retro.parcela) retroPays = retroPays || p > 0.0;
  // The previous CRI's instalments appear only in the equity view, and only when some month pays
  // one.
  if (equityView && retro.ativo && retroPays)
    c.retroParcela = add("retroParcela", "Parcela CRI anterior", "custo");
  c.fee = add("fee", "Fee estruturação", "cri");
  c.juros = add("juros", "Juros CRI", "cri");
  c.amort = add("amort", "Amortização CRI", "cri");
  if (eqc.reservaDsra > 0.0) c.reserve[0] = add("reservaB:0", "Reserva DSRA (garantia)", "cri");
  if (eqc.reservaPmts > 0.0) c.reserve[1] = add("reservaB:1", "Reserva PMTs (garantia)", "cri");
  c.noi = add("noi", "Receita (NOI)", "operacao");
  c.libRes = add("liberacaoReserva", "Liberação reserva (CRI)", "cri");
  c.lib = add("liberacao", "Liberação CRI", "cri");
  c.aporte = add("aporte", equityView ? "Aporte equity" : "Aporte equity (colchão)", "equity");
  c.permuta = add("permuta", "Permuta (aporte em espécie)", "equity");
  // The non-equity view ends with its result columns; the sale, exit and swap columns exist only
  // in the equity view.
  if (!equityView) {
    c.servico = add("servico", "Serviço (juros+amort)", "resultado");
    c.caixaOp = add("caixaOp", "Caixa op. (NOI−serviço)", "resultado");
    c.acumOp = add("acumOp", "Acum. operacional", "resultado", true);
    c.saldo = add("saldo", "Saldo devedor CRI", "resultado", true);
    c.dscr = add("dscr", "DSCR", "resultado", true);
    return c;
  }
  c.venda = add("venda", "Venda do ativo", "saida");
  c.quit = add("quitacao", "Quitação CRI", "saida");
  c.custo = add("custoTransf", "Custo de transação", "saida");
  c.multa = add("multa", "Multa pré-pagamento", "saida");
  if (retro.ativo) {
    c.retroDono = add("retroDono", "Pagamento proprietário", "saida");
    c.retroPayoff = add("retroCriPayoff", "Quitação CRI anterior", "saida");
  }
  if (eqc.jurosDiferido > 0.0)
    c.diferido = add("jurosDiferido", "Juros CRI diferido (carência)", "saida");
  for (const auto& p : h.parked) {
    const size_t res = add("permRes:" + p.key, "Reserva permuta · " + p.nome, "saida");
    const size_t rend = add("permRend:" + p.key, "Rendimento permuta · " + p.nome, "saida");
    c.parked.emplace_back(res, rend);
  }
  for (const auto& p : h.payers)
    c.pay.push_back(add("permPay:" + p.key, "Pagamento permutante · " + p.nome, "saida"));
  // Result columns come last. fillValues leaves the resultado group out of the month's sums, and
  // addTotals leaves the stock columns out of the totals.
  c.entradas = add("entradas", "Σ Entradas", "resultado");
  c.saidas = add("saidas", "Σ Saídas", "resultado");
  c.caixa = add("caixa", "Caixa do mês", "resultado");
  c.acum = add("acum", "Caixa acumulado", "resultado", true);
  return c;
}

// What every month reads: the fee month, the reserve deposits by funder, the reserves
// released at the take-out, the carry the equity covers and the shares of the calls.
struct Preparations {
  double fee = 0.0;
  std::optional<int> feeMonth;
  ReserveFunding funding;
  // Equity deposits per bucket and month; released holds what each bucket returns at the take-out.
  std::vector<std::vector<double>> eqDeposit;
  double released[2] = {0.0, 0.0};
  std::vector<double> carry;
  double costShare = 0.0;
  double obraSwapped = 0.0;
  double softSwapped = 0.0;
};

Preparations prepare(const ScenarioResult& r, const Horizon& h, bool equityView) {
  const auto& cc = r.cc;
  const auto& eqc = r.eqc;
  const auto& life = r.criLife.chartData;
  const int horizon = h.last;
  const auto months = static_cast<size_t>(horizon) + 1;
  const auto& f = h.takeOut;
  Preparations p;
  p.fee = r.cri.feeValor.value_or(0.0);
  // The fee is charged in the first month that draws CRI, or in month 0 when nothing draws but a
  // fee exists.
  for (int t = 0; t <= horizon; ++t) {
    if (rowAt(life, t, [](const DebtRow& d) { return d.draw; }) > 0.0) {
      p.feeMonth = t;
      break;
    }
  }
  if (!p.feeMonth && p.fee > 0.0) p.feeMonth = 0;

  const double vals[2] = {eqc.reservaDsra, eqc.reservaPmts};
  const double atExit[2] = {eqc.reservaDsraSaida, eqc.reservaPmtsSaida};
  const double shares[2] = {originCriShare(r.cri.dsraJurosOrigem, r.cri.dsraJurosCriPct),
                            originCriShare(r.cri.pmtsExtrasOrigem, r.cri.pmtsExtrasCriPct)};
  const std::vector<ReserveBucket> buckets{{vals[0], shares[0], r.cri.dsraJurosDist},
                                           {vals[1], shares[1], r.cri.pmtsExtrasDist}};
  p.funding = reserveFunding(r.split.costBy, r.split.costsCRI, buckets, r.cri.periodicidade,
                             horizon, r.cri.liberacaoModo);
  double costSum = 0.0;
  for (const auto& row : cc.chartData) costSum += row.total;
  const bool callsFollowCosts = r.data.equity.aporteModo == EquityCalls::ConformeObra;
  // Equity deposits are made up front unless calls follow the works and there are costs to follow.
  const bool upfront = !callsFollowCosts || !(costSum > 0.0);
  p.eqDeposit.assign(2, std::vector<double>(months, 0.0));
  for (size_t b = 0; b < 2; ++b) {
    // The equity part is the bucket less its rounded CRI part: 500,000 with a 0.6 share leaves
    // 200,000.
    const double eqPart = round2(vals[b] - round2(vals[b] * shares[b]));
    for (size_t t = 0; t < months; ++t) {
      if (upfront) {
        p.eqDeposit[b][t] = t == 0 ? eqPart : 0.0;
      } else {
        // Only the bucket is rounded: rounded monthly shares would not add up to it.
        const double w = t < cc.chartData.size() ? cc.chartData[t].total / costSum : 0.0;
        p.eqDeposit[b][t] = eqPart * w;
      }
    }
    double sum = 0.0;
    for (size_t t = 0; t < months; ++t) sum += p.funding.fundCriB[b][t] + p.eqDeposit[b][t];
    // The release equals the deposits plus the change from the bucket to its exit value: deposits
    // of 500,000 on a 500,000 bucket with a 480,000 exit value release 480,000.
    p.released[b] = round2(sum + (atExit[b] - vals[b]));
  }
  p.carry.assign(months, 0.0);
  // The sale repays the CRI, so in the equity view there is no service to carry after it, even
  // when a swap partner paid later keeps the view open.
  const int carryEnd = equityView && f ? *f : horizon;
  for (int t = 1; t <= carryEnd; ++t) {
    // With deferred interest, the equity carries nothing up to the take-out; elsewhere it covers
    // the service that NOI leaves unpaid.
    if (eqc.jurosDiferido > 0.0 && f && t <= *f) continue;
    const double service = rowAt(life, t, [](const DebtRow& d) { return d.total; });
    const double noi = rowAt(r.criLifeSerie, t, [](const SerieRow& s) { return s.noi; });
    p.carry[static_cast<size_t>(t)] = std::max(0.0, service - noi);
  }
  // When calls do not follow the works, all carry is called at month 0.
  if (upfront && !callsFollowCosts) {
    double sum = 0.0;
    for (double c : p.carry) sum += c;
    std::fill(p.carry.begin(), p.carry.end(), 0.0);
    p.carry[0] = sum;
  }
  // costShare is the part of the equity need that pays cash capex beyond the CRI's costs; a zero
  // need divides by 1.
  p.costShare = (cc.capexCash - r.split.costsCRI) /
                (eqc.equityNecPrefund != 0.0 ? eqc.equityNecPrefund : 1.0);
  // The fractions of works and soft costs paid by swap, each 0 when its cost is 0.
  p.obraSwapped = cc.custoObra != 0.0 ? cc.permutaObra / cc.custoObra : 0.0;
  p.softSwapped = cc.softTotal != 0.0 ? cc.permutaSoft / cc.softTotal : 0.0;
  return p;
}

// Values month by month; the resultado columns sum the others.
void fillValues(Statement& st, const ScenarioResult& r, const std::vector<CostLine>& lines,
                const Columns& c, const Horizon& h, const Preparations& p, bool equityView) {
  const auto& cc = r.cc;
  const auto& eqc = r.eqc;
  const auto& flux = r.flux;
  const auto& retro = flux.retro;
  const auto& life = r.criLife.chartData;
  const auto& f = h.takeOut;
  auto lifeJuros = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.juros; }); };
  auto lifeAmort = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.amort; }); };
  double acum = 0.0, acumOp = 0.0;
  for (int t = 0; t <= h.last; ++t) {
    const auto ti = static_cast<size_t>(t);
    auto set = [&](size_t col, double v) { st.values[col][ti] = clean(v); };
    // Equity view: costs still running after the take-out are settled at it, as the flow
    // calls the equity for them there and the sale repays what the CRI drew for them.
    const bool settles = equityView && f && t == *f;
    // Sums the entries after month t, used to pull later amounts into the settling month.
    auto laterSum = [&](const std::vector<double>& v) {
      double sum = 0.0;
      for (size_t k = ti + 1; k < v.size(); ++k) sum += v[k];
      return sum;
    };
    for (const auto& costCol : c.cost) {
      const auto& amounts = lines[costCol.line].amount;
      // Costs are negative, and hybrid columns take their rounded share.
      const double amount = settles ? round2(amounts[ti] + laterSum(amounts)) : amounts[ti];
      set(costCol.col, costCol.share ? -round2(amount * *costCol.share) : -amount);
    }
    double fundSum = 0.0, eqSum = 0.0;
    for (size_t b = 0; b < 2; ++b) {
      fundSum += p.funding.fundCriB[b][ti];
      eqSum += p.eqDeposit[b][ti];
      if (c.reserve[b])
        set(*c.reserve[b], round2(-(p.funding.fundCriB[b][ti] + p.eqDeposit[b][ti])));
    }
    set(c.libRes, round2(fundSum));
    double draw = rowAt(life, t, [](const DebtRow& d) { return d.draw; });
    // At the settling month, later draws are added too, matching the costs pulled forward above.
    if (settles) {
      for (size_t k = ti + 1; k < life.size(); ++k) draw += life[k].draw;
    }
    set(c.lib, round2(draw));
    set(c.fee, p.feeMonth && t == *p.feeMonth ? -p.fee : 0.0);
    set(c.juros, -lifeJuros(t));
    set(c.amort, -lifeAmort(t));
    const double noi = round2(rowAt(r.criLifeSerie, t, [](const SerieRow& s) { return s.noi; }));
    set(c.noi, noi);
    // The equity call combines the flow's aporte times costShare, the equity reserve deposits and
    // the carry.
    const double fluxAporte =
        flux.ok ? rowAt(flux.fluxo, t, [](const FluxRow& x) { return x.aporte; }) : 0.0;
    set(c.aporte, round2(fluxAporte * p.costShare + eqSum + p.carry[ti]));
    double softs = 0.0;
    if (ti < cc.chartData.size()) {
      for (const auto& s : cc.chartData[ti].softs) softs += s.valor;
    }
    double obra = rowAt(cc.chartData, t, [](const CostRow& row) { return row.obra; });
    if (settles) {
      for (size_t k = ti + 1; k < cc.chartData.size(); ++k) {
        obra += cc.chartData[k].obra;
        for (const auto& s : cc.chartData[k].softs) softs += s.valor;
      }
    }
    // The swap column values works and soft costs at their swapped fractions.
    double permuta = round2(obra * p.obraSwapped + softs * p.softSwapped);
    if (!equityView) {
      // The land swap is paid in kind at the first land month.
      permuta = round2(permuta +
                       rowAt(cc.chartData, t, [](const CostRow& row) { return row.permTerreno; }));
      set(c.permuta, permuta);
      // Service is interest plus amortisation. DSCR is NOI over service, and 0 when either is not
      // positive: NOI of 120,000 over service of 100,000 gives 1.2.
      const double s = round2(lifeJuros(t) + lifeAmort(t));
      set(*c.servico, -s);
      set(*c.caixaOp, round2(noi - s));
      // acumOp accumulates operating cash over the months of the view.
      acumOp += st.values[*c.caixaOp][ti];
      set(*c.acumOp, round2(acumOp));
      set(*c.saldo, round2(rowAt(life, t, [](const DebtRow& d) { return d.saldo; })));
      set(*c.dscr, s > 0.0 && noi > 0.0 ? round2(noi / s) : 0.0);
      continue;
    }
    set(c.permuta, permuta);
    // Deferred interest is paid in its own column at the take-out, so the monthly interest is
    // zeroed from month 1 up to it.
    if (eqc.jurosDiferido > 0.0 && f && t >= 1 && t <= *f) set(c.juros, 0.0);
    if (f && t == *f) {
      for (size_t b = 0; b < 2; ++b) {
        // At the take-out, each reserve column adds its release to that month's deposit.
        if (c.reserve[b]) set(*c.reserve[b], st.values[*c.reserve[b]][ti] + p.released[b]);
      }
      set(*c.venda, flux.valorSaida.value_or(0.0));
      set(*c.quit, -round2(flux.saldoSaida.value_or(0.0)));
      set(*c.custo, -flux.custoTransacao.value_or(0.0));
      set(*c.multa, -flux.multaPrePag.value_or(0.0));
      if (c.diferido) set(*c.diferido, -eqc.jurosDiferido);
      if (c.retroDono) set(*c.retroDono, -retro.pagamentoDono);
      if (c.retroPayoff) set(*c.retroPayoff, -retro.criPayoff);
    }
    for (size_t i = 0; i < h.payers.size(); ++i) {
      const auto& payAt = h.payers[i].payAt;
      set(c.pay[i], ti < payAt.size() ? -payAt[ti] : 0.0);
    }
    for (size_t i = 0; i < h.parked.size(); ++i) {
      set(c.parked[i].first, round2(h.parked[i].reserve[ti]));
      set(c.parked[i].second, round2(h.parked[i].yield[ti]));
    }
    if (c.retroParcela) set(*c.retroParcela, -retro.parcelaAt(t));
    // After the take-out, only the swap payment, parked reserve and yield columns keep their
    // values.
    if (f && t > *f) {
      for (size_t col = 0; col < st.cols.size(); ++col) {
        const auto& key = st.cols[col].key;
        if (key.rfind("permPay:", 0) == 0 || key.rfind("permRes:", 0) == 0 ||
            key.rfind("permRend:", 0) == 0)
          continue;
        st.values[col][ti] = 0.0;
      }
    }
    // The month's cash sums every non-result column, and entradas and saidas split it into its
    // positive and negative parts.
    double sum = 0.0, in = 0.0, out = 0.0;
    for (size_t col = 0; col < st.cols.size(); ++col) {
      if (st.cols[col].group == "resultado") continue;
      const double v = st.values[col][ti];
      sum += v;
      if (v > 0.0) in += v;
      if (v < 0.0) out -= v;
    }
    set(*c.caixa, round2(sum));
    set(*c.entradas, round2(in));
    set(*c.saidas, round2(out));
    acum += st.values[*c.caixa][ti];
    set(*c.acum, round2(acum));
  }
}

// Totals sum each flow column over all months. Accumulated cash is a stock column, so its total is
// set to its last month's value.
void addTotals(Statement& st, const Columns& c) {
  for (size_t col = 0; col < st.cols.size(); ++col) {
    if (st.cols[col].stock) continue;
    double sum = 0.0;
    for (double v : st.values[col]) sum += v;
    st.totals[st.cols[col].key] = clean(round2(sum));
  }
  if (c.acum) st.totals["acum"] = st.values[*c.acum].back();
}

std::vector<MemoLine> memo(const ScenarioResult& r, double fee) {
  const auto& cc = r.cc;
  const auto& eqc = r.eqc;
  double swapEquity = 0.0;
  // Swap equity adds the bases of the swaps marked as equity.
  for (const auto& p : cc.permutas) {
    if (p.equity) swapEquity += p.base;
  }
  std::vector<MemoLine> lines;
  lines.push_back({"CAPEX total", cc.capexTotal});
  // Gross CRI falls back to the volume when criPrincipal is 0.
  lines.push_back(
      {"CRI bruto", r.cri.criPrincipal != 0.0 ? r.cri.criPrincipal : r.cri.volume.value_or(0.0)});
  lines.push_back({"Fee de estruturação", fee});
  if (eqc.reservaJuros > 0.0) lines.push_back({"Reserva de serviço", eqc.reservaJuros});
  lines.push_back({"CRI líquido", eqc.criLiquido});
  lines.push_back({"Equity necessário (caixa)", eqc.equityNec});
  lines.push_back({"Permuta-equity (espécie)", round2(swapEquity)});
  for (const auto& e : r.wf.saidaPlan) {
    std::string label = "Permutante " + e.nome + " · mês " + std::to_string(e.mes);
    // Forward exits show their parked present value, and backward ones are marked as early.
    if (e.direcao == "frente") label += " (reserva VP R$ " + formatCompact(e.reserva) + ")";
    if (e.direcao == "tras") label += " (antecipado)";
    lines.push_back({label, e.valor});
  }
  return lines;
}

}  // namespace

// Returns the first column whose key matches, or nothing when none does.
std::optional<size_t> Statement::col(const std::string& key) const {
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].key == key) return i;
  }
  return std::nullopt;
}

// Gives 0 for an unknown key or a month outside the column.
double Statement::at(const std::string& key, int t) const {
  const auto c = col(key);
  if (!c || t < 0 || static_cast<size_t>(t) >= values[*c].size()) return 0.0;
  return values[*c][static_cast<size_t>(t)];
}

namespace {

// x ≥ 0 with `decimals` decimals as the interface writes it (toFixed): the nearest decimal,
// the larger one on an exact tie (1.125 → "1.13"; printf would give "1.12").
std::string toFixed(double x, int decimals) {
  char exact[400];
  // Every double in range has a finite decimal expansion; 60 places hold those used here.
  std::snprintf(exact, sizeof exact, "%.60f", x);
  std::string digits(exact);
  const size_t point = digits.find('.');
  // The first dropped digit decides the rounding: 1.125 at two decimals has a 5 there, so it
  // rounds up.
  const bool up = digits[point + 1 + static_cast<size_t>(decimals)] >= '5';
  digits.resize(decimals > 0 ? point + 1 + static_cast<size_t>(decimals) : point);
  // The carry walks left, skipping the point, and prepends a 1 when it passes the first digit:
  // 9.96 at one decimal becomes 10.0.
  if (up) {
    size_t i = digits.size();
    while (i-- > 0) {
      if (digits[i] == '.') continue;
      if (digits[i] != '9') {
        ++digits[i];
        break;
      }
      digits[i] = '0';
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  return digits;
}

}  // namespace

// Formats the magnitude with a B or M suffix and two decimals, a k suffix and one decimal, or as a
// whole number, and wraps negatives in parentheses. −1,234,567 gives (1.23M), and non-finite
// values give 0.
std::string formatCompact(double value) {
  const double a = std::fabs(value);
  std::string text;
  if (!std::isfinite(a)) {
    text = "0";
  } else if (a >= 1e9) {
    text = toFixed(a / 1e9, 2) + "B";
  } else if (a >= 1e6) {
    text = toFixed(a / 1e6, 2) + "M";
  } else if (a >= 1e3) {
    text = toFixed(a / 1e3, 1) + "k";
  } else {
    text = toFixed(jsRound(a), 0);
  }
  return value < 0.0 ? "(" + text + ")" : text;
}

Statement cashFlowStatement(const ScenarioResult& r, StatementView view) {
  const bool equityView = view == StatementView::Equity;
  Statement st;
  st.view = view;
  const Horizon h = statementHorizon(r, equityView);
  st.horizon = h.last;
  // The lines run to the last cost month: the equity view settles the later ones at the take-out.
  const auto lines = costLines(r, std::max(static_cast<size_t>(h.last) + 1, r.cc.chartData.size()));
  const Columns columns = addColumns(st, r, lines, h, equityView);
  // prepare and fillValues both read the horizon's take-out and last month; fillValues also needs
  // the columns already allocated.
  const Preparations prepared = prepare(r, h, equityView);
  fillValues(st, r, lines, columns, h, prepared, equityView);
  addTotals(st, columns);
  st.memo = memo(r, prepared.fee);
  return st;
}

// Emits one row per month from 0 to horizon, each mapping column keys to values, alongside the
// columns, totals and memo.
void to_json(json& j, const Statement& v) {
  json cols = json::array();
  for (const auto& c : v.cols)
    cols.push_back({{"key", c.key}, {"label", c.label}, {"group", c.group}, {"stock", c.stock}});
  json rows = json::array();
  for (int t = 0; t <= v.horizon; ++t) {
    json values = json::object();
    for (size_t c = 0; c < v.cols.size(); ++c)
      values[v.cols[c].key] = v.values[c][static_cast<size_t>(t)];
    rows.push_back({{"mes", t}, {"v", std::move(values)}});
  }
  json memo = json::array();
  for (const auto& m : v.memo) memo.push_back({{"label", m.label}, {"valor", m.valor}});
  j = {{"view", modeText(v.view)}, {"horizon", v.horizon}, {"cols", cols}, {"rows", rows},
       {"totals", v.totals},       {"memo", memo}};
}

void write(JsonWriter& w, const Statement& v) {
  w.beginObject();
  w.key("view");
  write(w, v.view);
  w.key("horizon");
  w.integer(v.horizon);
  w.key("cols");
  w.beginArray();
  for (const auto& c : v.cols) {
    w.beginObject();
    w.key("key");
    w.string(c.key);
    w.key("label");
    w.string(c.label);
    w.key("group");
    w.string(c.group);
    w.key("stock");
    w.boolean(c.stock);
    w.endObject();
  }
  w.endArray();
  w.key("rows");
  std::vector<std::string> keys;
  keys.reserve(v.cols.size());
  // Column keys are converted once and reused for every row.
  for (const auto& c : v.cols) keys.push_back(JsonWriter::keyText(c.key));
  w.beginArray();
  for (int t = 0; t <= v.horizon; ++t) {
    w.beginObject();
    w.key("mes");
    w.integer(t);
    w.key("v");
    w.beginObject();
    for (size_t c = 0; c < v.cols.size(); ++c) {
      w.preparedKey(keys[c]);
      w.number(v.values[c][static_cast<size_t>(t)]);
    }
    w.endObject();
    w.endObject();
  }
  w.endArray();
  w.key("totals");
  write(w, v.totals);
  w.key("memo");
  w.beginArray();
  for (const auto& m : v.memo) {
    w.beginObject();
    w.key("label");
    w.string(m.label);
    w.key("valor");
    w.number(m.valor);
    w.endObject();
  }
  w.endArray();
  w.endObject();
}

}  // namespace orv::engine
