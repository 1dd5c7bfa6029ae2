#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "orv/host/app_context.h"
#include "orv/host/command_router.h"
#include "orv/host/gtk/article_window.h"
#include "orv/host/gtk/gobject_ref.h"
#include "orv/host/gtk/scheme_handler.h"
#include "orv/host/host_services.h"

namespace orv::host::gtk {

// The splash and main windows, the bridge of the main view and the services the
// commands reach.
class HostApp : public HostServices {
 public:
  explicit HostApp(const AppContext& context);
  ~HostApp() override;
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  void start();

  void showMainAndCloseSplash() override;
  void askSavePath(const SaveDialogRequest& request,
                   std::function<void(std::optional<std::string>)> done) override;
  void minimizeMain() override;
  void toggleMaximizeMain() override;
  void closeMain() override;
  bool isMainMaximized() override;
  void startMainMove() override;
  void startMainResize(WindowEdge edge) override;
  std::string systemTheme() override;
  std::optional<std::string> setMainIcon(const std::string& pngBytes) override;
  std::optional<std::string> openExternal(const std::string& url) override;
  std::optional<std::string> openArticle(const std::string& url, const std::string& title) override;
  std::optional<std::string> setArticleZoom(double zoom) override;
  void closeArticle() override;

 private:
  void createWebContext();
  void createSplash();
  void createMain();
  void applyIcons();
  void moveViewToMain();
  void dispatchEvent(const char* name, const std::string& detailJson);
  void sendResized();
  void sendTheme();
  void requestClose();

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static void onCloseAnswered(GObject* view, GAsyncResult* result, gpointer self);
  static void onThemeChanged(GObject*, GParamSpec*, gpointer self);

  // Held by reference, so the AppContext must outlive the HostApp.
  const AppContext& context_;
  CommandRouter router_;
  AppScheme scheme_;
  // The web context is released when HostApp is destroyed.
  GObjectRef<WebKitWebContext> webContext_;
  GtkWidget* splash_ = nullptr;
  GtkWidget* main_ = nullptr;
  GtkWidget* stage_ = nullptr;  // off-screen parent of the main view until app_ready
  WebKitWebView* mainView_ = nullptr;
  // The unique_ptr allows only one article window at a time.
  std::unique_ptr<ArticleWindow> article_;
  bool maximized_ = false;
  int width_ = 0;
  int height_ = 0;
  std::string theme_;
  // A press keeps the button, coordinates and timestamp, which are the inputs a GTK window move or
  // resize drag starts from.
  struct Press {
    int button;
    int x;
    int y;
    guint32 time;
  };
  std::optional<Press> lastPress_;  // while the button is still down
  // A close request the page has not answered yet (monotonic µs), and its cancellation.
  std::optional<gint64> closeAskedAt_;
  GObjectRef<GCancellable> closeAnswer_;
};

}  // namespace orv::host::gtk
