#pragma once
// Places the CRI-funded part of each parked reserve on the draw calendar.
#include <vector>

#include "orv/engine/model/modes.h"

namespace orv::engine {

struct ReserveBucket {
  double val = 0.0;
  double pctCri = 0.0;  // fraction 0..1
  ReserveCall dist = ReserveCall::Diluida;
};

struct ReserveFunding {
  std::vector<std::vector<double>> fundCriB;
  std::vector<double> fundCriR;
  std::vector<double> costByMonthAug;
};

ReserveFunding reserveFunding(const std::vector<double>& costBy, double costsCRI,
                              const std::vector<ReserveBucket>& buckets, CallPeriod periodicidade,
                              int horizon, CriRelease liberacao = CriRelease::ConformeCusto);

}  // namespace orv::engine
