/*
 * Test helpers. loadFixture reads a JSON fixture from the ORV_ENGINE_FIXTURES directory,
 * scenarioData passes scenario JSON through normalizeScenario, and expectAllFinite walks a JSON
 * tree checking its numbers.
 */
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orv/engine/model/normalize.h"

namespace orv::engine::testing {

inline nlohmann::json loadFixture(const std::string& name) {
  // A missing fixture gives an empty text, and json::parse then throws.
  std::ifstream in(std::string(ORV_ENGINE_FIXTURES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline TeseData scenarioData(const nlohmann::json& data, const PropertyInfo& property = {}) {
  return normalizeScenario(data, property);
}

// Every number in a JSON tree is finite (an engine answer keeps NaN as a float until dumped).
inline void expectAllFinite(const nlohmann::json& j, const std::string& path = "$") {
  // Only floats are checked, because JSON integers cannot be infinite or NaN.
  if (j.is_number_float()) {
    EXPECT_TRUE(std::isfinite(j.get<double>())) << path;
  } else if (j.is_object()) {
    // Paths grow as the tree is walked, so a failure reports a location such as "$.a[0]".
    for (auto it = j.begin(); it != j.end(); ++it)
      expectAllFinite(it.value(), path + "." + it.key());
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      expectAllFinite(j[i], path + "[" + std::to_string(i) + "]");
  }
}

}  // namespace orv::engine::testing
