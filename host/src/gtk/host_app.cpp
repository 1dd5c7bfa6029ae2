/*
 * GTK side of the host and its HostServices implementation for the command router. It builds a web
 * context with fixed data directories, a splash window and a frameless main window whose page
 * talks to the host through the "orv" script message handler. The main view first renders inside
 * an off-screen stage; app_ready moves it into the main window, shows that window and destroys the
 * splash. Maximise and theme changes reach the page as orv-host events, and window manager closes
 * first ask the page, with a time limit for a hung page.
 */
#include "orv/host/gtk/host_app.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "orv/host/data_dirs.h"
#include "orv/host/gtk/save_dialog.h"
#include "orv/host/gtk/view_settings.h"
#include "orv/host/trace.h"
#include "orv/host/url_policy.h"

namespace orv::host::gtk {
namespace {

using nlohmann::json;

// Interface pages load under this base, which scheme_ serves once registered with the web context.
constexpr const char* kAppBase = "orv://app";

// A close request the page leaves unanswered this long is taken as a hung page: the next
// request closes the window without asking.
constexpr gint64 kUnansweredCloseUs = 3 * G_USEC_PER_SEC;

GdkWindowEdge gdkEdge(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::top:
      return GDK_WINDOW_EDGE_NORTH;
    case WindowEdge::bottom:
      return GDK_WINDOW_EDGE_SOUTH;
    case WindowEdge::left:
      return GDK_WINDOW_EDGE_WEST;
    case WindowEdge::right:
      return GDK_WINDOW_EDGE_EAST;
    case WindowEdge::topLeft:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case WindowEdge::topRight:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case WindowEdge::bottomLeft:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case WindowEdge::bottomRight:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  // Reached only for a value outside the enumeration.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// Keeps the page's pending promise (and the JS context its answer is made in) until the
// command answers, possibly after a dialog.
class PendingReply {
 public:
  // The context and the reply get references of their own so they outlive the signal handler;
  // onMessage shares this object with the callback until it answers.
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(GObjectRef<JSCContext>::retain(context)),
        reply_(webkit_script_message_reply_ref(reply)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }
  // Copying would release the reply twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Reply& reply) {
    // Paths and OS texts need not be valid UTF-8; never let that throw here.
    const std::string text = reply.toJson().dump(-1, ' ', false, json::error_handler_t::replace);
    // The new value is owned here and released after it is handed to the reply.
    auto value = GObjectRef<JSCValue>::adopt(jsc_value_new_from_json(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  GObjectRef<JSCContext> context_;
  WebKitScriptMessageReply* reply_;
};

// Takes ownership of the GError and frees it after copying the message; callers must not free it
// again.
std::optional<std::string> gerrorText(GError* error) {
  if (!error) return std::nullopt;
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Decodes PNG bytes with a loader limited to PNG. On failure it returns an empty reference and
// sets error to "imagem inválida", plus the GLib detail when there is one.
GObjectRef<GdkPixbuf> pixbufFromPng(std::string_view bytes, std::optional<std::string>& error) {
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* gerror = nullptr;
  const bool written =
      loader && gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                        bytes.size(), &gerror);
  // After a failed write the loader is still closed, with that close's error ignored, so the write
  // error is the one reported.
  if (loader && !written) gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !gdk_pixbuf_loader_close(loader.get(), &gerror)) {
    const auto detail = gerrorText(gerror);
    error = "imagem inválida" + (detail ? ": " + *detail : std::string());
    return {};
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) {
    error = "imagem inválida";
    return {};
  }
  // The pixbuf belongs to the loader, so a reference of its own keeps it alive after the loader is
  // released.
  return GObjectRef<GdkPixbuf>::retain(pixbuf);
}

// Case-insensitive suffix test over single bytes: "Adwaita-Dark" ends with "-dark".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// The line is a string literal passed as signal data.
void traceMapped(GtkWidget*, gpointer line) {
  trace(static_cast<const char*>(line));
}

}  // namespace

// The router keeps a reference to this object as its HostServices, and the scheme handler receives
// the content security policy built from the build settings.
HostApp::HostApp(const AppContext& context)
    : context_(context),
      router_(*this, context.config.version),
      scheme_(context, contentSecurityPolicy(context.config)) {}

// The pending close question is cancelled first, so onCloseAnswered sees the cancel and leaves
// this object alone. The theme handlers that carry this are disconnected, and destroying each
// window runs its destroy handler, which clears the matching field.
HostApp::~HostApp() {
  if (closeAnswer_) g_cancellable_cancel(closeAnswer_.get());
  article_.reset();
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_handlers_disconnect_by_data(settings, this);
  if (splash_) gtk_widget_destroy(splash_);
  if (main_) gtk_widget_destroy(main_);
  if (stage_) gtk_widget_destroy(stage_);
}

void HostApp::start() {
  createWebContext();
  applyIcons();
  // The page holds the splash for about three seconds from its own start, so the main
  // page starts loading first; the splash then shares its web process instead of
  // launching a second one.
  createMain();
  createSplash();
  GtkSettings* settings = gtk_settings_get_default();
  // The theme is recorded before the handlers are connected, so a later notify sends an event only
  // on a real change.
  theme_ = systemTheme();
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(&HostApp::onThemeChanged), this);
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(&HostApp::onThemeChanged), this);
}

void HostApp::createWebContext() {
  // Fixed directories so local storage and IndexedDB outlive the process.
  const DataDirs dirs = websiteDataDirs(processEnv);
  auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", dirs.data.c_str(),
                                      "base-cache-directory", dirs.cache.c_str(), nullptr));
  webContext_ = GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_cache_model(webContext_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  // Registered before any view exists, so the first load of an interface page already finds the
  // scheme.
  scheme_.registerWith(webContext_.get());
}

// Sizes missing from the icon table or failing to decode are skipped; GTK keeps its own
// references, so the list and its references are released right after.
void HostApp::applyIcons() {
  GList* list = nullptr;
  for (const char* path : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const auto icon = context_.icons->find(path);
    if (!icon) continue;
    std::optional<std::string> error;
    auto pixbuf = pixbufFromPng(*icon->body, error);
    if (pixbuf) list = g_list_append(list, g_object_ref(pixbuf.get()));
  }
  gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

void HostApp::createSplash() {
  splash_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(splash_);
  gtk_window_set_default_size(window, 480, 320);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  // No bridge and no host settings on the splash: it only animates.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = newViewSettings();
  // With the main view present the splash becomes its related view and shares its web process;
  // without it the splash is built on the web context directly.
  auto* view = mainView_ ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                                        mainView_, "user-content-manager", content,
                                                        "settings", settings, nullptr))
                         : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                        webContext_.get(), "user-content-manager",
                                                        content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_widget_set_size_request(GTK_WIDGET(view), 480, 320);
  const GdkRGBA paper{0xF5 / 255.0, 0xF3 / 255.0, 0xEE / 255.0, 1.0};
  // The view is filled with an opaque paper tone before the splash page draws.
  webkit_web_view_set_background_color(view, &paper);
  gtk_container_add(GTK_CONTAINER(splash_), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, (std::string(kAppBase) + "/splash.html").c_str());

  // The cast only fits the gpointer parameter; the literal is never written.
  g_signal_connect(splash_, "map", G_CALLBACK(traceMapped), const_cast<char*>("splash shown"));
  g_signal_connect(splash_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     // Clearing the field keeps showMainAndCloseSplash and the destructor from
                     // destroying the window a second time.
                     static_cast<HostApp*>(self)->splash_ = nullptr;
                     trace("splash closed");
                   }),
                   this);
  gtk_widget_show_all(splash_);
}

void HostApp::createMain() {
  main_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(main_);
  gtk_window_set_title(window, context_.config.productName.c_str());
  gtk_window_set_default_size(window, 1440, 900);
  GdkGeometry minimum{};
  minimum.min_width = 1100;
  minimum.min_height = 700;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // The interface draws its own title bar and window buttons.
  gtk_window_set_decorated(window, FALSE);
  // Maximised before it is ever shown, so the main window first appears at full size.
  gtk_window_maximize(window);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Runs at document start in the top frame only, so window.__ORV_HOST__ exists before the
  // interface's own scripts run.
  WebKitUserScript* settingsScript = webkit_user_script_new(
      hostSettingsScript(context_.config).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, settingsScript);
  webkit_user_script_unref(settingsScript);
  // Connected before the "orv" handler is registered, so the page's first message already has a
  // handler.
  g_signal_connect(content, "script-message-with-reply-received::orv",
                   G_CALLBACK(&HostApp::onMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "orv", nullptr);

  WebKitSettings* settings = newViewSettings();
  // Page console output goes to stdout only while tracing is on.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, traceEnabled());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  mainView_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_.get(),
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  // A web view in a hidden window gets no animation frames, and the interface waits for
  // two before calling app_ready. Until then the view renders in an off-screen window of
  // the size the maximised main window will have.
  stage_ = gtk_offscreen_window_new();
  GdkRectangle area{0, 0, 1440, 900};
  if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default()))
    gdk_monitor_get_workarea(monitor, &area);
  gtk_window_set_default_size(GTK_WINDOW(stage_), std::max(area.width, 1100),
                              std::max(area.height, 700));
  gtk_container_add(GTK_CONTAINER(stage_), GTK_WIDGET(mainView_));

  g_signal_connect(mainView_, "decide-policy", G_CALLBACK(&HostApp::onDecidePolicy), this);
  g_signal_connect(mainView_, "create", G_CALLBACK(&HostApp::onCreate), this);
  // Press and release are tracked so a move or resize can start from the button the page saw
  // pressed.
  g_signal_connect(mainView_, "button-press-event", G_CALLBACK(&HostApp::onButtonPress), this);
  g_signal_connect(mainView_, "button-release-event", G_CALLBACK(&HostApp::onButtonRelease), this);
#ifdef NDEBUG
  // Only text fields keep WebKit's menu (cut, copy, paste); "Reload" and "Back" would break
  // the interface. Development builds keep it for the inspector.
  g_signal_connect(mainView_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer) -> gboolean {
                     // Returning TRUE cancels the menu, so outside text fields no menu appears.
                     return !webkit_hit_test_result_context_is_editable(hit);
                   }),
                   nullptr);
#endif
  // The window manager's close (Alt+F4, the task bar) asks the page first.
  g_signal_connect(main_, "delete-event", G_CALLBACK(&HostApp::onDeleteEvent), this);
  // Both handlers push an event only when the maximised flag or the size actually changes.
  g_signal_connect(main_, "window-state-event", G_CALLBACK(&HostApp::onWindowState), this);
  g_signal_connect(main_, "configure-event", G_CALLBACK(&HostApp::onConfigure), this);
  g_signal_connect(main_, "map", G_CALLBACK(traceMapped), const_cast<char*>("main shown"));
  // Destroying the main window, with the view it holds, ends the GTK loop when one is running, so
  // closing the main window ends the program.
  g_signal_connect(main_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* app = static_cast<HostApp*>(self);
                     app->main_ = nullptr;
                     app->mainView_ = nullptr;
                     trace("main closed");
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  g_signal_connect(mainView_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) trace("main page committed");
                     if (event == WEBKIT_LOAD_FINISHED) trace("main page loaded");
                   }),
                   nullptr);

  webkit_web_view_load_uri(mainView_, (std::string(kAppBase) + "/index.html").c_str());
  // The view is realised and rendering in the off-screen stage while the main window stays hidden.
  gtk_widget_show_all(stage_);
  trace("main hidden");
}

// Parsing does not throw: text that is not JSON, or a value that cannot become JSON, leaves a
// message that is not an object, and the router answers it as an invalid "cmd". Returning TRUE
// tells WebKit the reply may come later, once the router calls done.
gboolean HostApp::onMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  auto* app = static_cast<HostApp*>(self);
  json message;
  if (gchar* text = jsc_value_to_json(value, 0)) {
    message = json::parse(text, nullptr, false);
    g_free(text);
  }
  // Shared, so the callback stays copyable inside std::function and the reply lives until its last
  // copy goes.
  auto pending = std::make_shared<PendingReply>(jsc_value_get_context(value), reply);
  if (message.is_object()) {
    if (const auto cmd = message.find("cmd"); cmd != message.end() && cmd->is_string())
      trace("command " + cmd->get<std::string>());
  }
  app->router_.handle(message, [pending](Reply result) { pending->answer(result); });
  return TRUE;
}

gboolean HostApp::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  // Other decision types, such as responses, fall through to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request with no URI becomes empty text, which matches no allowed prefix and is refused.
  const std::string url = uri ? uri : "";
  // Only in-view navigations to the interface or to about:, blob: and data: URLs stay; everything
  // else, including every new-window action, is ignored. A clicked https link is then opened by
  // the system, while a file: URL is dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (isAppUrl(url) || url.rfind("about:", 0) == 0 || url.rfind("blob:", 0) == 0 ||
       url.rfind("data:", 0) == 0))
    return FALSE;
  // The main view only ever shows the interface; links leave for the system browser.
  webkit_policy_decision_ignore(decision);
  if (isExternalUrlAllowed(url)) static_cast<HostApp*>(self)->openExternal(url);
  return TRUE;
}

// Returning null creates no window; allowed schemes go to the system instead.
GtkWidget* HostApp::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && isExternalUrlAllowed(uri)) static_cast<HostApp*>(self)->openExternal(uri);
  return nullptr;
}

gboolean HostApp::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* app = static_cast<HostApp*>(self);
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (maximized != app->maximized_) {
    app->maximized_ = maximized;
    app->sendResized();
  }
  return FALSE;
}

gboolean HostApp::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* app = static_cast<HostApp*>(self);
  // Configure events also come with moves; only a change of size sends an event, and that event
  // carries only the maximised flag.
  if (event->width != app->width_ || event->height != app->height_) {
    app->width_ = event->width;
    app->height_ = event->height;
    app->sendResized();
  }
  return FALSE;
}

gboolean HostApp::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Only single presses are recorded; the double- and triple-press events that follow a click
  // leave the earlier press in place.
  if (event->type == GDK_BUTTON_PRESS)
    static_cast<HostApp*>(self)->lastPress_ =
        Press{static_cast<int>(event->button), static_cast<int>(event->x_root),
              static_cast<int>(event->y_root), event->time};
  return FALSE;  // the page still gets the click
}

gboolean HostApp::onButtonRelease(GtkWidget*, GdkEventButton*, gpointer self) {
  // A move or resize asked for after the release would follow the mouse with no button down.
  static_cast<HostApp*>(self)->lastPress_.reset();
  return FALSE;
}

gboolean HostApp::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<HostApp*>(self)->requestClose();
  return TRUE;  // the window goes only through closeMain
}

// Example: a close at 0 s asks the page; a second close at 1 s is ignored; one at 3 s or later
// closes without asking. Once the page answers, the state is cleared and the next close asks
// again.
void HostApp::requestClose() {
  const gint64 now = g_get_monotonic_time();
  if (closeAskedAt_) {
    if (now - *closeAskedAt_ >= kUnansweredCloseUs) {
      trace("close: the page did not answer");
      closeMain();
    }
    return;
  }
  // A page whose web process is not responding cannot answer, so the window closes at once.
  if (!mainView_ || !webkit_web_view_get_is_web_process_responsive(mainView_)) {
    trace("close: the page is not responding");
    closeMain();
    return;
  }
  // The page cancels the event when it takes over (asks about unsaved work, then calls
  // window_close); nobody cancelling it means nothing there cares.
  trace("close requested");
  closeAskedAt_ = now;
  // The cancellable lets the destructor abandon the question before its answer arrives.
  closeAnswer_ = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  static constexpr const char* kAsk =
      "window.dispatchEvent(new CustomEvent(\"orv-host:close-requested\", {cancelable: true}))";
  webkit_web_view_evaluate_javascript(mainView_, kAsk, -1, nullptr, nullptr, closeAnswer_.get(),
                                      &HostApp::onCloseAnswered, this);
}

void HostApp::onCloseAnswered(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A cancelled question returns before touching the host, which may already be gone.
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the host is going away
  }
  auto* app = static_cast<HostApp*>(self);
  app->closeAskedAt_.reset();
  app->closeAnswer_.reset();
  // dispatchEvent gives false only when a listener called preventDefault on the cancelable event;
  // any other result, errors included, closes the window.
  const bool pageTookOver = value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (pageTookOver) {
    trace("close: the page answers");
    return;
  }
  trace("close: nothing to ask");
  app->closeMain();
}

void HostApp::onThemeChanged(GObject*, GParamSpec*, gpointer self) {
  auto* app = static_cast<HostApp*>(self);
  const std::string theme = app->systemTheme();
  // Both notify properties land here, but an event goes out only when light or dark changes;
  // switching between two light themes sends nothing.
  if (theme == app->theme_) return;
  app->theme_ = theme;
  app->sendTheme();
}

void HostApp::dispatchEvent(const char* name, const std::string& detailJson) {
  // Events sent while there is no main view are dropped, and nothing waits for the script's
  // result.
  if (!mainView_) return;
  // Fixed text around a JSON value the host serialised itself.
  const std::string script = std::string("window.dispatchEvent(new CustomEvent(\"") + name +
                             "\", {detail: " + detailJson + "}));";
  webkit_web_view_evaluate_javascript(mainView_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void HostApp::sendResized() {
  dispatchEvent("orv-host:resized", json{{"maximized", maximized_}}.dump());
}

void HostApp::sendTheme() {
  dispatchEvent("orv-host:theme", json{{"theme", theme_}}.dump());
}

void HostApp::moveViewToMain() {
  if (!stage_ || !main_ || !mainView_) return;
  GtkWidget* view = GTK_WIDGET(mainView_);
  // The extra reference keeps the view alive while it is out of both containers, since removing it
  // drops the stage's reference.
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(stage_), view);
  // No GTK drag destination on the window: file drops reach the page as HTML5 events.
  gtk_container_add(GTK_CONTAINER(main_), view);
  g_object_unref(view);
  // The stage is destroyed and cleared, so a later call finds no stage and does nothing.
  gtk_widget_destroy(std::exchange(stage_, nullptr));
}

void HostApp::showMainAndCloseSplash() {
  trace("app_ready");
  // The view moves before the window is shown, so the main window appears with the page already
  // rendered.
  moveViewToMain();
  if (main_) {
    gtk_widget_show(main_);
    gtk_window_present(GTK_WINDOW(main_));
  }
  if (splash_) gtk_widget_destroy(splash_);
}

void HostApp::askSavePath(const SaveDialogRequest& request,
                          std::function<void(std::optional<std::string>)> done) {
  // The dialog is parented to the main window while that window exists.
  runSaveDialog(main_ ? GTK_WINDOW(main_) : nullptr, request, std::move(done));
}

void HostApp::minimizeMain() {
  if (main_) gtk_window_iconify(GTK_WINDOW(main_));
}

void HostApp::toggleMaximizeMain() {
  if (!main_) return;
  if (isMainMaximized())
    gtk_window_unmaximize(GTK_WINDOW(main_));
  else
    gtk_window_maximize(GTK_WINDOW(main_));
}

void HostApp::closeMain() {
  if (!main_) return;
  // Not from inside the view's own signal: destroy on the next loop turn.
  g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* app = static_cast<HostApp*>(self);
        if (app->main_) gtk_widget_destroy(app->main_);
        return G_SOURCE_REMOVE;
      },
      this);
}

bool HostApp::isMainMaximized() {
  return main_ && gtk_window_is_maximized(GTK_WINDOW(main_));
}

void HostApp::startMainMove() {
  // lastPress_ is cleared on release, so a move asked for after the button is up is dropped.
  if (!main_ || !lastPress_) return;
  gtk_window_begin_move_drag(GTK_WINDOW(main_), lastPress_->button, lastPress_->x, lastPress_->y,
                             lastPress_->time);
}

void HostApp::startMainResize(WindowEdge edge) {
  if (!main_ || !lastPress_) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(main_), gdkEdge(edge), lastPress_->button, lastPress_->x,
                               lastPress_->y, lastPress_->time);
}

// Dark when the application prefers dark or the theme name ends in "-dark" or ":dark" in any case:
// "Adwaita:dark" gives dark and "Adwaita" light; without GTK settings the answer is light.
std::string HostApp::systemTheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return "light";
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
               &themeName, nullptr);
  const std::string name = themeName ? themeName : "";
  g_free(themeName);
  const bool dark = preferDark || endsWithNoCase(name, "-dark") || endsWithNoCase(name, ":dark");
  return dark ? "dark" : "light";
}

std::optional<std::string> HostApp::setMainIcon(const std::string& pngBytes) {
  std::optional<std::string> error;
  auto pixbuf = pixbufFromPng(pngBytes, error);
  if (!pixbuf) return error;
  // With no main window the decoded icon goes unused and the call still reports success.
  if (main_) gtk_window_set_icon(GTK_WINDOW(main_), pixbuf.get());
  return std::nullopt;
}

std::optional<std::string> HostApp::openExternal(const std::string& url) {
  // The same filter is applied here too, so every caller is held to it.
  if (!isExternalUrlAllowed(url)) return std::string("esquema não permitido");
  trace("open external " + url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return gerrorText(error);
  return std::nullopt;
}

std::optional<std::string> HostApp::openArticle(const std::string& url, const std::string& title) {
  // The old article window is destroyed before the new one is built; opening never reports an
  // error.
  article_.reset();  // at most one reader
  article_ = std::make_unique<ArticleWindow>(webContext_.get(), url, title);
  return std::nullopt;
}

std::optional<std::string> HostApp::setArticleZoom(double zoom) {
  // Fails with a message when there is no article window or alive() reports false.
  if (!article_ || !article_->alive()) return std::string("janela do artigo não está aberta");
  article_->setZoom(zoom);
  return std::nullopt;
}

void HostApp::closeArticle() {
  article_.reset();
}

}  // namespace orv::host::gtk
