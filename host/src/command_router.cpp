/*
 * Turns messages from the page, shaped as {"cmd": name, "args": object}, into calls on
 * HostServices and answers each through a done callback carrying a Reply. Arguments are checked
 * before any service runs: a wrong type, a byte outside 0..255 or an unknown edge name gives an
 * "argumento inválido" failure that names the field. Writing files is tied to GrantedPaths: a path
 * becomes writable only after the user picks it in the dialog opened by dialog_save, and each save
 * checks it. Most commands answer at once; dialog_save hands done on to the dialog's callback.
 */
#include "orv/host/command_router.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "orv/host/file_writer.h"
#include "orv/host/url_policy.h"

namespace orv::host {
namespace {

using nlohmann::json;

constexpr const char* kNotGranted =
    "caminho não autorizado: escolha o arquivo pela janela de salvar.";
constexpr const char* kSchemeRefused = "esquema não permitido";

Reply invalidArgument(std::string_view name) {
  return Reply::failure("argumento inválido: " + std::string(name));
}

// Null when the key is absent; callers check the value's type themselves.
const json* field(const json& args, const char* name) {
  const auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

std::optional<std::string> stringArg(const json& args, const char* name) {
  const json* value = field(args, name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A JSON array of integers 0..255, one per byte.
std::optional<std::string> bytesArg(const json& args, const char* name) {
  // Any bad element rejects the whole array rather than skipping it.
  const json* value = field(args, name);
  if (!value || !value->is_array()) return std::nullopt;
  std::string bytes;
  bytes.reserve(value->size());
  for (const auto& element : *value) {
    if (!element.is_number_integer()) return std::nullopt;  // fractions, texts, null
    // Signed and unsigned values are tested separately so a negative value is never read as
    // unsigned: -1 fails the >= 0 test and 300 fails the <= 255 test.
    const bool inRange = element.is_number_unsigned() ? element.get<std::uint64_t>() <= 255
                                                      : element.get<std::int64_t>() >= 0 &&
                                                            element.get<std::int64_t>() <= 255;
    if (!inRange) return std::nullopt;
    const auto byte = element.get<std::uint64_t>();
    // The double cast stores each value 0..255 as that same byte whether or not char is signed on
    // the platform.
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
  }
  return bytes;
}

// An absent "filters" means no filters, while one that is present but malformed fails the request;
// a filter needs a string name and an array of string extensions.
std::optional<std::vector<FileFilter>> filtersArg(const json& args) {
  const json* value = field(args, "filters");
  if (!value) return std::vector<FileFilter>{};
  if (!value->is_array()) return std::nullopt;
  std::vector<FileFilter> filters;
  for (const auto& item : *value) {
    if (!item.is_object()) return std::nullopt;
    auto name = stringArg(item, "name");
    const json* extensions = field(item, "extensions");
    if (!name || !extensions || !extensions->is_array()) return std::nullopt;
    FileFilter filter{std::move(*name), {}};
    for (const auto& extension : *extensions) {
      if (!extension.is_string()) return std::nullopt;
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Only these exact hyphenated names match; any other text, such as "Top" or "topLeft", ends as an
// invalid "edge".
std::optional<WindowEdge> edgeArg(const json& args) {
  static constexpr std::pair<std::string_view, WindowEdge> kEdges[]{
      {"top", WindowEdge::top},
      {"bottom", WindowEdge::bottom},
      {"left", WindowEdge::left},
      {"right", WindowEdge::right},
      {"top-left", WindowEdge::topLeft},
      {"top-right", WindowEdge::topRight},
      {"bottom-left", WindowEdge::bottomLeft},
      {"bottom-right", WindowEdge::bottomRight},
  };
  const auto name = stringArg(args, "edge");
  if (!name) return std::nullopt;
  for (const auto& [text, edge] : kEdges)
    if (text == *name) return edge;
  return std::nullopt;
}

// A service's error text becomes a failure reply; no error becomes a success with no value.
Reply fromError(const std::optional<std::string>& error) {
  return error ? Reply::failure(*error) : Reply::success();
}

}  // namespace

// A reply carries "value" on success and "error" on failure, never both.
json Reply::toJson() const {
  if (ok) return json{{"ok", true}, {"value", value}};
  return json{{"ok", false}, {"error", error}};
}

CommandRouter::CommandRouter(HostServices& services, std::string version)
    : services_(services), version_(std::move(version)) {}

void CommandRouter::handle(const json& message, Done done) {
  // A message that is not an object, or whose cmd is missing or not a string, is answered as an
  // invalid "cmd" before any command runs.
  const json* cmdField = message.is_object() ? field(message, "cmd") : nullptr;
  if (!cmdField || !cmdField->is_string()) return done(invalidArgument("cmd"));
  const std::string cmd = cmdField->get<std::string>();

  // Absent or null args count as an empty object, so commands whose fields are all optional still
  // run; any other type, an array for instance, is refused.
  static const json noArgs = json::object();
  const json* argsField = field(message, "args");
  if (argsField && !argsField->is_object() && !argsField->is_null())
    return done(invalidArgument("args"));
  const json& args = argsField && argsField->is_object() ? *argsField : noArgs;

  if (cmd == "app_ready") {
    services_.showMainAndCloseSplash();
    return done(Reply::success());
  }
  // Both save commands share one path; the flag only picks whether content is read as a string or
  // as an array of bytes.
  if (cmd == "salvar_texto") return done(save(args, false));
  if (cmd == "salvar_bytes") return done(save(args, true));
  if (cmd == "dialog_save") return dialogSave(args, std::move(done));
  if (cmd == "window_minimize") {
    services_.minimizeMain();
    return done(Reply::success());
  }
  if (cmd == "window_toggle_maximize") {
    services_.toggleMaximizeMain();
    return done(Reply::success());
  }
  if (cmd == "window_close") {
    // Reply first: the page goes away with the window.
    done(Reply::success());
    return services_.closeMain();
  }
  // The value is a boolean.
  if (cmd == "window_is_maximized") return done(Reply::success(services_.isMainMaximized()));
  if (cmd == "window_start_drag") {
    services_.startMainMove();
    return done(Reply::success());
  }
  if (cmd == "window_start_resize") {
    const auto edge = edgeArg(args);
    if (!edge) return done(invalidArgument("edge"));
    services_.startMainResize(*edge);
    return done(Reply::success());
  }
  if (cmd == "app_version") return done(Reply::success(version_));
  if (cmd == "system_theme") return done(Reply::success(services_.systemTheme()));
  if (cmd == "window_set_icon") {
    const auto bytes = bytesArg(args, "bytes");
    if (!bytes) return done(invalidArgument("bytes"));
    return done(fromError(services_.setMainIcon(*bytes)));
  }
  if (cmd == "open_url") return done(openUrl(args));
  if (cmd == "article_open") return done(articleOpen(args));
  if (cmd == "article_set_zoom") {
    const json* zoom = field(args, "zoom");
    // Zoom must be a finite number above zero; no upper bound is applied here.
    if (!zoom || !zoom->is_number() || !std::isfinite(zoom->get<double>()) ||
        zoom->get<double>() <= 0)
      return done(invalidArgument("zoom"));
    return done(fromError(services_.setArticleZoom(zoom->get<double>())));
  }
  if (cmd == "article_close") {
    services_.closeArticle();
    return done(Reply::success());
  }
  // Unknown commands fail with their name in the message.
  done(Reply::failure("comando desconhecido: " + cmd));
}

// Argument checks come before the grant check, so a malformed request is answered as invalid even
// for a path that was never granted. The grant is an exact string match, so a different spelling
// of the same file, such as a "./" prefix, is refused.
Reply CommandRouter::save(const json& args, bool bytes) {
  const auto path = stringArg(args, "path");
  if (!path) return invalidArgument("path");
  const auto content = bytes ? bytesArg(args, "content") : stringArg(args, "content");
  if (!content) return invalidArgument("content");
  if (!granted_.isGranted(*path)) return Reply::failure(kNotGranted);
  return fromError(writeWholeFile(*path, *content));
}

void CommandRouter::dialogSave(const json& args, Done done) {
  SaveDialogRequest request;
  if (const json* name = field(args, "defaultName")) {
    if (!name->is_string()) return done(invalidArgument("defaultName"));
    request.defaultName = name->get<std::string>();
  }
  auto filters = filtersArg(args);
  if (!filters) return done(invalidArgument("filters"));
  request.filters = std::move(*filters);
  // The callback captures this, so the router must outlive the dialog. A cancel answers success
  // with a null value, letting the page tell a cancel apart from an error; the grant is recorded
  // before the answer, so a save sent right after finds it.
  services_.askSavePath(request, [this, done = std::move(done)](std::optional<std::string> path) {
    if (!path) return done(Reply::success(nullptr));
    granted_.grant(*path);
    done(Reply::success(*path));
  });
}

// This scheme check is what HostServices::openExternal relies on for its callers.
Reply CommandRouter::openUrl(const json& args) {
  const auto url = stringArg(args, "url");
  if (!url) return invalidArgument("url");
  if (!isExternalUrlAllowed(*url)) return Reply::failure(kSchemeRefused);
  return fromError(services_.openExternal(*url));
}

// Argument types are checked before the scheme, so a non-string title is answered as invalid even
// when the URL would be refused.
Reply CommandRouter::articleOpen(const json& args) {
  const auto url = stringArg(args, "url");
  if (!url) return invalidArgument("url");
  std::string title;
  if (const json* value = field(args, "title")) {
    if (!value->is_string()) return invalidArgument("title");
    title = value->get<std::string>();
  }
  if (!isWebUrl(*url)) return Reply::failure(kSchemeRefused);
  return fromError(services_.openArticle(*url, title));
}

}  // namespace orv::host
