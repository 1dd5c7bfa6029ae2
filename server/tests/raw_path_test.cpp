/*
 * Checks splitRawPath case by case: a target either yields its percent-decoded segments, with any
 * query dropped, or nullopt when the whole target is rejected.
 */
#include <gtest/gtest.h>

#include "orv/server/http/raw_path.h"

using orv::server::splitRawPath;

TEST(RawPath, DecodesEachSegmentAfterSplitting) {
  struct Case {
    const char* target;
    std::optional<std::vector<std::string>> segments;
  };
  const Case cases[] = {
      {"/kv/a%2Fb%20c", std::vector<std::string>{"kv", "a/b c"}},
      {"/theses/x?since=1", std::vector<std::string>{"theses", "x"}},
      {"/blobs/p%25/document/n+1", std::vector<std::string>{"blobs", "p%", "document", "n+1"}},
      {"/theses/", std::vector<std::string>{"theses", ""}},
      {"/kv/%C3%A7", std::vector<std::string>{"kv", "ç"}},
      {"/kv/%zz", std::nullopt},
      {"/kv/%4", std::nullopt},
      {"/kv/a%00b", std::nullopt},
      {"/kv/%C3", std::nullopt},        // cut UTF-8 sequence
      {"/kv/%ED%A0%80", std::nullopt},  // surrogate
      {"/kv/%C0%AF", std::nullopt},     // overlong "/"
      {"kv/x", std::nullopt},
  };
  // Splitting comes before decoding, so %2F stays inside its segment as '/' and '+' stays literal;
  // bad or short escapes, a decoded NUL, malformed UTF-8 and a missing leading slash all give
  // nullopt.
  for (const auto& c : cases) EXPECT_EQ(splitRawPath(c.target), c.segments) << c.target;
}
