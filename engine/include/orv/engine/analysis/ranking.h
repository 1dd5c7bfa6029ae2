#pragma once
// The Internal environment's ranking: every saved property with its theses and the figures of
// each scenario shown there, best TIR first. One scenario that cannot be computed leaves its
// own figures empty with the reason; the other scenarios and properties are unaffected.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/engine/json_io.h"

namespace orv::engine {

struct RankingScenario {
  std::optional<std::string> id;
  std::optional<std::string> nome;
  std::string cor;
  std::optional<double> capex;
  std::optional<double> tir;
  std::optional<double> moic;
  std::optional<double> equityNec;
  std::optional<double> criVolume;
  std::optional<double> dscrMin;
  std::optional<double> prazoMeses;
  std::optional<int> galpoes;
  // Why the figures are empty, when a run failed.
  std::optional<std::string> error;
};

struct RankingThesis {
  std::optional<std::string> id;
  std::string nome;
  std::string tipo;
  std::vector<RankingScenario> cenarios;
  std::optional<double> bestTir;
  std::optional<double> capexCB;
};

struct RankingRow {
  std::optional<std::string> id;
  std::string nome;
  std::string mun;
  std::string uf;
  std::string tipologia;
  std::optional<double> terreno;
  std::optional<double> abl;
  int galpoes = 0;
  std::vector<RankingThesis> teses;
  int nCenarios = 0;
  std::optional<double> bestTir;
  std::optional<double> capexTotal;
};

// `properties`: saved entries of the base ({id, name, scenario: <property record>}).
std::vector<RankingRow> ranking(const nlohmann::json& properties, const MacroSnapshot* macro);

template <typename F>
void visitFields(const RankingScenario& v, F&& f) {
  f("id", v.id);
  f("nome", v.nome);
  f("cor", v.cor);
  f("capex", v.capex);
  f("tir", v.tir);
  f("moic", v.moic);
  f("equityNec", v.equityNec);
  f("criVolume", v.criVolume);
  f("dscrMin", v.dscrMin);
  f("prazoMeses", v.prazoMeses);
  f("galpoes", v.galpoes);
  f("error", v.error);
}

template <typename F>
void visitFields(const RankingThesis& v, F&& f) {
  f("id", v.id);
  f("nome", v.nome);
  f("tipo", v.tipo);
  f("cenarios", v.cenarios);
  f("bestTir", v.bestTir);
  f("capexCB", v.capexCB);
}

template <typename F>
void visitFields(const RankingRow& v, F&& f) {
  f("id", v.id);
  f("nome", v.nome);
  f("mun", v.mun);
  f("uf", v.uf);
  f("tipologia", v.tipologia);
  f("terreno", v.terreno);
  f("abl", v.abl);
  f("galpoes", v.galpoes);
  f("teses", v.teses);
  f("nCenarios", v.nCenarios);
  f("bestTir", v.bestTir);
  f("capexTotal", v.capexTotal);
}

}  // namespace orv::engine
