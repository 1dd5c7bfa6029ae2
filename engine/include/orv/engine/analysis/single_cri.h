#pragma once
// One CRI structured over the combined, shifted costs and NOI of a portfolio's theses, with the
// equity recomposed under it: the debt schedule and reserves, the aligned or umbrella exit, the
// statements, their returns and the companies' waterfall.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/indexation.h"
#include "orv/engine/statement/cash_flow_statement.h"

namespace orv::engine {

// One thesis of the portfolio as the umbrella exit reads it.
struct SingleCriThesis {
  std::string key;
  std::string nome;
  int offset = 0;
  double capex = 0.0;  // round2(capexTotal)
  int exitMes = 0;     // offset + take-out (0 when unset)
  double valorAtivo = 0.0;
  std::vector<double> lifeNoi;  // the thesis's own months
};

// A holder of one thesis, already keyed for the portfolio ("emp:<id>" or "<item>::<holder>").
struct SingleCriHolder {
  std::string key;
  std::string nome;
  std::string papel;
  bool isCash = false;
  double capital = 0.0;
  bool travada = false;
  double monthlyRate = 0.0;  // fixed return of a locked swap partner
};

// What the single CRI reads from the portfolio aggregate.
struct SingleCriInput {
  std::vector<double> noi;
  std::vector<double> obraCurve;
  std::vector<double> criOnlyCurve;
  std::vector<double> propCurve;
  double fonteCriOnly = 0.0;
  double fonteProp = 0.0;
  double capexTotal = 0.0;
  double capexCash = 0.0;
  double valorAtivo = 0.0;
  double permutaTotal = 0.0;
  double retrofitSaida = 0.0;
  int exitSugeridoMes = 0;
  std::vector<SingleCriThesis> theses;
  std::vector<SingleCriHolder> holders;
  const Statement* equity = nullptr;  // the consolidated statements
  const Statement* cri = nullptr;
};

struct SingleCriSettings {
  nlohmann::json config;  // the CRI fields under their stored names
  bool umbrella = false;
  std::optional<double> exitMes;
};

nlohmann::json singleCri(const SingleCriInput& in, const SingleCriSettings& settings,
                         const MacroSnapshot* macro);

}  // namespace orv::engine
