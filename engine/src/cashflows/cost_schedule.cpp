/*
 * Builds a thesis's month-by-month cost schedule: it values land, ITBI, construction and soft
 * costs, spreads each over months by the building curves, item curves and land instalments, lists
 * the swapped (permuta) amounts, and splits each month's cash need among funding sources.
 * costSchedule runs the steps in a fixed order on one CostSchedule. valueCosts must fill the
 * totals and soft values before anything reads them. The horizon is set before the monthly vectors
 * are sized, and monthlyRows must fill chartData before splitBySource reads its land column.
 */
#include "orv/engine/cashflows/cost_schedule.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

// Out-of-range indexes and empty months both read as 0, so a short curve simply stops paying after
// its last month.
double curveValue(const Curva& c, int index) {
  if (index < 0 || index >= static_cast<int>(c.meses.size())) return 0.0;
  return c.meses[static_cast<size_t>(index)].value_or(0.0);
}

// Amount of a curve owned by a total: "pct" values are shares, anything else is R$.
double curveAmount(const Curva& c, double total, double v) {
  // Example: a pct curve with value 30 on a total of 1000 gives 300.00. A non-pct curve with value
  // 30 gives 30.00 whatever the total is.
  return c.isPct() ? round2(v * total / 100.0) : round2(v);
}

// A curve read on the thesis timeline: mes0 at the closing, meses[t - 1] from month 1.
double ownCurveAt(const std::optional<Curva>& curva, double total, int t) {
  // A missing curve is read as a default Curva, so an item or soft cost without one pays 0 in
  // every month unless that default has values.
  static const Curva empty;
  const Curva& c = curva ? *curva : empty;
  // Month 0 pays only through mes0. Months 1..n read meses[0..n-1], so pct meses {30, 70} on 1000
  // give 300 at t=1, 700 at t=2 and 0 after that.
  if (t == 0) return c.mes0 ? curveAmount(c, total, *c.mes0) : 0.0;
  const double v = curveValue(c, t - 1);
  return v == 0.0 ? 0.0 : curveAmount(c, total, v);
}

// A swap with no pct set swaps the whole value.
double swapShare(const SwapTerms& s) {
  return s.pct.value_or(100.0) / 100.0;
}

double clamp01(double x) {
  return std::clamp(x, 0.0, 1.0);
}

}  // namespace

// A nullopt result means the cost is funded in proportion, and splitBySource puts it in a separate
// bucket. A value is the CRI share, with the rest going to equity.
std::optional<double> criFraction(FundingSource fonte, std::optional<double> criPct) {
  switch (fonte) {
    case FundingSource::Hibrido:
      // A hybrid source with no pct is split 50/50. Values outside 0..100 are clamped, so 120
      // becomes all CRI.
      return clamp01(criPct.value_or(50.0) / 100.0);
    case FundingSource::Cri:
      return 1.0;
    case FundingSource::Equity:
      return 0.0;
    case FundingSource::Proporcional:
      break;
  }
  return std::nullopt;
}

// Order of precedence: a positive prazoMeses, then the length of a filled curve, then the thesis
// term, each converted by toMonth.
int buildingTerm(const Building& b, double thesisTerm) {
  if (b.prazoMeses && *b.prazoMeses > 0) return toMonth(*b.prazoMeses);
  if (b.curva && b.curva->filled() && !b.curva->meses.empty())
    return static_cast<int>(b.curva->meses.size());
  return toMonth(thesisTerm);
}

// Returns one building's own disbursement in month t, before its cost items are split out. A
// building with no positive custoTotal never pays.
double buildingDisbursement(const Building& b, int t, double thesisTerm) {
  const double c = b.custoTotal.value_or(0.0);
  if (c <= 0.0) return 0.0;
  // Month 0 is paid only through the curve's mes0 and ignores inicioMes, so a building starting
  // later can still pay at the closing.
  if (t == 0) {
    if (!b.curva || !b.curva->mes0) return 0.0;
    return curveAmount(*b.curva, c, *b.curva->mes0);
  }
  const int term = buildingTerm(b, thesisTerm);
  if (term <= 0) return 0.0;
  // k is the building's own month, counted from inicioMes. Example: with inicioMes 3 and a
  // 12-month term, t=4..15 map to k=1..12, and every other t pays 0.
  const int k = t - std::max(0, toMonth(b.inicioMes.value_or(0.0)));
  if (k < 1 || k > term) return 0.0;
  // Without a filled curve the cost is spread evenly: custoTotal 1200 over 12 months gives 100 per
  // month.
  if (!b.curva || !b.curva->filled()) return round2(c / term);
  const double v = curveValue(*b.curva, k - 1);
  return v == 0.0 ? 0.0 : curveAmount(*b.curva, c, v);
}

namespace {

// A building's month once its cost items are split out: items following the building share
// its curve with the remainder ("Outros"); items with their own curve pay by it.
double buildingWithItems(const Building& b, int t, double thesisTerm) {
  // The building's result is kept as is when it has no items. Otherwise only its ratio to
  // custoTotal is used below.
  const double base = buildingDisbursement(b, t, thesisTerm);
  if (b.custoItens.empty()) return base;
  const double c = b.custoTotal.value_or(0.0);
  // f is the share of the building's cost falling in month t. For example, 100 of 1000 gives f =
  // 0.1.
  const double f = c > 0.0 ? base / c : 0.0;
  double sumAll = 0.0;
  double following = 0.0;
  double own = 0.0;
  for (const auto& item : b.custoItens) {
    sumAll += item.valor;
    if (item.valor <= 0.0) continue;
    if (item.seguirObra) {
      following += item.valor;
    } else {
      own += ownCurveAt(item.curva, item.valor, t);
    }
  }
  // The remainder is custoTotal less every item value, counting non-positive values too, floored
  // at 0. Example: custoTotal 1000 with a following item of 200 and an own-curve item of 300
  // leaves 500. At f = 0.1 the month pays (200 + 500) * 0.1 = 70 plus the own item's curve amount
  // for that month.
  const double remainder = std::max(0.0, round2(c - sumAll));
  return round2((following + remainder) * f + own);
}

using Buildings = std::vector<const Building*>;

// Warehouses first, then yards.
Buildings buildingsOf(const Obras& obras) {
  Buildings buildings;
  for (const auto& g : obras.galpoes) buildings.push_back(&g);
  for (const auto& p : obras.patios) buildings.push_back(&p);
  return buildings;
}

// Costs and their values: construction, land, ITBI, each soft cost on its base, the capex
// totals and the swapped totals.
void valueCosts(const TeseData& data, const Buildings& buildings, CostSchedule& cc) {
  // custoObra, terrenoValor and criVolume are set first because softCostBaseAmount reads them when
  // the non-capex soft costs are valued.
  const auto& terreno = data.terreno;
  double sumObra = 0.0;
  for (const auto* b : buildings) sumObra += b->custoTotal.value_or(0.0);
  cc.custoObra = round2(sumObra);
  const double land = terreno.valor;
  cc.terrenoValor = land;
  cc.itbi = round2(land * terreno.itbiPct.value_or(0.0) / 100.0);
  cc.criVolume = std::max(0.0, data.cri.volumeBruto.value_or(0.0));

  // Soft costs on "capex" are valued last, on a base that excludes every "capex" soft cost.
  const auto& softs = data.obras.softCosts;
  cc.softValues.assign(softs.size(), 0.0);
  // A pct wins over a fixed valor. A soft cost with neither is worth 0.
  auto valueOn = [](const SoftCost& s, double base) {
    if (s.pct) return round2(*s.pct * base / 100.0);
    return s.valor.value_or(0.0);
  };
  double nonCapex = 0.0;
  for (size_t i = 0; i < softs.size(); ++i) {
    const auto& s = softs[i];
    if (s.base == SoftCostBase::Capex) continue;
    cc.softValues[i] = valueOn(s, softCostBaseAmount(cc, s.base));
    nonCapex += cc.softValues[i];
  }
  // Example: land 1000, ITBI 30, construction 5000 and non-capex soft costs 200 give a base of
  // 6230. A 2% capex soft cost is then 124.60.
  cc.capexSoftBase = round2(land + cc.itbi + cc.custoObra + nonCapex);
  double softSum = 0.0;
  double permSoft = 0.0;
  for (size_t i = 0; i < softs.size(); ++i) {
    if (softs[i].base == SoftCostBase::Capex)
      cc.softValues[i] = valueOn(softs[i], cc.capexSoftBase);
    softSum += cc.softValues[i];
    // Only the swapped share of a soft cost is counted, for example 40% of a 500 cost gives 200.
    if (softs[i].permuta) permSoft += cc.softValues[i] * swapShare(softs[i].swap);
  }
  cc.softTotal = round2(softSum);
  cc.capexObras = round2(land + cc.itbi + cc.custoObra + cc.softTotal);
  cc.acquisicaoRetrofit = std::max(0.0, data.retrofit.valorImovel.value_or(0.0));
  cc.capexTotal = round2(cc.capexObras + cc.acquisicaoRetrofit);
  // The swapped part of the land is permutaPct of its value. The same share is taken out of the
  // land cash in landCashByMonth.
  cc.permutaTerreno = round2(land * terreno.permutaPct.value_or(0.0) / 100.0);
  cc.permutaSoft = round2(permSoft);
  double permObra = 0.0;
  for (const auto* b : buildings) {
    for (const auto& item : b->custoItens) {
      if (item.permuta && item.valor > 0.0) permObra += item.valor * swapShare(item.swap);
    }
  }
  cc.permutaObra = round2(permObra);
  // Cash capex is the construction capex minus every swapped amount. The retrofit acquisition is
  // left out of it.
  cc.capexCash = round2(cc.capexObras - cc.permutaTerreno - cc.permutaSoft - cc.permutaObra);
}

// Construction term: the thesis term, every building's window and every own item curve.
int constructionTerm(const Buildings& buildings, double thesisTerm) {
  // The term is the largest of the thesis term, each building's start plus its term, and each own
  // item curve's length. The item curve length is not offset by its building's start.
  int prazo = std::max(0, toMonth(thesisTerm));
  for (const auto* b : buildings) {
    prazo = std::max(
        prazo, std::max(0, toMonth(b->inicioMes.value_or(0.0))) + buildingTerm(*b, thesisTerm));
    for (const auto& item : b->custoItens) {
      if (!item.seguirObra && item.curva)
        prazo = std::max(prazo, static_cast<int>(item.curva->meses.size()));
    }
  }
  return prazo;
}

// Land cash by month: the cash part at the closing, or by instalment.
std::map<int, double> landCashByMonth(const Terreno& terreno) {
  // Example: land 1000 with 20% swapped leaves a cash part of 800.
  const double cashPart = round2(terreno.valor * (1.0 - terreno.permutaPct.value_or(0.0) / 100.0));
  std::map<int, double> landAt;
  // "Parcelado" with no instalment yet would count the land in the capex and the equity needed
  // while paying it in no month; it is paid at the closing until instalments are entered.
  if (terreno.parcelamentoModo == LandPayment::Parcelado && !terreno.parcelas.empty()) {
    const auto n = terreno.parcelas.size();
    for (size_t i = 0; i < n; ++i) {
      const auto& p = terreno.parcelas[i];
      // An instalment without a month is placed at its position: the first at month 0, the second
      // at month 1, and so on.
      const int mes = std::max(0, toMonth(p.mes.value_or(static_cast<double>(i))));
      double amount = 0.0;
      // When diluir is set, every instalment gets an equal share, so 800 over 4 instalments is 200
      // each. Otherwise a fixed valor wins over a pct of the cash part.
      if (terreno.diluir) {
        amount = round2(cashPart / static_cast<double>(n));
      } else if (p.valor) {
        amount = *p.valor;
      } else if (p.pct) {
        amount = round2(cashPart * *p.pct / 100.0);
      }
      if (amount == 0.0) continue;
      // Zero amounts add no key. Instalments in the same month add up, and the map stays ordered
      // by month.
      landAt[mes] = round2(landAt[mes] + amount);
    }
  } else if (cashPart > 0.0) {
    landAt[0] = cashPart;
  }
  return landAt;
}

// Monthly construction cost of every warehouse and yard, with their cost items.
std::vector<double> constructionByMonth(const Buildings& buildings, double thesisTerm,
                                        int horizon) {
  // The vector holds horizon + 1 entries, one per month from 0 to the horizon inclusive.
  std::vector<double> obraAt(static_cast<size_t>(horizon) + 1, 0.0);
  for (int t = 0; t <= horizon; ++t) {
    double sum = 0.0;
    for (const auto* b : buildings) sum += buildingWithItems(*b, t, thesisTerm);
    obraAt[static_cast<size_t>(t)] = round2(sum);
  }
  return obraAt;
}

// Soft costs by month: following the construction, or by their own curve.
std::vector<std::vector<double>> softCostsByMonth(const std::vector<SoftCost>& softs,
                                                  const CostSchedule& cc,
                                                  const std::vector<double>& obraAt) {
  const size_t months = obraAt.size();
  std::vector<std::vector<double>> softAt(softs.size(), std::vector<double>(months, 0.0));
  for (size_t i = 0; i < softs.size(); ++i) {
    for (size_t t = 0; t < months; ++t) {
      const auto& s = softs[i];
      double v = 0.0;
      if (s.seguirObra) {
        // A following soft cost takes the month's share of total construction. Example: 50 of a
        // 5000 construction cost on a 200 soft cost gives 2.00. With zero construction it pays
        // nothing.
        const double frac = cc.custoObra != 0.0 ? obraAt[t] / cc.custoObra : 0.0;
        v = round2(cc.softValues[i] * frac);
      } else {
        v = ownCurveAt(s.curva, cc.softValues[i], static_cast<int>(t));
      }
      softAt[i][t] = v;
    }
  }
  return softAt;
}

// Swaps: land, soft costs, then cost items of warehouses and yards, each with its
// disbursement when its index starts with it.
std::vector<Permuta> swapList(const TeseData& data, const Buildings& buildings,
                              const CostSchedule& cc,
                              const std::vector<std::vector<double>>& softAt) {
  const auto& softs = data.obras.softCosts;
  // q is the same obras.prazoMeses that costSchedule uses as the thesis term.
  const double q = data.obras.prazoMeses.value_or(0.0);
  const int horizon = cc.horizon;
  const auto months = static_cast<size_t>(horizon + 1);
  // The land swap's month is the first land payment, kept within 0..horizon.
  const int landMonth = std::min(std::max(0, cc.firstLandMonth), horizon);
  auto makeSwap = [&](const std::string& nome, double base, const SwapTerms& s,
                      const std::string& srcId) {
    Permuta p;
    p.nome = nome;
    p.base = base;
    p.indexacao = s.indexacao;
    p.inicioMes = s.inicioMes.value_or(0.0);
    p.equity = s.equity;
    p.modo = s.remunModo;
    p.empresaId = s.empresaId;
    p.empresaNome = s.empresaNome;
    p.srcId = srcId;
    // A per-month disbursement vector is created only when the swap starts with its index
    // (inicioConforme). Otherwise desembolso stays empty.
    if (s.inicioConforme) p.desembolso = std::vector<double>(months, 0.0);
    return p;
  };
  std::vector<Permuta> permutas;
  if (cc.permutaTerreno > 0.0) {
    auto p = makeSwap("Terreno", cc.permutaTerreno, data.terreno.swap, "terreno");
    // The whole land swap falls in one month.
    if (p.desembolso) (*p.desembolso)[static_cast<size_t>(landMonth)] = p.base;
    permutas.push_back(std::move(p));
  }
  for (size_t i = 0; i < softs.size(); ++i) {
    const auto& s = softs[i];
    if (!s.permuta) continue;
    // A soft-cost swap's base is its value times the swapped share. Its monthly disbursement
    // scales that soft cost's own monthly amounts by the same share.
    const double base = round2(cc.softValues[i] * swapShare(s.swap));
    if (base <= 0.0) continue;
    auto p = makeSwap(s.nome, base, s.swap, s.id);
    if (p.desembolso) {
      for (size_t t = 0; t < months; ++t)
        (*p.desembolso)[t] = round2(softAt[i][t] * swapShare(s.swap));
    }
    permutas.push_back(std::move(p));
  }
  for (const auto* b : buildings) {
    for (const auto& item : b->custoItens) {
      if (!item.permuta || item.valor <= 0.0) continue;
      const double share = swapShare(item.swap);
      const double base = round2(item.valor * share);
      if (base <= 0.0) continue;
      auto p = makeSwap(item.nome, base, item.swap, item.id);
      if (p.desembolso) {
        const double total = b->custoTotal.value_or(0.0);
        for (int t = 0; t <= horizon; ++t) {
          double v = 0.0;
          if (item.seguirObra) {
            // A following item uses the building's own disbursement ratio for month t, without its
            // items. Example: an item of 200, swapped 50%, in a month where a 1000 building pays
            // 100 gives 200 * 0.1 * 0.5 = 10.
            v = total > 0.0 ? round2(item.valor * (buildingDisbursement(*b, t, q) / total) * share)
                            : 0.0;
          } else {
            v = round2(ownCurveAt(item.curva, item.valor, t) * share);
          }
          (*p.desembolso)[static_cast<size_t>(t)] = v;
        }
      }
      permutas.push_back(std::move(p));
    }
  }
  return permutas;
}

// One row per month: land cash, ITBI, construction and soft costs (gross of swaps).
std::vector<CostRow> monthlyRows(const std::vector<SoftCost>& softs, const CostSchedule& cc,
                                 const std::map<int, double>& landAt,
                                 const std::vector<double>& obraAt,
                                 const std::vector<std::vector<double>>& softAt) {
  std::vector<CostRow> rows;
  rows.reserve(obraAt.size());
  // acum is summed unrounded and rounded only when stored, so rounding does not pile up across
  // months.
  double acum = 0.0;
  for (int t = 0; t <= cc.horizon; ++t) {
    const auto ti = static_cast<size_t>(t);
    CostRow row;
    row.mes = t;
    const auto land_it = landAt.find(t);
    row.terreno = round2(land_it == landAt.end() ? 0.0 : land_it->second);
    // ITBI is always paid in month 0, whatever the land schedule.
    row.itbi = t == 0 ? cc.itbi : 0.0;
    row.obra = obraAt[ti];
    double softSumT = 0.0;
    for (size_t i = 0; i < softs.size(); ++i) {
      // Only positive soft amounts get an entry. Each entry keeps its index into the soft cost
      // list.
      const double v = round2(softAt[i][ti]);
      if (v > 0.0) {
        row.softs.push_back({softs[i].id, softs[i].nome, v, i});
        softSumT += v;
      }
    }
    row.total = round2(row.terreno + row.itbi + row.obra + softSumT);
    acum += row.total;
    row.acum = round2(acum);
    // The swapped land value is shown once, in the month of the first land payment.
    row.permTerreno = t == cc.firstLandMonth ? cc.permutaTerreno : 0.0;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Funding sources: each month's cash need split into CRI-only, proportional and equity-only,
// and the cash of each cost line.
void splitBySource(const TeseData& data, const std::vector<double>& obraAt,
                   const std::vector<std::vector<double>>& softAt, CostSchedule& cc) {
  const auto& terreno = data.terreno;
  const auto& obras = data.obras;
  const auto& softs = obras.softCosts;
  const size_t months = obraAt.size();
  // Soft-cost sources are keyed by name, so a later soft cost with the same name replaces an
  // earlier one.
  cc.fontes = {terreno.fonte, terreno.itbiFonte, obras.fonte, {}};
  cc.fontesCriPct = {terreno.fonteCriPct, terreno.itbiFonteCriPct, obras.fonteCriPct, {}};
  for (const auto& s : softs) {
    cc.fontes.soft[s.nome] = s.fonte;
    cc.fontesCriPct.soft[s.nome] = s.fonteCriPct;
  }
  // Construction cash is cut by the average swapped share across all construction. Example: 500
  // swapped of 5000 removes 10% from every month's construction.
  const double avgSwapped = cc.custoObra != 0.0 ? cc.permutaObra / cc.custoObra : 0.0;
  std::vector<double> cri(months, 0.0), prop(months, 0.0), eq(months, 0.0);
  // A fraction splits the amount between CRI and equity. Without one the amount goes to the
  // proportional bucket.
  auto place = [&](size_t t, double amount, std::optional<double> fraction) {
    if (fraction) {
      cri[t] += *fraction * amount;
      eq[t] += (1.0 - *fraction) * amount;
    } else {
      prop[t] += amount;
    }
  };
  const auto fLand = criFraction(terreno.fonte, terreno.fonteCriPct);
  const auto fItbi = criFraction(terreno.itbiFonte, terreno.itbiFonteCriPct);
  const auto fObra = criFraction(obras.fonte, obras.fonteCriPct);
  double cashLand = 0.0, cashItbi = 0.0, cashObra = 0.0;
  std::vector<double> cashSoft(softs.size(), 0.0);
  for (size_t t = 0; t < months; ++t) {
    // Land cash is read from chartData, so monthlyRows has to run before this function.
    const double landCash = cc.chartData[t].terreno;
    place(t, landCash, fLand);
    cashLand += landCash;
    if (t == 0) {
      place(t, cc.itbi, fItbi);
      cashItbi += cc.itbi;
    }
    const double obraCash = obraAt[t] * (1.0 - avgSwapped);
    place(t, obraCash, fObra);
    cashObra += obraCash;
    for (size_t i = 0; i < softs.size(); ++i) {
      // Only the unswapped part of a soft cost needs cash. An 80% swap keeps 20% of each month's
      // amount.
      const double kept = softs[i].permuta ? 1.0 - softs[i].swap.pct.value_or(100.0) / 100.0 : 1.0;
      const double v = softAt[i][t] * kept;
      place(t, v, criFraction(softs[i].fonte, softs[i].fonteCriPct));
      cashSoft[i] += v;
    }
  }
  // Each month is rounded first, and the total is the sum of the rounded months.
  auto finish = [](std::vector<double>& a) {
    double total = 0.0;
    for (auto& v : a) {
      v = round2(v);
      total += v;
    }
    return round2(total);
  };
  cc.fonteCriOnly = finish(cri);
  cc.fonteProp = finish(prop);
  cc.fonteEqOnly = finish(eq);
  cc.criOnlyAt = std::move(cri);
  cc.propAt = std::move(prop);
  cc.eqOnlyAt = std::move(eq);
  auto addItem = [&](const std::string& nome, FundingSource fonte, double cash,
                     std::optional<double> criPct) {
    // Lines with no positive cash are left out of the item list.
    if (cash > 0.0) cc.fonteItens.push_back({nome, fonte, round2(cash), criPct});
  };
  addItem("Terreno", terreno.fonte, cashLand, terreno.fonteCriPct);
  addItem("ITBI", terreno.itbiFonte, cashItbi, terreno.itbiFonteCriPct);
  addItem("Obra", obras.fonte, cashObra, obras.fonteCriPct);
  for (size_t i = 0; i < softs.size(); ++i)
    addItem(softs[i].nome, softs[i].fonte, cashSoft[i], softs[i].fonteCriPct);
}

}  // namespace

// Entry point: valuation, term, land schedule, horizon, monthly vectors, swaps, rows, then funding
// split. Each step reads what the earlier ones stored in cc.
CostSchedule costSchedule(const TeseData& data) {
  const Buildings buildings = buildingsOf(data.obras);
  const double thesisTerm = data.obras.prazoMeses.value_or(0.0);
  CostSchedule cc;
  valueCosts(data, buildings, cc);
  cc.prazo = constructionTerm(buildings, thesisTerm);
  const auto landAt = landCashByMonth(data.terreno);
  // When no land is paid in cash, the first land month is 0.
  cc.firstLandMonth = landAt.empty() ? 0 : landAt.begin()->first;
  // The schedule runs to the end of the construction or the last land payment.
  cc.horizon = std::max(0, cc.prazo);
  if (!landAt.empty()) cc.horizon = std::max(cc.horizon, landAt.rbegin()->first);
  // Construction and soft vectors are sized from the horizon, so every monthly vector has horizon
  // + 1 entries.
  const auto obraAt = constructionByMonth(buildings, thesisTerm, cc.horizon);
  const auto softAt = softCostsByMonth(data.obras.softCosts, cc, obraAt);
  cc.permutas = swapList(data, buildings, cc, softAt);
  cc.chartData = monthlyRows(data.obras.softCosts, cc, landAt, obraAt, softAt);
  splitBySource(data, obraAt, softAt, cc);
  return cc;
}

double softCostBaseAmount(const CostSchedule& cc, SoftCostBase base) {
  switch (base) {
    case SoftCostBase::Obra:
      break;
    case SoftCostBase::TerrenoObra:
      return round2(cc.terrenoValor + cc.custoObra);
    case SoftCostBase::Cri:
      return cc.criVolume;
    case SoftCostBase::Capex:
      return cc.capexSoftBase;
  }
  // SoftCostBase::Obra falls through to the construction cost.
  return cc.custoObra;
}

// Spreads the fixed 16-point percentage curve over n months. n = 16 returns the table unchanged,
// and n <= 0 returns an empty curve.
std::vector<double> defaultSCurve(int n) {
  static const double table[16] = {0.14,  2.01, 1.87, 3.36, 5.33, 8.54, 8.54, 10.64,
                                   10.64, 8.67, 7.72, 7.79, 8.26, 8.54, 5.44, 2.51};
  if (n <= 0) return {};
  if (n == 16) return std::vector<double>(std::begin(table), std::end(table));
  double cum[17];
  cum[0] = 0.0;
  for (int k = 1; k <= 16; ++k) cum[k] = cum[k - 1] + table[k - 1];
  // at(x) reads the cumulative table at fraction x of the term, interpolating linearly between
  // points. For n = 8 each month lands on even points and takes two consecutive table entries.
  auto at = [&](double x) {
    const double p = std::min(16.0, std::max(0.0, x * 16.0));
    const int j = static_cast<int>(std::floor(p));
    return cum[j] + (cum[std::min(16, j + 1)] - cum[j]) * (p - j);
  };
  std::vector<double> curve(static_cast<size_t>(n));
  double sum = 0.0;
  for (int c = 1; c <= n; ++c) {
    curve[static_cast<size_t>(c - 1)] =
        round2(at(static_cast<double>(c) / n) - at(static_cast<double>(c - 1) / n));
    sum += curve[static_cast<size_t>(c - 1)];
  }
  // Rounding can leave the months off 100. The difference is added to the largest month, or to the
  // first of several equal largest ones.
  if (std::fabs(100.0 - sum) > 0.001) {
    size_t largest = 0;
    for (size_t i = 1; i < curve.size(); ++i) {
      if (curve[i] > curve[largest]) largest = i;
    }
    curve[largest] = round2(curve[largest] + (100.0 - sum));
  }
  return curve;
}

}  // namespace orv::engine
