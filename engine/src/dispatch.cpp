/*
 * Routes a named calculation request, given as JSON text, to its handler and returns the answer as
 * JSON text with a success flag. Each handler validates the request fields it needs, reading the
 * optional property and macro objects, and calls into the engine. Mistakes in the caller's input
 * are raised as BadRequest with a user-facing message. call turns every exception into an error
 * object, so no exception leaves it. Small answers are built as JSON values; scenario and thesis
 * answers are streamed through a JsonWriter.
 */
#include "orv/engine/dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "orv/engine/analysis/analysis_export.h"
#include "orv/engine/analysis/feasibility.h"
#include "orv/engine/analysis/portfolio.h"
#include "orv/engine/analysis/ranking.h"
#include "orv/engine/analysis/sensitivity.h"
#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/indexation.h"
#include "orv/engine/indexation_text.h"
#include "orv/engine/model/normalize.h"
#include "orv/engine/model/stored_form.h"
#include "orv/engine/returns/irr.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/scenario_answer.h"

namespace orv::engine {
namespace {

// Chart colour of each scenario by its position in the thesis (CB first), as theme names.
constexpr std::array<const char*, 4> kScenarioColors{"amber", "cyan", "magenta", "violet"};

// A request the caller got wrong; its message is shown to the user as is.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Absent and null both mean "not given"; any other non-number is the caller's error.
std::optional<double> optionalNumber(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return std::nullopt;
  if (!it->is_number())
    throw BadRequest(std::string("O campo \"") + key + "\" deve ser um número.");
  return it->get<double>();
}

const json& optionalObject(const json& request, const char* key) {
  // A shared null value stands in for an absent object, so callers can hold a reference and find()
  // on it simply returns end().
  static const json none;
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return none;
  if (!it->is_object())
    throw BadRequest(std::string("O campo \"") + key + "\" deve ser um objeto.");
  return *it;
}

// Unlike optionalObject, null and absence are both rejected here.
const json& requiredObject(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || !it->is_object())
    throw BadRequest(std::string("O campo \"") + key + "\" deve ser um objeto.");
  return *it;
}

// Turns an empty result into JSON null instead of dropping the key.
json nullable(std::optional<double> value) {
  return value ? json(*value) : json(nullptr);
}

// The macro snapshot is optional: without it "atualizando" indices resolve to nothing.
std::optional<MacroSnapshot> macroOf(const json& request) {
  const json& m = optionalObject(request, "macro");
  if (m.is_null()) return std::nullopt;
  return readMacro(m);
}

// Request values echoed into a scenario answer, ASCII like the rest of it.
std::string asciiJson(const json& value) {
  return value.dump(-1, ' ', true);
}

// include.statements: the statement views to write ("equity", "cri"); both when absent.
StatementViews statementViewsOf(const json& request) {
  const json& include = optionalObject(request, "include");  // null when absent
  const auto it = include.find("statements");                // end() on null
  // Returning the default StatementViews keeps both views, as the comment above says; an empty
  // list instead turns both off.
  if (it == include.end() || it->is_null()) return {};
  const char* const message =
      "O campo \"include.statements\" deve ser uma lista com \"equity\" e/ou \"cri\".";
  if (!it->is_array()) throw BadRequest(message);
  StatementViews views{false, false};
  for (const auto& v : *it) {
    if (v == "equity") {
      views.equity = true;
    } else if (v == "cri") {
      views.cri = true;
    } else {
      throw BadRequest(message);
    }
  }
  return views;
}

// Every scenario goes through the same three steps: normalize the raw data against the property,
// answer it, then write it with the echoed request values.
void runOne(JsonWriter& w, const json& data, const PropertyInfo& property,
            const std::optional<MacroSnapshot>& macro, const json& cn, StatementViews views) {
  const TeseData normalized = normalizeScenario(data, property);
  const ScenarioAnswer answer = answerScenario(normalized, macro ? &*macro : nullptr, views);
  writeScenarioAnswer(w, answer, asciiJson(cn));
}

std::string scenarioCall(const json& request) {
  const json& data = requiredObject(request, "data");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const StatementViews views = statementViewsOf(request);
  JsonWriter w(size_t{1} << 18);  // a typical answer; saves the regrowth copies
  // A bare scenario has no place in a thesis: no identity, colour or path.
  runOne(
      w, data, property, macroOf(request),
      json{{"id", nullptr}, {"nome", nullptr}, {"cor", nullptr}, {"data", data}, {"path", nullptr}},
      views);
  return std::move(w).take();
}

// A thesis answer is an object whose scenarios list starts with the base case, followed by each
// entry of tese.cenarios in order, each wrapped with its echoed id and name.
std::string thesisCall(const json& request) {
  const json& tese = requiredObject(request, "tese");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const auto macro = macroOf(request);
  const StatementViews views = statementViewsOf(request);
  // The scenario list is checked fully before anything is written, so a bad entry fails the call
  // without leaving a half-written answer.
  const auto it = tese.find("cenarios");
  if (it != tese.end() && !it->is_null()) {
    if (!it->is_array()) throw BadRequest("O campo \"cenarios\" deve ser uma lista.");
    for (const auto& c : *it) {
      if (!c.is_object()) throw BadRequest("Cada cenário deve ser um objeto.");
    }
  }
  // The buffer is sized at one typical answer per scenario, counting the base case; with three
  // scenarios that is four times 256 KiB.
  JsonWriter w((size_t{1} << 18) * (1 + (it != tese.end() && it->is_array() ? it->size() : 0)));
  // Where the scenario's data lives in the property record, when the thesis's position is given.
  const auto teseIndex = optionalNumber(request, "teseIndex");
  // The upper bound keeps the cast to long well in range; 2.5, -1 and 2e6 are all rejected.
  if (teseIndex && (*teseIndex < 0 || *teseIndex != std::floor(*teseIndex) || *teseIndex > 1e6))
    throw BadRequest("O campo \"teseIndex\" deve ser um número inteiro não negativo.");
  const std::string prefix =
      teseIndex ? "detalhamento.teses." + std::to_string(static_cast<long>(*teseIndex)) : "";
  size_t position = 0;
  // position advances on every call, so colours follow the order in which scenarios are written.
  auto one = [&](json id, json nome, const json& data, const std::string& suffix) {
    sanitizeNumbers(id);
    sanitizeNumbers(nome);
    // Missing or non-object scenario data runs as an empty object, where scenarioCall rejects it.
    const json d = data.is_object() ? data : json::object();
    // With teseIndex 2, the base case gets "detalhamento.teses.2.data" and the second scenario
    // gets "detalhamento.teses.2.cenarios.1.data".
    const json path = teseIndex ? json(prefix + suffix) : json(nullptr);
    // The base case always takes the first colour; a fifth scenario wraps back to it.
    const json cor = kScenarioColors[position++ % kScenarioColors.size()];
    w.beginObject();
    w.key("id");
    w.raw(asciiJson(id));
    w.key("nome");
    w.raw(asciiJson(nome));
    w.key("result");
    runOne(w, d, property, macro,
           json{{"id", id}, {"nome", nome}, {"cor", cor}, {"data", d}, {"path", path}}, views);
    w.endObject();
  };
  w.beginObject();
  w.key("scenarios");
  w.beginArray();
  // The base case uses the fixed id "__cb__", which portfolio items also fall back to when they
  // name no scenario.
  one("__cb__", "CB", tese.contains("data") ? tese.at("data") : json(), ".data");
  if (it != tese.end() && it->is_array()) {
    for (size_t k = 0; k < it->size(); ++k) {
      const auto& c = (*it)[k];
      // Missing id, name or data become null here rather than errors.
      one(c.value("id", json()), c.value("nome", json()), c.value("data", json()),
          ".cenarios." + std::to_string(k) + ".data");
    }
  }
  w.endArray();
  w.endObject();
  return std::move(w).take();
}

// The assumption set as every figure reads it, and what each soft cost comes to.
json normalizeCall(const json& request) {
  // Answers with the normalized assumptions in stored form, plus each soft cost's base mode, base
  // amount and resulting value from the cost schedule.
  const json& data = requiredObject(request, "data");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const TeseData normalized = normalizeScenario(data, property);
  const CostSchedule cc = costSchedule(normalized);
  json softCosts = json::array();
  const auto& softs = normalized.obras.softCosts;
  for (size_t i = 0; i < softs.size(); ++i) {
    // softValues is read by the same index as normalized.obras.softCosts, so the schedule must
    // keep one value per soft cost in the same order.
    softCosts.push_back({{"id", softs[i].id},
                         {"nome", softs[i].nome},
                         {"base", modeText(softs[i].base)},
                         {"baseValor", softCostBaseAmount(cc, softs[i].base)},
                         {"valor", cc.softValues[i]}});
  }
  return {{"data", storedForm(normalized)},
          {"softCosts", std::move(softCosts)},
          {"softTotal", cc.softTotal}};
}

// The sensitivity and export handlers share one shape: required data, optional property and macro,
// then one analysis call on the normalized scenario.
json sensitivityCall(const json& request) {
  const json& data = requiredObject(request, "data");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const auto macro = macroOf(request);
  return sensitivity(normalizeScenario(data, property), macro ? &*macro : nullptr);
}

json analysisExportCall(const json& request) {
  const json& data = requiredObject(request, "data");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const auto macro = macroOf(request);
  return analysisExport(normalizeScenario(data, property), macro ? &*macro : nullptr);
}

// Reads a boolean from the options object, falling back when it is absent or null; the error names
// the key under "options.".
bool optionalFlag(const json& options, const char* key, bool fallback) {
  const auto it = options.find(key);  // end() on null
  if (it == options.end() || it->is_null()) return fallback;
  if (!it->is_boolean())
    throw BadRequest(std::string("O campo \"options.") + key + "\" deve ser verdadeiro ou falso.");
  return it->get<bool>();
}

// Unlike most handlers, a missing viabilidade is passed on as null; the swap is counted by
// default, and counting it in the sale is off by default.
json feasibilityCall(const json& request) {
  const json& viabilidade = optionalObject(request, "viabilidade");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const json& options = optionalObject(request, "options");
  return feasibility(viabilidade, property,
                     {optionalFlag(options, "considerarPermuta", true),
                      optionalFlag(options, "permutaNaVenda", false)});
}

// Every property must be an object before ranking runs; an empty list passes.
json rankingCall(const json& request) {
  const auto it = request.find("properties");
  const char* const message = "O campo \"properties\" deve ser uma lista de imóveis.";
  if (it == request.end() || !it->is_array()) throw BadRequest(message);
  for (const auto& p : *it) {
    if (!p.is_object()) throw BadRequest(message);
  }
  const auto macro = macroOf(request);
  return {{"rows", ranking(*it, macro ? &*macro : nullptr)}};
}

// The longest start month a portfolio item may have: a hundred years.
constexpr double kMaxOffset = 1200.0;

// Integer ids are accepted and turned into their text, so 7 and "7" match alike; floats and other
// kinds are rejected.
std::string idText(const json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  throw BadRequest(std::string("O campo \"itens.") + key + "\" deve ser um texto.");
}

// Builds portfolio items and the structure options from the portfolio record, then evaluates them
// against the given list of properties.
json portfolioCall(const json& request) {
  const json& record = requiredObject(request, "portfolio");
  const auto itens = record.find("itens");
  const char* const itemsMessage = "O campo \"portfolio.itens\" deve ser uma lista de teses.";
  // A null or missing itens list means an empty portfolio.
  if (itens != record.end() && !itens->is_null() && !itens->is_array())
    throw BadRequest(itemsMessage);
  const auto properties = request.find("properties");
  const char* const message = "O campo \"properties\" deve ser uma lista de imóveis.";
  if (properties == request.end() || !properties->is_array()) throw BadRequest(message);
  for (const auto& p : *properties) {
    if (!p.is_object()) throw BadRequest(message);
  }
  std::vector<PortfolioItem> items;
  if (itens != record.end() && itens->is_array()) {
    for (const auto& item : *itens) {
      if (!item.is_object()) throw BadRequest(itemsMessage);
      PortfolioItem i{idText(item, "savedId"), idText(item, "teseId"), idText(item, "cenarioId"),
                      0};
      // An item without a scenario id points at the base case.
      if (i.cenarioId.empty()) i.cenarioId = "__cb__";
      // Anything not numeric starts at month 0, as the start-month field does.
      const auto offset = item.find("offset");
      if (offset != item.end() && offset->is_number()) {
        // The month is rounded and then floored at 0: 2.6 becomes 3, -5 becomes 0, and 1500 is
        // rejected.
        const double month = std::max(0.0, std::round(offset->get<double>()));
        if (!(month <= kMaxOffset))
          throw BadRequest("O mês de início de uma tese deve estar entre 0 e 1200.");
        i.offset = static_cast<int>(month);
      }
      items.push_back(std::move(i));
    }
  }
  PortfolioStructure structure;
  const auto modo = record.find("criModo");
  // Only the exact string "unico" selects a single CRI; any other value, including a non-string,
  // leaves it off.
  structure.unico = modo != record.end() && *modo == "unico";
  const auto config = record.find("criUnico");
  if (config != record.end() && !config->is_null()) {
    if (!config->is_object())
      throw BadRequest("O campo \"portfolio.criUnico\" deve ser um objeto.");
    structure.criUnico = *config;
  }
  const auto exitModo = record.find("exitModo");
  // Only the exact string "guarda_chuva" selects the umbrella exit.
  structure.umbrella = exitModo != record.end() && *exitModo == "guarda_chuva";
  // An empty take-out month means the suggested one, as the field does.
  const auto exitMes = record.find("exitMes");
  if (exitMes != record.end() && exitMes->is_number()) {
    const double month = exitMes->get<double>();
    if (!(month <= kMaxOffset))
      throw BadRequest("O mês de take-out do CRI único deve estar entre 0 e 1200.");
    structure.exitMes = month;
  }
  const auto macro = macroOf(request);
  return portfolio(items, *properties, macro ? &*macro : nullptr, structure);
}

// Every flow must be a number; monthly and annual rates and the multiple come back null when they
// have no result.
json irrCall(const json& request) {
  const auto it = request.find("flows");
  if (it == request.end() || !it->is_array())
    throw BadRequest("O campo \"flows\" deve ser uma lista de números.");
  std::vector<double> flows;
  flows.reserve(it->size());
  for (const auto& v : *it) {
    if (!v.is_number()) throw BadRequest("O campo \"flows\" deve ser uma lista de números.");
    flows.push_back(v.get<double>());
  }
  const auto monthly = monthlyIrr(flows);
  return {{"monthly", nullable(monthly)},
          {"annual", nullable(annualizedIrr(flows))},
          {"multiple", nullable(cashMultiple(flows))}};
}

// A missing spec is read from the shared null object, and without macro the rate may come back
// null.
json indexRateCall(const json& request) {
  // "spec" is the request's historical name for the Indexacao.
  const auto indexacao = readIndexacao(optionalObject(request, "spec"));
  const auto macro = macroOf(request);
  return {{"annual", nullable(resolveIndexRate(indexacao, macro ? &*macro : nullptr))}};
}

json indexTextCall(const json& request) {
  const auto indexacao = readIndexacao(optionalObject(request, "spec"));
  return {{"full", indexacaoText(indexacao, IndexTextForm::Full)},
          {"differences", indexacaoText(indexacao, IndexTextForm::Differences)},
          {"short", indexacaoText(indexacao, IndexTextForm::Short)}};
}

// A missing or null annual rate is passed on as empty and answered with null.
json monthlyPctCall(const json& request) {
  return {{"monthly", nullable(toMonthlyPct(optionalNumber(request, "annual")))}};
}

json sCurveCall(const json& request) {
  const auto n = optionalNumber(request, "n");
  // The range is checked before the cast, so the conversion to int only sees values from 0 to
  // 1200; 12.5 fails the round-trip test.
  if (!n || *n < 0 || *n > 1200 || *n != static_cast<double>(static_cast<int>(*n)))
    throw BadRequest("O campo \"n\" deve ser um número inteiro de meses entre 0 e 1200.");
  return {{"curve", defaultSCurve(static_cast<int>(*n))}};
}

using Handler = std::function<std::string(const json&)>;

// Small answers go through a JSON value; whole scenarios are written as text directly.
Handler small(json (*compute)(const json&)) {
  // The answer goes through sanitizeNumbers before it is dumped, so every small answer is treated
  // alike.
  return [compute](const json& request) {
    json answer = compute(request);
    sanitizeNumbers(answer);
    return answer.dump();
  };
}

// Built once on first use; std::less<> lets call look up a string_view name without building a
// string.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table{
      {"analysis-export", small(analysisExportCall)},
      {"feasibility", small(feasibilityCall)},
      {"index-rate", small(indexRateCall)},
      {"index-text", small(indexTextCall)},
      {"irr", small(irrCall)},
      {"monthly-pct", small(monthlyPctCall)},
      {"normalize", small(normalizeCall)},
      {"portfolio", small(portfolioCall)},
      {"ranking", small(rankingCall)},
      {"s-curve", small(sCurveCall)},
      {"scenario", scenarioCall},
      {"sensitivity", small(sensitivityCall)},
      {"thesis", thesisCall},
  };
  return table;
}

// The error object is dumped like any answer, and the flag tells the caller it failed.
CallResult failure(const std::string& message) {
  return {json{{"error", message}}.dump(), false};
}

}  // namespace

// The name is checked before any parsing. Catch order matters: parse errors and BadRequest are
// both std::exception, so they must come before the general case, which prefixes "Falha no
// cálculo".
CallResult call(std::string_view name, std::string_view requestJson) {
  const auto& table = handlers();
  const auto handler = table.find(name);
  if (handler == table.end()) return failure("Cálculo desconhecido: " + std::string(name) + ".");
  try {
    const json request = json::parse(requestJson.begin(), requestJson.end());
    // Handlers read fields by key, so arrays and scalars are rejected up front.
    if (!request.is_object()) return failure("A requisição deve ser um objeto JSON.");
    return {handler->second(request), true};
  } catch (const json::parse_error&) {
    return failure("A requisição não é um JSON válido.");
  } catch (const BadRequest& e) {
    return failure(e.what());
  } catch (const std::exception& e) {
    return failure(std::string("Falha no cálculo: ") + e.what());
  }
}

// Names come out in the map's key order, which is alphabetical.
std::vector<std::string> callNames() {
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers()) names.push_back(name);
  return names;
}

}  // namespace orv::engine
