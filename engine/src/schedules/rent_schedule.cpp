/*
 * Turns the galpões and pátios of a thesis into rent components and sums them into a monthly NOI
 * schedule. A component either follows fixed steps (degraus) or uses a base rent readjusted from
 * reajIni on, starting after its grace period and ending at contratoEnd. RentSchedule precomputes
 * the stabilised base and the total contract rent. It answers NOI per month, run-rate NOI past
 * contract ends, a present value of contract rent, and the first and last lease months.
 * rentSummary separately computes areas and a flat monthly NOI from the per-m² rents, with no
 * timing.
 */
#include "orv/engine/schedules/rent_schedule.h"

#include <algorithm>
#include <cmath>

#include "orv/engine/round.h"

namespace orv::engine {

// With steps, the first step covering t wins. Past the latest step, the run-rate (stopAtEnd false)
// keeps that step's rent; gaps, and months outside the steps otherwise, give 0. Without steps,
// rent starts at rentIni and, when stopAtEnd is set, stops before contratoEnd.
double RentComponent::rentAt(int t, bool stopAtEnd) const {
  if (!degraus.empty()) {
    for (const auto& s : degraus) {
      if (s.de <= t && t <= s.ate) return s.rent;
    }
    if (!stopAtEnd) {
      // Finds the step with the latest end by scanning all steps rather than taking the last one.
      const RentStep* last = &degraus.front();
      for (const auto& s : degraus) {
        if (s.ate > last->ate) last = &s;
      }
      if (t > last->ate) return last->rent;
    }
    return 0.0;
  }
  if (t < rentIni) return 0.0;
  if (stopAtEnd && t >= contratoEnd) return 0.0;
  return rentBase * readjustFactor(reajA, t, reajIni);
}

RentSchedule::RentSchedule(std::vector<RentComponent> comps) : comps_(std::move(comps)) {
  double base = 0.0;
  double total = 0.0;
  for (const auto& c : comps_) {
    base += c.rentBase;
    // The contract total sums rentAt from rentIni up to contratoEnd − 1; a component with rentIni
    // at or after contratoEnd adds nothing.
    for (int t = c.rentIni; t < c.contratoEnd; ++t) total += c.rentAt(t);
  }
  stabilized_ = round2(base);
  noiTotalContrato_ = round2(total);
}

double RentSchedule::noiAt(int t) const {
  double sum = 0.0;
  for (const auto& c : comps_) sum += c.rentAt(t);
  return round2(sum);
}

double RentSchedule::noiRunRateAt(int t) const {
  double sum = 0.0;
  for (const auto& c : comps_) sum += c.rentAt(t, false);
  return round2(sum);
}

// With no per-month rates and a non-positive flat rate, the undiscounted contract total is
// returned. Otherwise the discount factor compounds month by month, counting negative rates and
// months beyond rateAt's size as 0. At 1% a month, rent in month 12 is divided by 1.01^12 ≈ 1.127.
double RentSchedule::noiVpAt(double rate, const std::vector<double>* rateAt) const {
  if (!rateAt && !(rate > 0.0)) return noiTotalContrato_;
  int end = 0;
  for (const auto& c : comps_) end = std::max(end, c.contratoEnd);
  std::vector<double> d(static_cast<size_t>(end) + 1, 1.0);
  for (int t = 1; t <= end; ++t) {
    double r = rate;
    if (rateAt)
      r = static_cast<size_t>(t) < rateAt->size() ? (*rateAt)[static_cast<size_t>(t)] : 0.0;
    d[static_cast<size_t>(t)] = d[static_cast<size_t>(t - 1)] * (1.0 + std::max(0.0, r));
  }
  double sum = 0.0;
  for (const auto& c : comps_) {
    for (int t = std::max(0, c.rentIni); t < c.contratoEnd; ++t)
      sum += c.rentAt(t) / d[static_cast<size_t>(t)];
  }
  return round2(sum);
}

// Gives no value for a schedule with no components; otherwise the earliest rentIni.
std::optional<int> RentSchedule::firstPaying() const {
  std::optional<int> first;
  for (const auto& c : comps_) first = first ? std::min(*first, c.rentIni) : c.rentIni;
  return first;
}

// Gives the latest contratoEnd − 1, the last month any contract pays.
std::optional<int> RentSchedule::lastLeaseMonth() const {
  std::optional<int> last;
  for (const auto& c : comps_) last = last ? std::max(*last, c.contratoEnd - 1) : c.contratoEnd - 1;
  return last;
}

namespace {

// Returns no component for zero or negative ABL, for steps that are all invalid, or for a missing
// or non-positive rent. Step rents are the per-m² value times ABL. Steps are sorted by start, and
// the contract ends right after the ate of the last sorted step.
std::optional<RentComponent> component(const Building& b, const TeseData& data,
                                       const MacroSnapshot* macro, const char* defaultName) {
  const double abl = b.ablM2.value_or(0.0);
  if (!(abl > 0.0)) return std::nullopt;
  RentComponent c;
  c.nome = b.nome && !b.nome->empty() ? *b.nome : defaultName;
  const int z = std::max(0, toMonth(b.pagamentoInicioMes.value_or(0.0)));
  if (b.aluguelModo == RentMode::Travado && !b.aluguelDegraus.empty()) {
    for (const auto& s : b.aluguelDegraus) {
      if (s.valorM2 > 0.0 && s.ate >= s.de)
        c.degraus.push_back(
            {std::max(0, toMonth(s.de)), std::max(0, toMonth(s.ate)), round2(s.valorM2 * abl)});
    }
    if (c.degraus.empty()) return std::nullopt;
    std::stable_sort(c.degraus.begin(), c.degraus.end(),
                     [](const RentStep& a, const RentStep& b) { return a.de < b.de; });
    c.rentBase = c.degraus.front().rent;
    c.pagIni = c.rentIni = c.reajIni = c.degraus.front().de;
    c.contratoEnd = c.degraus.back().ate + 1;
    return c;
  }
  // Per-item values already carry the thesis-wide fallbacks.
  if (!b.aluguelM2Mes) return std::nullopt;
  c.rentBase = round2(*b.aluguelM2Mes * abl);
  if (!(c.rentBase > 0.0)) return std::nullopt;
  // Grace delays rentIni past the payment start z, while the term counts from z. A 120-month lease
  // starting at month 6 with 3 months of grace pays months 9 to 125.
  const int grace = std::max(0, toMonth(b.carenciaAluguelMeses.value_or(0.0)));
  c.pagIni = z;
  c.rentIni = z + grace;
  c.contratoEnd = z + std::max(0, toMonth(b.prazoContratoMeses.value_or(0.0)));
  // The annual readjustment rate is stored as a fraction, and an unresolved indexation gives 0.
  c.reajA = resolveIndexRate(b.reajusteIndexacao, macro).value_or(0.0) / 100.0;
  c.reajIni = b.reajusteInicioMes ? std::max(0, toMonth(*b.reajusteInicioMes)) : z;
  (void)data;
  return c;
}

}  // namespace

RentSchedule rentSchedule(const TeseData& data, const MacroSnapshot* macro) {
  std::vector<RentComponent> comps;
  for (const auto& g : data.obras.galpoes) {
    if (auto c = component(g, data, macro, "Galpão")) comps.push_back(std::move(*c));
  }
  for (const auto& p : data.obras.patios) {
    if (auto c = component(p, data, macro, "Pátio")) comps.push_back(std::move(*c));
  }
  return RentSchedule(std::move(comps));
}

// NOI here is per-m² rent times ABL, with no grace, steps or readjustment. The galpão rent per ABL
// divides the whole NOI, pátios included, by the galpão area.
RentSummary rentSummary(const TeseData& data) {
  RentSummary s;
  double ablG = 0.0, ablP = 0.0, noi = 0.0;
  for (const auto& g : data.obras.galpoes) {
    ablG += g.ablM2.value_or(0.0);
    noi += g.aluguelM2Mes.value_or(0.0) * g.ablM2.value_or(0.0);
  }
  for (const auto& p : data.obras.patios) {
    ablP += p.ablM2.value_or(0.0);
    noi += p.aluguelM2Mes.value_or(0.0) * p.ablM2.value_or(0.0);
  }
  s.ablGalpao = round2(ablG);
  s.ablPatio = round2(ablP);
  s.ablTotal = round2(s.ablGalpao + s.ablPatio);
  s.aluguelGalpao = data.locacao.aluguelGalpaoM2Mes;
  s.aluguelPatio = data.locacao.aluguelPatioM2Mes;
  s.noiCalc = s.noiMensal = round2(noi);
  s.noiAnual = round2(s.noiMensal * 12.0);
  if (s.ablTotal > 0.0) s.aluguelAblTotal = round2(s.noiMensal / s.ablTotal);
  if (s.ablGalpao > 0.0) s.aluguelAblGalpao = round2(s.noiMensal / s.ablGalpao);
  return s;
}

}  // namespace orv::engine
