/*
 * Checks the streaming JsonWriter against nlohmann's serialiser for numbers, integers, structure,
 * prepared keys and ASCII string output. A writer is built with an initial capacity, then filled
 * by begin/end, key and value calls in document order. It is finally consumed by moving it into
 * take(), which returns the text. Results are compared either with json(x).dump() text or by
 * parsing the output back and comparing values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "orv/engine/json_io.h"

using orv::engine::json;
using orv::engine::JsonWriter;

namespace {

// Takes a plain function pointer, so only capture-free lambdas can be passed. take() is called on
// an rvalue and consumes the writer.
std::string written(void (*fill)(JsonWriter&)) {
  JsonWriter w(4);  // tiny on purpose: every case also grows the buffer
  fill(w);
  return std::move(w).take();
}

}  // namespace

// The streaming writer must produce the text nlohmann writes for the same values: amounts
// go out on a fast path for whole cents, everything else through the general routine.
TEST(JsonWriter, NumbersMatchTheGeneralSerialiser) {
  // Covers whole-cent amounts, values near a half, large magnitudes up to 1e22, a subnormal, and
  // fractions that are not whole cents. These exercise both the fast path and the general routine.
  const double cases[] = {0.0,
                          1.0,
                          -1.0,
                          0.5,
                          0.1,
                          1.005,
                          2.675,
                          -0.125,
                          -0.12,
                          19.99,
                          -19.9,
                          123456789.12,
                          9999999999999.99,
                          1e13,
                          -1e13 - 0.5,
                          1e-7,
                          3.14159265358979,
                          1.0 / 3.0,
                          -2.5e300,
                          5e-324,
                          4503599627370495.5,
                          1e22,
                          100.0,
                          -100.01,
                          0.07};
  for (const double x : cases) {
    JsonWriter w(1);
    w.number(x);
    const std::string out = std::move(w).take();
    EXPECT_EQ(out, json(x).dump()) << x;
    // Parsing the text must return the identical double, so no digits are lost on either path.
    EXPECT_EQ(json::parse(out).get<double>(), x) << out;
  }
  // These are checked against fixed texts rather than dump(). Negative zero is written as "0.0",
  // and NaN and both infinities as null.
  struct Special {
    double x;
    const char* text;
  } specials[] = {{-0.0, "0.0"},
                  {std::numeric_limits<double>::quiet_NaN(), "null"},
                  {std::numeric_limits<double>::infinity(), "null"},
                  {-std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& s : specials) {
    JsonWriter w(1);
    w.number(s.x);
    EXPECT_EQ(std::move(w).take(), s.text) << s.x;
  }
  // Includes both long long limits. The minimum has no positive counterpart, which makes it the
  // usual overflow edge when printing.
  const long long integers[] = {0,
                                7,
                                -7,
                                10,
                                99,
                                100,
                                -1234567890123LL,
                                std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
  for (const long long n : integers) {
    JsonWriter w(1);
    w.integer(n);
    EXPECT_EQ(std::move(w).take(), std::to_string(n));
  }
}

TEST(JsonWriter, StructureEscapesAndPreparedKeys) {
  const std::string out = written([](JsonWriter& w) {
    w.beginObject();
    w.key("nome");
    w.string("Galpão \"A\"\\\n\t\x01");
    w.key("rows");
    w.beginArray();
    // keyText escapes and quotes a key once. preparedKey then reuses that text in every row
    // without escaping it again.
    const std::string soft = JsonWriter::keyText("soft:Novo \"custo\"");
    for (int t = 0; t < 3; ++t) {
      w.beginObject();
      w.key("mes");
      w.integer(t);
      w.preparedKey(soft);
      w.number(-1250.5 * t);
      w.endObject();
    }
    w.endArray();
    w.key("vazio");
    w.beginObject();
    w.endObject();
    w.key("lista");
    w.beginArray();
    w.null();
    w.boolean(true);
    // raw() inserts the text unchanged as one value, and the writer still places the separating
    // commas around it.
    w.raw(R"({"a":[1,2]})");
    w.endArray();
    w.endObject();
  });
  const json expected = {{"nome", "Galpão \"A\"\\\n\t\x01"},
                         {"rows",
                          {{{"mes", 0}, {"soft:Novo \"custo\"", 0.0}},
                           {{"mes", 1}, {"soft:Novo \"custo\"", -1250.5}},
                           {{"mes", 2}, {"soft:Novo \"custo\"", -2501.0}}}},
                         {"vazio", json::object()},
                         {"lista", {nullptr, true, {{"a", {1, 2}}}}}};
  EXPECT_EQ(json::parse(out), expected) << out;
  // Checks the exact bytes: the prepared key with its escaped quotes, a colon, and the number with
  // no space.
  EXPECT_NE(out.find(R"("soft:Novo \"custo\"":-1250.5)"), std::string::npos) << out;
}

// Answers are plain ASCII: other characters go out as \u escapes (surrogate pairs above the
// BMP), and a byte that is not UTF-8 reads as U+FFFD rather than breaking the answer.
TEST(JsonWriter, StringsGoOutAsAscii) {
  // Characters outside the BMP become surrogate pairs. Each invalid byte here, including a
  // truncated sequence at the end, becomes one U+FFFD, as listed.
  struct Case {
    std::string in;
    std::string text;
    std::string parsed;
  } cases[] = {
      {"Liberação", R"("Libera\u00e7\u00e3o")", "Liberação"},
      {"Σ Saídas — 𝄞", R"("\u03a3 Sa\u00eddas \u2014 \ud834\udd1e")", "Σ Saídas — 𝄞"},
      {"a\xff"
       "b",
       R"("a\ufffdb")",
       "a\uFFFD"
       "b"},
      {"fim\xc3", R"("fim\ufffd")", "fim\uFFFD"},
      {"\xc0\xaf", R"("\ufffd\ufffd")", "\uFFFD\uFFFD"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    JsonWriter w(1);
    w.string(c.in);
    const std::string out = std::move(w).take();
    EXPECT_EQ(out, c.text);
    // Parsing must give back the original text, with U+FFFD in place of the invalid bytes.
    EXPECT_EQ(json::parse(out).get<std::string>(), c.parsed) << out;
  }
}
