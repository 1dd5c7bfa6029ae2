#pragma once
// JSON conventions of the engine's results: an absent value (std::optional without a value)
// is written as null, and a non-finite double never leaves the engine as a number.
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "orv/engine/indexation.h"

namespace nlohmann {

template <typename T>
struct adl_serializer<std::optional<T>> {
  static void to_json(json& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
  static void from_json(const json& j, std::optional<T>& value) {
    if (j.is_null()) {
      value.reset();
    } else {
      value = j.get<T>();
    }
  }
};

}  // namespace nlohmann

namespace orv::engine {

using json = nlohmann::json;

// 0/0 and friends become absent rather than NaN.
inline std::optional<double> finiteOrNone(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

// Written with the stored field names, so a result can carry the spec it resolved.
void to_json(json& j, const Indexacao& spec);

}  // namespace orv::engine
