#pragma once
// JSON conventions of the engine's results: an absent value (std::optional without a value)
// is written as null, and a non-finite double never leaves the engine as a number.
//
// Each result record lists its fields once, in visitFields(record, f); the same list gives both
// an nlohmann::json value (to_json, for tests and small answers) and the streaming writer the
// dispatcher uses for whole scenarios, which builds no tree.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Builds JSON text; commas and nesting are tracked here so writers only name keys and values.
// Writes go straight into a buffer grown ahead of them: whole scenarios are hundreds of kB, and
// in the WebAssembly build per-character string appends were most of a call's time.
class JsonWriter {
 public:
  explicit JsonWriter(size_t expectedSize = 4096) { buf_.resize(expectedSize); }

  // The text written so far; the writer is spent afterwards.
  std::string take() && {
    buf_.resize(len_);
    return std::move(buf_);
  }

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  void key(std::string_view k) {
    separate();
    quoted(k);
    put(':');
    afterKey_ = true;
  }
  // A key written many times (a statement column in every month): escape it once with
  // keyText and write it with preparedKey.
  static std::string keyText(std::string_view k) {
    JsonWriter w(k.size() + 8);
    w.key(k);
    return std::move(w).take();
  }
  void preparedKey(std::string_view text) {
    separate();
    append(text);
    afterKey_ = true;
  }
  void number(double x) {
    separate();
    if (!std::isfinite(x)) {
      append("null");
      return;
    }
    if (x == 0.0) {
      append("0.0");  // also for -0; statement months are mostly zeros
      return;
    }
    if (cents(x)) return;
    char* at = room(32);
    len_ += static_cast<size_t>(nlohmann::detail::to_chars(at, at + 32, x) - at);
  }
  void integer(long long x) {
    separate();
    if (x < 0) {
      put('-');
      // Written as unsigned so the most negative value does not overflow.
      digits(0 - static_cast<unsigned long long>(x));
    } else {
      digits(static_cast<unsigned long long>(x));
    }
  }
  void boolean(bool b) {
    separate();
    append(b ? "true" : "false");
  }
  void null() {
    separate();
    append("null");
  }
  void string(std::string_view s) {
    separate();
    quoted(s);
  }
  // Already serialised JSON (a value taken from the request).
  void raw(std::string_view text) {
    separate();
    append(text);
  }

 private:
  // Makes room for n more bytes and returns where they go.
  char* room(size_t n) {
    if (len_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, len_ + n));
    return buf_.data() + len_;
  }
  void put(char c) { *room(1) = c, ++len_; }
  void append(std::string_view s) {
    char* at = room(s.size());
    // Keys and short values: a plain loop beats a memcpy call in the WebAssembly build.
    if (s.size() <= 24) {
      for (const char c : s) *at++ = c;
    } else {
      std::memcpy(at, s.data(), s.size());
    }
    len_ += s.size();
  }
  void digits(unsigned long long v) {
    char* at = room(20);
    char tmp[20];
    char* p = tmp + sizeof tmp;
    while (v >= 100) {
      const auto pair = static_cast<unsigned>(v % 100);
      v /= 100;
      *--p = static_cast<char>('0' + pair % 10);
      *--p = static_cast<char>('0' + pair / 10);
    }
    if (v >= 10) *--p = static_cast<char>('0' + v % 10), v /= 10;
    *--p = static_cast<char>('0' + v);
    for (char* q = p; q != tmp + sizeof tmp; ++q) *at++ = *q;
    len_ += static_cast<size_t>(tmp + sizeof tmp - p);
  }
  void open(char c) {
    separate();
    put(c);
    first_.push_back(true);
  }
  void close(char c) {
    put(c);
    first_.pop_back();
  }
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) put(',');
    first_.back() = false;
  }
  // Most amounts are whole cents: k / 100 with |k| < 10^15 is the double nearest that decimal,
  // so its digits (at most two decimals, trailing zero dropped) are already the shortest text
  // that reads back to it, the same text the general routine would write.
  bool cents(double x) {
    if (!(std::fabs(x) < 1e13)) return false;
    const double scaled = x * 100.0;
    const double k = std::nearbyint(scaled);
    if (k / 100.0 != x) return false;
    auto whole = static_cast<long long>(k);
    if (whole < 0) {
      put('-');
      whole = -whole;
    }
    digits(static_cast<unsigned long long>(whole / 100));
    const int frac = static_cast<int>(whole % 100);
    char* at = room(3);
    at[0] = '.';
    at[1] = static_cast<char>('0' + frac / 10);
    len_ += 2;
    if (frac % 10 != 0) at[2] = static_cast<char>('0' + frac % 10), ++len_;
    return true;
  }

  // Strings go out as ASCII, anything else as \u escapes: JavaScript decodes an all-ASCII
  // answer and parses the resulting one-byte string several times faster (TextDecoder,
  // JSON.parse), and the statement labels would otherwise make every answer two-byte.
  void quoted(std::string_view s) {
    put('"');
    bool plain = true;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
        plain = false;
        break;
      }
    }
    if (plain) {
      append(s);
      put('"');
      return;
    }
    for (size_t i = 0; i < s.size();) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        put('\\');
        put(s[i]);
        ++i;
      } else if (c < 0x20) {
        escape(c);
        ++i;
      } else if (c < 0x80) {
        put(s[i]);
        ++i;
      } else {
        const char32_t cp = decodeUtf8(s, i);
        if (cp >= 0x10000) {
          escape(0xD800 + ((cp - 0x10000) >> 10));
          escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          escape(cp);
        }
      }
    }
    put('"');
  }
  void escape(char32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    char* at = room(6);
    at[0] = '\\';
    at[1] = 'u';
    for (int k = 0; k < 4; ++k) at[2 + k] = kHex[(unit >> (12 - 4 * k)) & 0xF];
    len_ += 6;
  }
  // The code point starting at s[i] (a byte >= 0x80), advancing i past it; a malformed
  // sequence reads as U+FFFD and consumes one byte.
  static char32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (extra == 0 || lead >= 0xF5 || i + static_cast<size_t>(extra) >= s.size()) {
      ++i;
      return 0xFFFD;
    }
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ++i;
        return 0xFFFD;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      ++i;
      return 0xFFFD;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
  }

  std::string buf_;
  size_t len_ = 0;
  std::vector<bool> first_;
  bool afterKey_ = false;
};

template <typename F>
void visitFields(const Indexacao& v, F&& f) {
  f("indexer", v.indexer);
  f("mode", v.mode);
  f("spread", v.spread);
  f("manual_rate", v.manualRate);
  f("locked_rate", v.lockedRate);
}

template <typename T>
concept Visitable = requires(const T& v) {
  visitFields(v, [](const char*, const auto&) {});
};

template <StoredMode E>
void to_json(json& j, E mode) {
  j = modeText(mode);
}

template <Visitable T>
void to_json(json& j, const T& v) {
  j = json::object();
  visitFields(v, [&j](const char* key, const auto& x) { j[key] = x; });
}

inline void write(JsonWriter& w, double x) {
  w.number(x);
}
inline void write(JsonWriter& w, int x) {
  w.integer(x);
}
inline void write(JsonWriter& w, bool x) {
  w.boolean(x);
}
inline void write(JsonWriter& w, const std::string& x) {
  w.string(x);
}
inline void write(JsonWriter& w, const char* x) {
  w.string(x);
}
inline void write(JsonWriter& w, std::nullptr_t) {
  w.null();
}
template <StoredMode E>
void write(JsonWriter& w, E mode) {
  w.string(modeText(mode));
}

template <typename T>
void write(JsonWriter& w, const std::optional<T>& x) {
  if (x) {
    write(w, *x);
  } else {
    w.null();
  }
}

template <typename T>
void write(JsonWriter& w, const std::vector<T>& xs) {
  w.beginArray();
  for (const auto& x : xs) write(w, x);
  w.endArray();
}

template <typename T, typename C>
void write(JsonWriter& w, const std::map<std::string, T, C>& xs) {
  w.beginObject();
  for (const auto& [k, x] : xs) {
    w.key(k);
    write(w, x);
  }
  w.endObject();
}

template <Visitable T>
void write(JsonWriter& w, const T& v) {
  w.beginObject();
  visitFields(v, [&w](const char* key, const auto& x) {
    w.key(key);
    write(w, x);
  });
  w.endObject();
}

}  // namespace orv::engine
