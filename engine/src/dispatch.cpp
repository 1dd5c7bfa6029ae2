#include "orv/engine/dispatch.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "orv/engine/cashflows/cost_schedule.h"
#include "orv/engine/indexation.h"
#include "orv/engine/model/normalize.h"
#include "orv/engine/returns/irr.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/scenario_answer.h"

namespace orv::engine {
namespace {

// A request the caller got wrong; its message is shown to the user as is.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<double> optionalNumber(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) throw BadRequest(std::string("O campo \"") + key + "\" deve ser um número.");
  return it->get<double>();
}

const json& optionalObject(const json& request, const char* key) {
  static const json none;
  const auto it = request.find(key);
  if (it == request.end() || it->is_null()) return none;
  if (!it->is_object()) throw BadRequest(std::string("O campo \"") + key + "\" deve ser um objeto.");
  return *it;
}

const json& requiredObject(const json& request, const char* key) {
  const auto it = request.find(key);
  if (it == request.end() || !it->is_object())
    throw BadRequest(std::string("O campo \"") + key + "\" deve ser um objeto.");
  return *it;
}

json nullable(std::optional<double> value) { return value ? json(*value) : json(nullptr); }

// The macro snapshot is optional: without it "atualizando" indices resolve to nothing.
std::optional<MacroSnapshot> macroOf(const json& request) {
  const json& m = optionalObject(request, "macro");
  if (m.is_null()) return std::nullopt;
  return readMacro(m);
}

json runOne(const json& data, const PropertyInfo& property, const std::optional<MacroSnapshot>& macro,
            const json& cn) {
  const TeseData normalized = normalizeScenario(data, property);
  const ScenarioResult result = runScenario(normalized, macro ? &*macro : nullptr);
  return scenarioAnswer(result, cn);
}

json scenarioCall(const json& request) {
  const json& data = requiredObject(request, "data");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  return runOne(data, property, macroOf(request), json{{"id", nullptr}, {"nome", nullptr}});
}

json thesisCall(const json& request) {
  const json& tese = requiredObject(request, "tese");
  const PropertyInfo property = readProperty(optionalObject(request, "property"));
  const auto macro = macroOf(request);
  json scenarios = json::array();
  auto one = [&](const json& id, const json& nome, const json& data) {
    const json d = data.is_object() ? data : json::object();
    json cn{{"id", id}, {"nome", nome}};
    scenarios.push_back({{"id", id}, {"nome", nome}, {"result", runOne(d, property, macro, cn)}});
  };
  one("__cb__", "CB", tese.contains("data") ? tese.at("data") : json());
  const auto it = tese.find("cenarios");
  if (it != tese.end() && !it->is_null()) {
    if (!it->is_array()) throw BadRequest("O campo \"cenarios\" deve ser uma lista.");
    for (const auto& c : *it) {
      if (!c.is_object()) throw BadRequest("Cada cenário deve ser um objeto.");
      one(c.value("id", json()), c.value("nome", json()), c.value("data", json()));
    }
  }
  return {{"scenarios", scenarios}};
}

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

json indexRateCall(const json& request) {
  const auto spec = readIndexacao(optionalObject(request, "spec"));
  const auto macro = macroOf(request);
  return {{"annual", nullable(resolveIndexRate(spec, macro ? &*macro : nullptr))}};
}

json monthlyPctCall(const json& request) {
  return {{"monthly", nullable(toMonthlyPct(optionalNumber(request, "annual")))}};
}

json sCurveCall(const json& request) {
  const auto n = optionalNumber(request, "n");
  if (!n || *n < 0 || *n > 1200 || *n != static_cast<double>(static_cast<int>(*n)))
    throw BadRequest("O campo \"n\" deve ser um número inteiro de meses entre 0 e 1200.");
  return {{"curve", defaultSCurve(static_cast<int>(*n))}};
}

using Handler = std::function<json(const json&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table{
      {"index-rate", indexRateCall}, {"irr", irrCall},          {"monthly-pct", monthlyPctCall},
      {"s-curve", sCurveCall},       {"scenario", scenarioCall}, {"thesis", thesisCall},
  };
  return table;
}

CallResult failure(const std::string& message) { return {json{{"error", message}}.dump(), false}; }

}  // namespace

CallResult call(std::string_view name, std::string_view requestJson) {
  const auto& table = handlers();
  const auto handler = table.find(name);
  if (handler == table.end()) return failure("Cálculo desconhecido: " + std::string(name) + ".");
  try {
    const json request = json::parse(requestJson.begin(), requestJson.end());
    if (!request.is_object()) return failure("A requisição deve ser um objeto JSON.");
    json answer = handler->second(request);
    sanitizeNumbers(answer);
    return {answer.dump(), true};
  } catch (const json::parse_error&) {
    return failure("A requisição não é um JSON válido.");
  } catch (const BadRequest& e) {
    return failure(e.what());
  } catch (const std::exception& e) {
    return failure(std::string("Falha no cálculo: ") + e.what());
  }
}

std::vector<std::string> callNames() {
  std::vector<std::string> names;
  for (const auto& [name, handler] : handlers()) names.push_back(name);
  return names;
}

}  // namespace orv::engine
