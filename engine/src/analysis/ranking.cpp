/*
 * Builds a ranking table from a JSON list of saved properties. Each entry becomes a RankingRow,
 * and each of its theses becomes a RankingThesis. Each scenario of a thesis (the CB data first,
 * then its listed scenarios) is normalized, run through the scenario, cash flow and equity return
 * chain, and reduced to a few figures. Lookups go through at(), which yields a shared null value
 * for a missing key or non-object input, so chained lookups never throw. A failed calculation is
 * stored on its scenario as an error text instead of aborting the row, and rows end up ordered by
 * best equity IRR.
 */
#include "orv/engine/analysis/ranking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "orv/engine/model/normalize.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {
namespace {

// Colors are cycled by run position, so the sixth run scenario (position 5, 5 % 5 = 0) reuses the
// first color.
constexpr std::array<const char*, 5> kColors{"#0b6fff", "#7c3aed", "#0d9488", "#b4740a", "#c13030"};

// Returns a reference to one static null value when j is not an object or lacks the key, so calls
// like at(at(x, "a"), "b") are always valid.
const json& at(const json& j, const char* key) {
  static const json none;
  if (!j.is_object()) return none;
  const auto it = j.find(key);
  return it == j.end() ? none : *it;
}

// A text field, trimmed; empty when absent or not a text.
std::string textAt(const json& j, const char* key) {
  // Strips spaces, tabs and line breaks at both ends, so "  Campinas \n" becomes "Campinas" and an
  // all-blank text becomes "".
  const json& v = at(j, key);
  if (!v.is_string()) return "";
  const auto& s = v.get_ref<const std::string&>();
  const auto b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\n\r") - b + 1);
}

// Reads the value as a double and turns NaN or infinity into absent, just like a missing or
// non-numeric value.
std::optional<double> numberAt(const json& j, const char* key) {
  const json& v = at(j, key);
  if (!v.is_number()) return std::nullopt;
  const double x = v.get<double>();
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// Only a text id counts; a numeric id reads as absent.
std::optional<std::string> idAt(const json& j) {
  const json& v = at(j, "id");
  return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}

// Returns the first non-empty text; callers put a literal last so the result is never empty, as
// with "Tese" for an unnamed thesis.
std::string firstOf(std::initializer_list<std::string> texts) {
  for (const auto& t : texts) {
    if (!t.empty()) return t;
  }
  return "";
}

// Keeps the larger of the two; an absent value never replaces anything, so best(x, 0.12) then
// best(x, absent) leaves 0.12.
void best(std::optional<double>& into, std::optional<double> value) {
  if (value && (!into || *value > *into)) into = value;
}

// The color is set before any check so it stays tied to the run position even for invalid
// scenarios; without an object "data" only id and name are filled.
RankingScenario runOne(const json& scenario, const PropertyInfo& property,
                       const MacroSnapshot* macro, size_t position) {
  RankingScenario s;
  s.cor = kColors[position % kColors.size()];
  if (!scenario.is_object()) {
    s.error = "Cenário inválido: deve ser um objeto.";
    return s;
  }
  s.id = idAt(scenario);
  const json& nome = at(scenario, "nome");
  if (nome.is_string()) s.nome = nome.get<std::string>();
  const json& data = at(scenario, "data");
  if (!data.is_object()) return s;  // nothing entered yet
  try {
    // Each step feeds the next: the normalized thesis drives the run, and the equity statement
    // built from the run feeds the return figures.
    const TeseData normalized = normalizeScenario(data, property);
    const ScenarioResult r = runScenario(normalized, macro);
    const EquityReturns returns = equityReturns(r, cashFlowStatement(r, StatementView::Equity));
    s.capex = r.cc.capexTotal;
    s.tir = returns.tirEquity;
    s.moic = returns.moicEquity;
    s.equityNec = r.eqc.equityNec;
    s.criVolume = r.cc.criVolume;
    s.dscrMin = r.criLifeDscrMin;
    s.prazoMeses = normalized.obras.prazoMeses;
    s.galpoes = static_cast<int>(normalized.obras.galpoes.size());
  } catch (const std::exception& e) {
    s.error = std::string("Falha no cálculo: ") + e.what();
  }
  return s;
}

RankingThesis thesisRow(const json& tese, const PropertyInfo& property,
                        const MacroSnapshot* macro) {
  RankingThesis t;
  t.id = idAt(tese);
  t.nome = firstOf({textAt(tese, "name"), "Tese"});
  t.tipo = firstOf({textAt(tese, "tipo"), textAt(at(tese, "data"), "tipo"), "—"});
  // CB first, then the scenarios, restricted to those shown in the Internal environment.
  std::vector<const json*> all;
  // The thesis's own data is wrapped as a pseudo-scenario with id "__cb__" so that
  // internalCenarios can filter it like any other; the pointer to this local stays valid through
  // the loop.
  const json cb = {{"id", "__cb__"}, {"nome", "CB"}, {"data", at(tese, "data")}};
  all.push_back(&cb);
  const json& cenarios = at(tese, "cenarios");
  if (cenarios.is_array()) {
    for (const auto& c : cenarios) all.push_back(&c);
  }
  const json& shown = at(tese, "internalCenarios");
  // Counts only scenarios that pass the filter, so the colors of shown scenarios are consecutive.
  size_t position = 0;
  for (const json* c : all) {
    // Without an internalCenarios array every scenario runs; with one, only scenarios whose id is
    // listed run, a null id never passes, and CB runs only if "__cb__" is listed.
    if (shown.is_array()) {
      const json& id = at(*c, "id");
      if (std::find(shown.begin(), shown.end(), id) == shown.end() || id.is_null()) continue;
    }
    t.cenarios.push_back(runOne(*c, property, macro, position++));
  }
  for (const auto& s : t.cenarios) best(t.bestTir, s.tir);
  // CAPEX comes from the first run scenario, which is the CB row whenever CB passed the filter.
  if (!t.cenarios.empty()) t.capexCB = t.cenarios.front().capex;
  return t;
}

// A saved entry may wrap its record under "scenario"; otherwise the entry itself is the record,
// while the row id is always read from the entry.
RankingRow propertyRow(const json& entry, const MacroSnapshot* macro) {
  const json& saved = at(entry, "scenario");
  const json& record = saved.is_object() ? saved : entry;
  const json& det = at(record, "detalhamento");
  const json& analise = at(at(at(det, "cache"), "analise"), "data");
  const json& location = at(at(record, "asset"), "location");
  RankingRow row;
  row.id = idAt(entry);
  row.nome = firstOf({textAt(det, "terrain_name"), textAt(record, "name"), textAt(entry, "name")});
  if (row.nome.empty()) row.nome = "Imóvel";
  // Fallbacks in priority order: manual detail, analysis overrides, geocoding, municipality
  // lookup, then the asset's location.
  row.mun = firstOf({textAt(det, "municipality"), textAt(at(analise, "overrides"), "municipio"),
                     textAt(at(analise, "geo"), "municipality"),
                     textAt(at(analise, "muni"), "nome"), textAt(location, "city")});
  row.uf = firstOf({textAt(det, "region"), textAt(at(analise, "overrides"), "uf"),
                    textAt(at(analise, "muni"), "uf"), textAt(at(analise, "geo"), "state"),
                    textAt(location, "state")});
  std::string tipologia = textAt(det, "tipologia");
  const json& tipologias = at(det, "tipologias");
  if (tipologia.empty() && tipologias.is_array() && !tipologias.empty() &&
      tipologias[0].is_string())
    tipologia = tipologias[0].get<std::string>();
  row.tipologia = tipologia.empty() ? "—" : tipologia;
  // A manual land area wins over the measured one.
  row.terreno = numberAt(det, "area_manual_m2");
  if (!row.terreno) row.terreno = numberAt(det, "area_m2");
  const json& built = at(det, "built_areas");
  row.abl = numberAt(det, "built_area_total_m2");
  // The shed count comes from built_areas even when a total area is given; the summed area, with
  // each item preferring its manual area, is used only when positive.
  if (built.is_array()) {
    row.galpoes = static_cast<int>(built.size());
    if (!row.abl) {
      double sum = 0.0;
      for (const auto& b : built) {
        sum += numberAt(b, "area_manual_m2").value_or(numberAt(b, "area_m2").value_or(0.0));
      }
      if (sum > 0.0) row.abl = sum;
    }
  }
  const PropertyInfo property = readProperty(record);
  const json& teses = at(det, "teses");
  if (teses.is_array()) {
    for (const auto& tese : teses) {
      if (!tese.is_object()) continue;
      row.teses.push_back(thesisRow(tese, property, macro));
    }
  }
  // capexTotal stays absent unless at least one thesis has a CB CAPEX.
  for (const auto& t : row.teses) {
    row.nCenarios += static_cast<int>(t.cenarios.size());
    best(row.bestTir, t.bestTir);
    if (t.capexCB) row.capexTotal = row.capexTotal.value_or(0.0) + *t.capexCB;
  }
  return row;
}

}  // namespace

std::vector<RankingRow> ranking(const json& properties, const MacroSnapshot* macro) {
  std::vector<RankingRow> rows;
  for (const auto& entry : properties) rows.push_back(propertyRow(entry, macro));
  std::stable_sort(rows.begin(), rows.end(), [](const RankingRow& a, const RankingRow& b) {
    return a.bestTir.value_or(-1.0) > b.bestTir.value_or(-1.0);
  });
  return rows;
}

}  // namespace orv::engine
