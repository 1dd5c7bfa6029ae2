#pragma once
// JSON conventions of the engine's results: an absent value (std::optional without a value)
// is written as null, and a non-finite double never leaves the engine as a number.
//
// Each result record lists its fields once, in visitFields(record, f); the same list gives both
// an nlohmann::json value (to_json, for tests and small answers) and the streaming writer the
// dispatcher uses for whole scenarios, which builds no tree.
#include <cmath>
#include <concepts>
#include <cstdio>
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

// Appends JSON text; commas and nesting are tracked here so writers only name keys and values.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  void key(std::string_view k) {
    separate();
    quoted(k);
    out_ += ':';
    afterKey_ = true;
  }
  void number(double x) {
    separate();
    if (!std::isfinite(x)) {
      out_ += "null";
      return;
    }
    if (x == 0.0) x = 0.0;  // no "-0.0"
    if (cents(x)) return;
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
    out_.append(buf, end);
  }
  void integer(long long x) {
    separate();
    out_ += std::to_string(x);
  }
  void boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
  }
  void null() {
    separate();
    out_ += "null";
  }
  void string(std::string_view s) {
    separate();
    quoted(s);
  }
  // Already serialised JSON (a value taken from the request).
  void raw(std::string_view text) {
    separate();
    out_ += text;
  }

 private:
  void open(char c) {
    separate();
    out_ += c;
    first_.push_back(true);
  }
  void close(char c) {
    out_ += c;
    first_.pop_back();
  }
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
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
      out_ += '-';
      whole = -whole;
    }
    out_ += std::to_string(whole / 100);
    const int frac = static_cast<int>(whole % 100);
    out_ += '.';
    out_ += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) out_ += static_cast<char>('0' + frac % 10);
    return true;
  }

  void quoted(std::string_view s) {
    out_ += '"';
    bool plain = true;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\' || c < 0x20) {
        plain = false;
        break;
      }
    }
    if (plain) {
      out_ += s;
      out_ += '"';
      return;
    }
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += ch;
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
      } else {
        out_ += ch;
      }
    }
    out_ += '"';
  }

  std::string& out_;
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
