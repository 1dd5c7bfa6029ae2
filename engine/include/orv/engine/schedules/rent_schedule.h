#pragma once
// The phased rent of every warehouse and yard: the NOI of the model (no operating costs or
// vacancy are modelled).
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

struct RentStep {
  int de = 0;
  int ate = 0;
  double rent = 0.0;
};

struct RentComponent {
  std::string nome;
  double rentBase = 0.0;
  int pagIni = 0;
  int rentIni = 0;
  int contratoEnd = 0;
  double reajA = 0.0;
  int reajIni = 0;
  std::vector<RentStep> degraus;

  // Rent of month t; past the lease end it pays nothing unless stopAtEnd is false, which
  // carries the last level on (the run-rate a buyer prices).
  double rentAt(int t, bool stopAtEnd = true) const;
};

class RentSchedule {
 public:
  RentSchedule() = default;
  explicit RentSchedule(std::vector<RentComponent> comps);

  const std::vector<RentComponent>& comps() const { return comps_; }
  double stabilized() const { return stabilized_; }
  double noiAt(int t) const;
  double noiRunRateAt(int t) const;
  double noiTotalContrato() const { return noiTotalContrato_; }
  // Present value of the contracted rent at a monthly rate (or a rate per month).
  double noiVpAt(double rate, const std::vector<double>* rateAt = nullptr) const;
  // Earliest first paying month; absent without any leased item.
  std::optional<int> firstPaying() const;
  // Latest contract end - 1; absent without any leased item.
  std::optional<int> lastLeaseMonth() const;

 private:
  std::vector<RentComponent> comps_;
  double stabilized_ = 0.0;
  double noiTotalContrato_ = 0.0;
};

RentSchedule rentSchedule(const TeseData& data, const MacroSnapshot* macro);

struct RentSummary {
  double ablGalpao = 0.0;
  double ablPatio = 0.0;
  double ablTotal = 0.0;
  std::optional<double> aluguelGalpao;
  std::optional<double> aluguelPatio;
  double noiCalc = 0.0;
  double noiMensal = 0.0;
  double noiAnual = 0.0;
  std::optional<double> aluguelAblTotal;
  std::optional<double> aluguelAblGalpao;
};

RentSummary rentSummary(const TeseData& data);

template <typename F>
void visitFields(const RentSummary& v, F&& f) {
  f("ablGalpao", v.ablGalpao);
  f("ablPatio", v.ablPatio);
  f("ablTotal", v.ablTotal);
  f("aluguelGalpao", v.aluguelGalpao);
  f("aluguelPatio", v.aluguelPatio);
  f("noiCalc", v.noiCalc);
  f("noiMensal", v.noiMensal);
  f("noiAnual", v.noiAnual);
  f("aluguelAblTotal", v.aluguelAblTotal);
  f("aluguelAblGalpao", v.aluguelAblGalpao);
}

}  // namespace orv::engine
