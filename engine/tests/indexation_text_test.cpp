/*
 * Checks the three written forms of an indexation spec through the "index-text" call, and the
 * pt-BR two-decimal formatter formatBr2 on its own. Specs are spliced into the request as raw
 * JSON, so "null" stands for a spec that is null. The cases show comma decimals and "—%" for a
 * missing locked or manual rate. A zero spread is dropped from the differences and short forms. In
 * manual mode the short form names the indexer rather than "Fixo".
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orv/engine/dispatch.h"
#include "orv/engine/indexation_text.h"

using json = nlohmann::json;
using orv::engine::call;

// Each spec in its three written forms: full (deck), differences table, short (premises).
TEST(IndexacaoText, ThreeFormsPerMode) {
  struct Case {
    const char* spec;
    const char* full;
    const char* differences;
    const char* shortForm;
  } cases[] = {
      {R"({"indexer": "ipca", "mode": "atualizando"})", "IPCA + 0%", "IPCA", "IPCA"},
      {R"({"indexer": "ipca", "mode": "atualizando", "spread": 0})", "IPCA + 0%", "IPCA", "IPCA"},
      {R"({"indexer": "cdi", "mode": "atualizando", "spread": 1.5})", "CDI + 1,50%", "CDI + 1,50%",
       "CDI + 1,50%"},
      {R"({"indexer": "igpm", "mode": "travado", "locked_rate": 4.125, "spread": 6})",
       "IGP-M 4,13% + 6,00%", "IGP-M travado 4,13% + 6,00%", "IGP-M + 6,00%"},
      {R"({"indexer": "incc", "mode": "travado"})", "INCC —%", "INCC travado —%", "INCC"},
      {R"({"indexer": "ipca", "mode": "manual", "manual_rate": 12, "spread": 0.5})",
       "Fixo 12,00% + 0,50%", "Fixo 12,00% + 0,50%", "IPCA + 0,50%"},
      {R"({"indexer": "ipca", "mode": "manual", "spread": 2})", "Fixo —% + 2,00%",
       "Fixo —% + 2,00%", "IPCA + 2,00%"},
      {R"({"indexer": "ipca-15", "mode": "atualizando", "spread": -1.005})", "IPCA-15 + -1,01%",
       "IPCA-15 + -1,01%", "IPCA-15 + -1,01%"},
      {"null", "—", "—", "—"},
  };
  for (const auto& c : cases) {
    // Concatenation yields {"spec": <spec>}, so each spec must itself be valid JSON text.
    const auto r = call("index-text", std::string(R"({"spec": )") + c.spec + "}");
    ASSERT_TRUE(r.ok) << r.json;
    const auto a = json::parse(r.json);
    EXPECT_EQ(a.at("full"), c.full) << c.spec;
    EXPECT_EQ(a.at("differences"), c.differences) << c.spec;
    EXPECT_EQ(a.at("short"), c.shortForm) << c.spec;
  }
}

// The interface's pt-BR format (Intl): grouped thousands; halves away from zero on the
// shortest text of the double, so 2.675 gives 2,68 although the double is below the half.
TEST(IndexacaoText, NumbersInPortuguese) {
  // 4.125 is exact in binary, yet 0.125 still rounds to 0,13, and -0.125 to -0,13, away from zero.
  // -0.001 keeps its minus sign as "-0,00". 999.995 carries into a new thousands group.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.125, "0,13"}, {-0.125, "-0,13"}, {1.005, "1,01"},
               {2.675, "2,68"}, {9.995, "10,00"},  {999.995, "1.000,00"},
               {0.0, "0,00"},   {-0.001, "-0,00"}, {1234567.891, "1.234.567,89"},
               {0.005, "0,01"}, {1e-7, "0,00"},    {12.0, "12,00"}};
  for (const auto& c : cases) EXPECT_EQ(orv::engine::formatBr2(c.value), c.text) << c.value;
}
