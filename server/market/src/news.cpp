/*
 * Turns RSS, RDF and Atom documents into cleaned NewsItem records and converts those records to
 * and from JSON. parseFeed parses the XML with libxml2 and gathers raw strings per entry with
 * readRssItem or readAtomEntry. It then cleans titles and summaries with htmlToText and clip,
 * checks links with isWebUrl, derives the id from the link and picks an editoria with classify.
 * mergeNews orders items from several feeds newest first and drops repeated URLs.
 */
#include "orv/market/news.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "orv/market/dates.h"

namespace orv::market {

namespace {

// libxml2 sets up its globals on first use; doing it once up front keeps that off any race.
void initXml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string_view nameOf(const xmlNode* node) {
  return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::string_view nsOf(const xmlNode* node) {
  return node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

std::string attribute(const xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return value ? reinterpret_cast<const char*>(value.get()) : "";
}

// Concatenates all descendant text, so tags nested in an element are dropped, while HTML that the
// feed escaped or wrapped in CDATA comes back as literal markup for htmlToText to parse.
std::string contentOf(const xmlNode* node) {
  std::unique_ptr<xmlChar, XmlFree> value(xmlNodeGetContent(node));
  return value ? reinterpret_cast<const char*>(value.get()) : "";
}

bool isElement(const xmlNode* n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && nameOf(n) == name;
}

std::string trimmed(std::string_view t) {
  const auto b = t.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = t.find_last_not_of(" \t\r\n");
  return std::string(t.substr(b, e - b + 1));
}

// Lowercases ASCII and the two-byte UTF-8 Latin-1 capitals in place and keeps every other byte.
// Example: "É" is C3 89, and 0x89 + 0x20 gives C3 A9, "é".
std::string lower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto& c = out[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // Latin-1 capitals in UTF-8 (À…Þ except ×) are C3 80…C3 9E.
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < out.size()) {
      auto& next = out[i + 1];
      const auto u = static_cast<unsigned char>(next);
      if (u >= 0x80 && u <= 0x9E && u != 0x97) next = static_cast<char>(u + 0x20);
      ++i;
    }
  }
  return out;
}

// Expects already lowercased text. Lowercase ASCII letters, digits and any byte of a multi-byte
// UTF-8 character count as word characters, so accented letters stay inside a word.
bool wordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || u >= 0x80;
}

// Matches word only where neither neighbour is a word character. Example: "cri" is not found in
// "crise" because "s" follows, but it is found in "o cri subiu".
bool containsWord(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool startOk = at == 0 || !wordChar(text[at - 1]);
    const auto end = at + word.size();
    const bool endOk = end == text.size() || !wordChar(text[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

// Drops leading and trailing whitespace and folds each inner run of spaces, tabs and newlines into
// one space. A pending space is flushed only before later text, so a trailing run is never
// written. Example: "  a \n b " becomes "a b".
std::string collapse(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

void collectText(const xmlNode* node, std::string& out, std::string* firstImage) {
  for (const xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) out += reinterpret_cast<const char*>(n->content);
    } else if (n->type == XML_ELEMENT_NODE) {
      const auto name = nameOf(n);
      if (name == "script" || name == "style") continue;
      if (name == "img" && firstImage && firstImage->empty()) *firstImage = attribute(n, "src");
      // Padding block elements with spaces keeps words from adjacent paragraphs apart, and
      // collapse later removes the excess. Example: "<p>a</p><p>b</p>" yields "a b", not "ab".
      if (name == "br" || name == "p" || name == "div" || name == "li") out.push_back(' ');
      collectText(n->children, out, firstImage);
      if (name == "p" || name == "div" || name == "li") out.push_back(' ');
    }
  }
}

// Cuts at a character boundary so the text stays valid UTF-8.
std::string clip(std::string text, std::size_t maxBytes) {
  // The limit counts bytes before the ellipsis, so a clipped result can be up to maxBytes plus the
  // three bytes of "…".
  if (text.size() <= maxBytes) return text;
  // The loop below steps back over UTF-8 continuation bytes (10xxxxxx), so text[cut] is a lead
  // byte and no character is split.
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "…";
}

// Hashes the bytes with a 64-bit xor-then-multiply loop and prints the result as 16 lowercase hex
// digits, most significant first, so the same URL always yields the same id.
std::string hexId(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = digits[hash & 15];
  return out;
}

bool isMediaNs(const xmlNode* n) {
  return nsOf(n).find("search.yahoo.com/mrss") != std::string_view::npos;
}

struct RawItem {
  std::string title, link, summaryHtml, image, date;
};

// The first link, first image and first pubDate or date are kept. A repeated title or description
// overwrites the earlier one.
RawItem readRssItem(const xmlNode* item) {
  RawItem raw;
  std::string encoded;
  for (const xmlNode* n = item->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const auto name = nameOf(n);
    if (isMediaNs(n)) {
      if ((name == "content" || name == "thumbnail") && raw.image.empty()) {
        const auto medium = attribute(n, "medium");
        const auto type = attribute(n, "type");
        // A media element counts as an image when it names no medium, names the medium image, or
        // has an image/ MIME type.
        if (medium.empty() || medium == "image" || type.rfind("image/", 0) == 0)
          raw.image = attribute(n, "url");
      }
      continue;
    }
    if (name == "title")
      raw.title = contentOf(n);
    else if (name == "link" && raw.link.empty())
      raw.link = trimmed(contentOf(n));
    else if (name == "description")
      raw.summaryHtml = contentOf(n);
    else if (name == "encoded")
      encoded = contentOf(n);
    else if ((name == "pubDate" || name == "date") && raw.date.empty())
      raw.date = contentOf(n);
    else if (name == "enclosure" && raw.image.empty() &&
             attribute(n, "type").rfind("image/", 0) == 0)
      raw.image = attribute(n, "url");
  }
  if (raw.summaryHtml.empty()) raw.summaryHtml = encoded;
  // The encoded HTML is parsed here only to find its first img, and the text result is discarded.
  if (raw.image.empty() && !encoded.empty()) htmlToText(encoded, &raw.image);
  return raw;
}

// Gathers the same raw fields for Atom. published is preferred over updated and summary over
// content, and the link href comes from the first link with no rel or with rel alternate.
RawItem readAtomEntry(const xmlNode* entry) {
  RawItem raw;
  std::string content, updated;
  for (const xmlNode* n = entry->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const auto name = nameOf(n);
    if (isMediaNs(n)) {
      if ((name == "content" || name == "thumbnail") && raw.image.empty())
        raw.image = attribute(n, "url");
      continue;
    }
    if (name == "title")
      raw.title = contentOf(n);
    else if (name == "link") {
      const auto rel = attribute(n, "rel");
      if ((rel.empty() || rel == "alternate") && raw.link.empty())
        raw.link = trimmed(attribute(n, "href"));
      else if (rel == "enclosure" && raw.image.empty() &&
               attribute(n, "type").rfind("image/", 0) == 0)
        raw.image = attribute(n, "href");
    } else if (name == "summary")
      raw.summaryHtml = contentOf(n);
    else if (name == "content")
      content = contentOf(n);
    else if (name == "published")
      raw.date = contentOf(n);
    else if (name == "updated")
      updated = contentOf(n);
  }
  if (raw.summaryHtml.empty()) raw.summaryHtml = content;
  if (raw.date.empty()) raw.date = updated;
  if (raw.image.empty() && !content.empty()) htmlToText(content, &raw.image);
  return raw;
}

}  // namespace

bool isWebUrl(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return false;
  const auto rest = url.substr(colon + 3);
  if (rest.empty() || rest[0] == '/') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '<' || c == '>';
  });
}

std::string htmlToText(std::string_view html, std::string* firstImage) {
  if (html.find('<') == std::string_view::npos && html.find('&') == std::string_view::npos)
    return collapse(html);
  initXml();
  // Wrapping the fragment in html and body, together with HTML_PARSE_NOIMPLIED, gives the parser a
  // known root to start from instead of letting it add implied elements.
  const std::string wrapped = "<html><body>" + std::string(html) + "</body></html>";
  Doc doc(htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                         HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                             HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED));
  if (!doc) return {};
  std::string text;
  collectText(xmlDocGetRootElement(doc.get()), text, firstImage);
  return collapse(text);
}

std::string classify(std::string_view title, std::string_view summary,
                     const std::vector<EditoriaRule>& rules, const std::string& fallback) {
  // Both parts are lowercased once and joined with a separator, so a phrase cannot match across
  // the end of the title and the start of the summary.
  const std::string text = lower(title) + " \n " + lower(summary);
  // Rules are tried in order and the first matching word decides, so earlier rules win. Each word
  // is lowercased again on every call.
  for (const auto& rule : rules)
    for (const auto& word : rule.words)
      if (containsWord(text, lower(word))) return rule.editoria;
  return fallback.empty() ? "mercados" : fallback;
}

// Returns nullopt when the XML does not parse or when its root is not rss, RDF or feed. A
// recognized feed whose entries are all rejected returns an empty vector.
std::optional<std::vector<NewsItem>> parseFeed(std::string_view xml, const FeedDef& feed,
                                               const std::vector<EditoriaRule>& rules) {
  initXml();
  // No network and no entity substitution: a feed cannot make us read anything else.
  Doc doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return std::nullopt;
  std::vector<RawItem> raws;
  if (isElement(root, "rss")) {
    for (const xmlNode* c = root->children; c; c = c->next)
      if (isElement(c, "channel"))
        for (const xmlNode* i = c->children; i; i = i->next)
          if (isElement(i, "item")) raws.push_back(readRssItem(i));
  } else if (isElement(root, "RDF")) {
    for (const xmlNode* i = root->children; i; i = i->next)
      if (isElement(i, "item")) raws.push_back(readRssItem(i));
  } else if (isElement(root, "feed")) {
    for (const xmlNode* e = root->children; e; e = e->next)
      if (isElement(e, "entry")) raws.push_back(readAtomEntry(e));
  } else {
    return std::nullopt;
  }
  std::vector<NewsItem> items;
  for (auto& raw : raws) {
    NewsItem item;
    item.url = raw.link;
    // Entries without a usable http(s) link, or whose title is empty after HTML stripping, are
    // skipped, so every returned item has both.
    if (!isWebUrl(item.url)) continue;
    item.title = clip(htmlToText(raw.title), 300);
    if (item.title.empty()) continue;
    std::string inlineImage;
    const std::string summary = clip(htmlToText(raw.summaryHtml, &inlineImage), 400);
    if (!summary.empty()) item.summary = summary;
    // An image named by the feed beats one found inline in the summary, and either one is kept
    // only if it is a web URL.
    const std::string image = raw.image.empty() ? inlineImage : raw.image;
    if (isWebUrl(image)) item.image = image;
    item.id = hexId(item.url);
    item.source = feed.name;
    item.publishedAt = parseTimestamp(raw.date);
    item.editoria = classify(item.title, item.summary.value_or(""), rules, feed.editoria);
    items.push_back(std::move(item));
  }
  return items;
}

// Orders dated items newest first with undated ones after them, keeping input order among ties. It
// keeps only the first item for each URL, so the newest copy wins, and stops at maxItems; a
// maxItems of 0 returns an empty list.
std::vector<NewsItem> mergeNews(std::vector<NewsItem> items, std::size_t maxItems) {
  std::stable_sort(items.begin(), items.end(), [](const NewsItem& a, const NewsItem& b) {
    if (a.publishedAt.has_value() != b.publishedAt.has_value()) return a.publishedAt.has_value();
    return a.publishedAt.value_or(0) > b.publishedAt.value_or(0);
  });
  std::vector<NewsItem> out;
  for (auto& item : items) {
    if (out.size() >= maxItems) break;
    const bool seen =
        std::any_of(out.begin(), out.end(), [&](const NewsItem& o) { return o.url == item.url; });
    if (!seen) out.push_back(std::move(item));
  }
  return out;
}

nlohmann::json toJson(const NewsItem& item) {
  nlohmann::json j = {{"id", item.id},
                      {"title", item.title},
                      {"url", item.url},
                      {"editoria", item.editoria},
                      {"source", item.source}};
  if (item.image) j["image"] = *item.image;
  if (item.summary) j["summary"] = *item.summary;
  if (item.publishedAt) j["published_at"] = isoTimestamp(*item.publishedAt);
  return j;
}

// Rebuilds an item from toJson output. Absent fields take defaults, with editoria falling back to
// mercados. An optional field present with a non-string type makes get throw nlohmann's type
// error.
std::optional<NewsItem> newsItemFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  NewsItem item;
  item.id = j.value("id", "");
  item.title = j.value("title", "");
  item.url = j.value("url", "");
  item.editoria = j.value("editoria", "mercados");
  item.source = j.value("source", "");
  if (j.contains("image")) item.image = j["image"].get<std::string>();
  if (j.contains("summary")) item.summary = j["summary"].get<std::string>();
  if (j.contains("published_at"))
    item.publishedAt = parseTimestamp(j["published_at"].get<std::string>());
  if (!isWebUrl(item.url) || item.title.empty()) return std::nullopt;
  return item;
}

}  // namespace orv::market
