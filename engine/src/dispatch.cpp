#include "orv/engine/dispatch.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "orv/engine/indexation.h"

namespace orv::engine {
namespace {

using json = nlohmann::json;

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

json nullable(std::optional<double> value) { return value ? json(*value) : json(nullptr); }

json monthlyPctCall(const json& request) {
  return {{"monthly", nullable(toMonthlyPct(optionalNumber(request, "annual")))}};
}

using Handler = std::function<json(const json&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table{
      {"monthly-pct", monthlyPctCall},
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
    return {handler->second(request).dump(), true};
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
