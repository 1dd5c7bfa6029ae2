#pragma once
// Places the CRI-funded part of each parked reserve on the draw calendar.
#include <string>
#include <vector>

namespace orv::engine {

struct ReserveBucket {
  double val = 0.0;
  double pctCri = 0.0;  // fraction 0..1
  std::string dist = "diluida";
};

struct ReserveFunding {
  std::vector<std::vector<double>> fundCriB;
  std::vector<double> fundCriR;
  std::vector<double> costByMonthAug;
};

ReserveFunding reserveFunding(const std::vector<double>& costBy, double costsCRI,
                              const std::vector<ReserveBucket>& buckets,
                              const std::string& periodicidade, int horizon,
                              const std::string& liberacao = "conforme_custo");

}  // namespace orv::engine
