#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace orv::host::gtk {

// The news reader ("orv-article"): a plain decorated window with its own web view, no
// bridge and no host settings.
class ArticleWindow {
 public:
  ArticleWindow(WebKitWebContext* webContext, const std::string& url, const std::string& title);
  ~ArticleWindow();
  ArticleWindow(const ArticleWindow&) = delete;
  ArticleWindow& operator=(const ArticleWindow&) = delete;

  bool alive() const { return window_ != nullptr; }
  void setZoom(double zoom);

 private:
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace orv::host::gtk
