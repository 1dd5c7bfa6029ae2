/*
 * Opens a top-level window showing one remote page for reading. It shares the host's web context
 * but gets its own content manager and settings, so remote pages see neither the bridge nor the
 * host settings script. New windows are refused and Ctrl with plus, minus or 0 changes the zoom.
 * onDestroy clears both pointers when GTK destroys the window, after which setZoom and the
 * destructor do nothing.
 */
#include "orv/host/gtk/article_window.h"

#include <algorithm>

#include "orv/host/gtk/view_settings.h"

namespace orv::host::gtk {
namespace {

// Each key press multiplies or divides by 1.1 within 0.25..5.0; from 1.0, two presses of plus give
// 1.21.
constexpr double kZoomStep = 1.1;

// Returning null refuses the new window, so a link aimed at one does nothing.
GtkWidget* onCreateFromArticle(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // no pop-ups from remote pages
}

}  // namespace

ArticleWindow::ArticleWindow(WebKitWebContext* webContext, const std::string& url,
                             const std::string& title) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, "orv-article");
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), 1040, 680);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);

  // A content manager of its own: no bridge, no host settings in remote pages.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = newViewSettings();
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                   "user-content-manager", content, "settings", settings, nullptr));
  // The view now holds the settings and content manager, so the local references are dropped.
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view_, "create", G_CALLBACK(onCreateFromArticle), nullptr);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // this is handed to GTK as signal data, so the object must stay at one address while the window
  // exists.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&ArticleWindow::onKey), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&ArticleWindow::onDestroy), this);
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(window_);
}

ArticleWindow::~ArticleWindow() {
  if (window_) gtk_widget_destroy(window_);
}

void ArticleWindow::setZoom(double zoom) {
  if (view_) webkit_web_view_set_zoom_level(view_, zoom);
}

gboolean ArticleWindow::onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* article = static_cast<ArticleWindow*>(self);
  // Without Ctrl, or once the window is gone, the key goes on to the page.
  if (!(event->state & GDK_CONTROL_MASK) || !article->view_) return FALSE;
  const double zoom = webkit_web_view_get_zoom_level(article->view_);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      article->setZoom(std::min(zoom * kZoomStep, 5.0));
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      article->setZoom(std::max(zoom / kZoomStep, 0.25));
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      article->setZoom(1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs both when the user closes the window and from the destructor's own destroy call.
void ArticleWindow::onDestroy(GtkWidget*, gpointer self) {
  auto* article = static_cast<ArticleWindow*>(self);
  article->window_ = nullptr;
  article->view_ = nullptr;
}

}  // namespace orv::host::gtk
