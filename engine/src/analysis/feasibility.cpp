/*
 * Computes a land-and-build feasibility study from loosely typed JSON. feasibility reads land,
 * warehouse and yard units, soft costs and cap rates, falling back to PropertyInfo or fixed
 * defaults. It totals capex and rent and, when the inputs allow, an annualized exit IRR and a heat
 * map of IRRs over cap rates and cost factors. exitIrr builds a monthly cash-flow vector and finds
 * the monthly rate by bisection on npv. Every numeric read goes through num, so missing,
 * non-numeric or non-finite values all count as absent.
 */
#include "orv/engine/analysis/feasibility.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {
namespace {

// Returns nullopt for a non-object, a missing key, a non-number, NaN or infinity, so the callers'
// value_or defaults cover every one of these cases.
std::optional<double> num(const json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double x = it->get<double>();
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// Σ c[k] ÷ (1 + r)^k with the discount built by division, so native and WebAssembly agree
// to the bit (no libm call).
double npv(const std::vector<double>& c, double r) {
  const double step = 1.0 + r;
  double discount = 1.0;
  double sum = 0.0;
  // For c = {-100, 110} at r = 0.1 the sum is -100/1 + 110/1.1 = 0, so 10 % is that flow's monthly
  // rate.
  for (const double x : c) {
    // A zero month adds nothing, even where the discount has run out of range (0 / 0).
    if (x != 0.0) sum += x / discount;
    discount *= step;
  }
  return sum;
}

// x to the twelfth power by repeated multiplication (x², then x⁴, then x⁴·x⁴·x⁴). It compounds a
// monthly factor to a yearly one without calling pow.
double pow12(double x) {
  const double x2 = x * x;
  const double x4 = x2 * x2;
  return x4 * x4 * x4;
}

struct SoftDefault {
  const char* key;
  const char* nome;
  double pct;
};

// Every soft cost in this list is always emitted in this order. Its percent comes from the input
// key when numeric, otherwise from the default here.
constexpr SoftDefault kSoftCosts[] = {{"soft_projeto_pct", "Projeto Arquitetura", 1.0},
                                      {"soft_gerenciamento_pct", "Gerenciamento", 8.0},
                                      {"soft_taxas_pct", "Taxas e Emolumentos", 1.0},
                                      {"soft_desenvolvimento_pct", "Custo Desenvolvimento", 2.5}};

}  // namespace

// Months are rounded with jsRound and capped at 100000. Zero, negative or NaN months give nullopt.
// costFactor scales works and soft costs but never land, rent or the exit value.
std::optional<double> exitIrr(const std::vector<FeasibilityFlow>& flows, double land, double soft,
                              double months, double exitValue, double costFactor) {
  const double rounded = jsRound(months);
  if (!(rounded > 0.0)) return std::nullopt;
  const int n = static_cast<int>(std::min(rounded, 100000.0));
  std::vector<double> c(static_cast<size_t>(n) + 1, 0.0);
  c[0] -= land;
  int longest = 0;
  for (const auto& f : flows) {
    const double cost = f.works * costFactor;
    const int d = static_cast<int>(std::clamp(jsRound(f.duration), 0.0, 100000.0));
    if (cost > 0.0) {
      // A zero duration books the whole cost at month 0. Otherwise the cost is split evenly: 1,200
      // over 12 months puts 100 in each of months 1..12, and months past n are dropped rather than
      // moved.
      if (d == 0) {
        c[0] -= cost;
      } else {
        for (int k = 1; k <= std::min(d, n); ++k) c[static_cast<size_t>(k)] -= cost / d;
      }
    }
    // longest takes every flow's duration, even one with zero cost, and soft costs are spread over
    // it.
    longest = std::max(longest, d);
  }
  const double softCost = soft * costFactor;
  if (softCost > 0.0) {
    if (longest == 0) {
      c[0] -= softCost;
    } else {
      for (int k = 1; k <= std::min(longest, n); ++k)
        c[static_cast<size_t>(k)] -= softCost / longest;
    }
  }
  for (const auto& f : flows) {
    if (!(f.rent > 0.0)) continue;
    // A start of 0 is read as month 1. The rounded start is clamped to [1, n], so 3.4 begins rent
    // in month 3 and a start past the exit still earns rent in month n.
    const double start = jsRound(f.start != 0.0 ? f.start : 1.0);
    const int from = static_cast<int>(std::min(std::max(1.0, start), static_cast<double>(n)));
    for (int k = from; k <= n; ++k) c[static_cast<size_t>(k)] += f.rent;
  }
  // The exit value is added in the last month, on top of that month's rent.
  c[static_cast<size_t>(n)] += exitValue;

  // lo sits just above a −100 % monthly rate. hi doubles while the ends share a sign and hi is
  // under 100, so it can reach 128. A bracket that never changes sign gives nullopt.
  double lo = -0.9999, hi = 1.0;
  double fLo = npv(c, lo);
  double fHi = npv(c, hi);
  for (int doublings = 0; fLo * fHi > 0.0 && hi < 100.0 && doublings < 24; ++doublings) {
    hi *= 2.0;
    fHi = npv(c, hi);
  }
  // Also when the NPV is not a number at either end: there is no rate to report.
  if (!(fLo * fHi <= 0.0)) return std::nullopt;
  // Each of the 200 steps keeps the half where the sign changes. fLo is updated together with lo,
  // so it always holds the NPV at lo.
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2.0;
    const double fMid = npv(c, mid);
    if (fLo * fMid <= 0.0) {
      hi = mid;
    } else {
      lo = mid;
      fLo = fMid;
    }
  }
  // The bracket's midpoint is compounded to a yearly rate: 0.01 a month gives 1.01^12 − 1 ≈
  // 0.1268.
  const double annual = pow12(1.0 + (lo + hi) / 2.0) - 1.0;
  return std::isfinite(annual) ? std::optional<double>(annual) : std::nullopt;
}

Feasibility feasibility(const json& v, const PropertyInfo& property, FeasibilityOptions options) {
  Feasibility out;
  // Land.
  out.area = num(v, "area_terreno_m2");
  if (!out.area) out.area = property.landArea;
  out.valorTerreno = num(v, "valor_total_terreno");
  if (!out.valorTerreno) out.valorTerreno = property.askingSalePrice;
  // valorM2 is set only when both the value and the area are known and the area is positive.
  if (out.valorTerreno && out.area && *out.area > 0.0) out.valorM2 = *out.valorTerreno / *out.area;
  const double land = out.valorTerreno.value_or(0.0);
  // permuta_pct is clamped to 0..100. At 30 with land of 1,000,000, permuta is 300,000 and
  // terrenoCaixa is 700,000.
  const double p = std::clamp(num(v, "permuta_pct").value_or(0.0), 0.0, 100.0) / 100.0;
  out.permutaPct = p * 100.0;
  out.permuta = land * p;
  out.terrenoCaixa = land * (1.0 - p);

  // Warehouses and the yard (always a flow, possibly zero).
  std::vector<FeasibilityFlow> flows;
  const json& galpoes =
      v.is_object() && v.contains("receita_galpoes") ? v["receita_galpoes"] : json();
  if (galpoes.is_array()) {
    // Each array element yields a unit and a flow. A non-object element still adds a unit with
    // zero values because num returns nullopt, and the rent start defaults to month 1.
    for (const auto& g : galpoes) {
      FeasibilityUnit u;
      if (g.is_object() && g.contains("id") && g["id"].is_string())
        u.id = g["id"].get<std::string>();
      const double abl = num(g, "abl_m2").value_or(0.0);
      u.obra = abl * num(g, "custo_obra_m2").value_or(0.0);
      u.aluguelMes = abl * num(g, "aluguel_m2").value_or(0.0);
      flows.push_back({u.obra, num(g, "prazo_obra_meses").value_or(0.0), u.aluguelMes,
                       num(g, "inicio_pagamento_mes").value_or(1.0)});
      out.obras += u.obra;
      out.aluguelMes += u.aluguelMes;
      out.galpoes.push_back(std::move(u));
    }
  }
  const double ablPatio = num(v, "abl_patio_m2").value_or(0.0);
  FeasibilityUnit yard;
  yard.obra = ablPatio * num(v, "patio_custo_obra_m2").value_or(0.0);
  yard.aluguelMes = ablPatio * num(v, "aluguel_patio_m2").value_or(0.0);
  // The yard flow is always pushed, even at zero. out.patio is filled only when one of the four
  // checked keys holds a number.
  flows.push_back({yard.obra, num(v, "patio_prazo_obra_meses").value_or(0.0), yard.aluguelMes,
                   num(v, "patio_inicio_pagamento_mes").value_or(1.0)});
  out.obras += yard.obra;
  out.aluguelMes += yard.aluguelMes;
  if (num(v, "abl_patio_m2") || num(v, "patio_custo_obra_m2") || num(v, "aluguel_patio_m2") ||
      num(v, "patio_prazo_meses"))
    out.patio = yard;

  // Soft costs on the works.
  for (const auto& s : kSoftCosts) {
    const double pct = num(v, s.key).value_or(s.pct);
    // Percent of works: 8 over 1,000,000 of works gives 80,000. The value is zero when there are
    // no works, but the line is still listed.
    const double valor = out.obras > 0.0 ? pct * out.obras / 100.0 : 0.0;
    out.softCosts.push_back({s.key, s.nome, pct, valor});
    out.soft += valor;
  }
  // capex counts only the cash part of the land; capexComPermuta adds the permuta back.
  out.capex = out.terrenoCaixa + out.obras + out.soft;
  out.capexComPermuta = out.capex + out.permuta;
  out.aluguelAno = out.aluguelMes * 12.0;

  // Exit.
  out.capRateMin = num(v, "cap_rate_min").value_or(8.0);
  out.capRateMax = num(v, "cap_rate_max").value_or(10.0);
  out.capRateMedia = (out.capRateMin + out.capRateMax) / 2.0;
  // Without cap_rate_base the base is the midpoint of min and max, so 8 and 10 give 9.
  out.capRateBase = num(v, "cap_rate_base").value_or(out.capRateMedia);
  out.tempoSaida = num(v, "tempo_saida_meses");
  if (out.capex > 0.0) out.yoc = out.aluguelAno / out.capex;
  const double base = out.capRateBase;
  // valorSaida is annual rent ÷ (base/100): 900,000 at 9 gives 10,000,000. It stays empty when
  // base is not positive.
  if (base > 0.0) out.valorSaida = out.aluguelAno / (base / 100.0);

  // With considerarPermuta, month 0 carries only the cash land. The permuta is subtracted from
  // exit proceeds only when permutaNaVenda is also set.
  out.terrenoMes0 = options.considerarPermuta ? out.terrenoCaixa : land;
  out.permutaNaSaida = options.considerarPermuta && options.permutaNaVenda ? out.permuta : 0.0;
  const double months = out.tempoSaida.value_or(0.0);
  // The IRR needs positive months, month-0 plus build outlay, rent and base cap. base > 0
  // guarantees valorSaida is set before it is dereferenced below.
  out.irrComputavel = months > 0.0 && out.terrenoMes0 + out.obras + out.soft > 0.0 &&
                      out.aluguelAno > 0.0 && base > 0.0;
  if (out.irrComputavel) {
    out.exitIrr = exitIrr(flows, out.terrenoMes0, out.soft, months,
                          *out.valorSaida - out.permutaNaSaida, 1.0);
  }

  // Heat map: cap rates every 0.5 % over the range × construction cost ±10 %.
  auto& h = out.heatmap;
  h.cols = {0.90, 0.95, 1.00, 1.05, 1.10};
  h.colLabels = {"−10%", "−5%", "Base", "+5%", "+10%"};
  const double from = std::min(out.capRateMin, out.capRateMax);
  const double to = std::max(out.capRateMin, out.capRateMax);
  // Rows start at the lower cap and step by 0.5 up to the upper one, with a 1e-6 tolerance and at
  // most 40 rows. Rows are rounded to cents and non-positive rows are skipped, so 8..10 gives 8,
  // 8.5, 9, 9.5 and 10.
  for (int i = 0; h.rows.size() < 40 && i < 100000; ++i) {
    const double rate = from + 0.5 * i;
    if (!(rate <= to + 0.000001)) break;
    const double r = round2(rate);
    if (r > 0.0) h.rows.push_back(r);
  }
  // baseRow is the row nearest the base cap. The strict comparison keeps the earlier row on a tie.
  for (size_t i = 0; i < h.rows.size(); ++i) {
    if (!h.baseRow ||
        std::fabs(h.rows[i] - base) < std::fabs(h.rows[static_cast<size_t>(*h.baseRow)] - base))
      h.baseRow = static_cast<int>(i);
  }
  // Each cell reruns exitIrr with the exit value from its row's cap rate and the column's factor
  // on works and soft costs. Every cell is null when the IRR is not computable.
  for (const double rate : h.rows) {
    std::vector<std::optional<double>> row;
    for (const double factor : h.cols) {
      row.push_back(out.irrComputavel
                        ? exitIrr(flows, out.terrenoMes0, out.soft, months,
                                  out.aluguelAno / (rate / 100.0) - out.permutaNaSaida, factor)
                        : std::nullopt);
    }
    h.cells.push_back(std::move(row));
  }
  return out;
}

}  // namespace orv::engine
