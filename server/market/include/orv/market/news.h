#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv/market/settings.h"

namespace orv::market {

inline constexpr const char* kEditorias[] = {"credito", "fiis",         "logistica", "lajes",
                                             "varejo",  "incorporacao", "macro",     "mercados"};

struct NewsItem {
  std::string id;
  std::string title;
  std::string url;
  std::string editoria;
  std::optional<std::string> image;
  std::optional<std::string> summary;
  std::string source;
  std::optional<std::int64_t> publishedAt;  // epoch seconds
};

// True for an absolute http or https URL; anything else (javascript:, data:, relative) is
// never handed to the interface.
bool isWebUrl(std::string_view url);

// Plain text of an HTML fragment: tags, scripts and styles dropped, entities decoded,
// white space collapsed. `firstImage` receives the first <img src> when asked.
std::string htmlToText(std::string_view html, std::string* firstImage = nullptr);

// The first rule with a word found (whole words, case-insensitive) in title or summary.
std::string classify(std::string_view title, std::string_view summary,
                     const std::vector<EditoriaRule>& rules, const std::string& fallback);

// RSS 2.0, RSS 1.0 or Atom; nullopt when the text is not such a feed.
std::optional<std::vector<NewsItem>> parseFeed(std::string_view xml, const FeedDef& feed,
                                               const std::vector<EditoriaRule>& rules);

// Newest first (undated items after the dated ones, in feed order), one item per URL.
std::vector<NewsItem> mergeNews(std::vector<NewsItem> items, std::size_t maxItems);

nlohmann::json toJson(const NewsItem& item);
std::optional<NewsItem> newsItemFromJson(const nlohmann::json& j);

}  // namespace orv::market
