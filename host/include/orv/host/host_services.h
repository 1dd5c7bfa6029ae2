#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct SaveDialogRequest {
  std::string defaultName;
  std::vector<FileFilter> filters;
};

// The side or corner of the main window a resize starts from.
enum class WindowEdge { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

// What the commands need from the windowing side. The GTK layer implements it; tests use
// a fake. Operations that can fail return the error text.
class HostServices {
 public:
  virtual ~HostServices() = default;

  virtual void showMainAndCloseSplash() = 0;

  // done(nullopt) when the user cancels.
  virtual void askSavePath(const SaveDialogRequest& request,
                           std::function<void(std::optional<std::string>)> done) = 0;

  virtual void minimizeMain() = 0;
  virtual void toggleMaximizeMain() = 0;
  virtual void closeMain() = 0;
  virtual bool isMainMaximized() = 0;
  virtual void startMainMove() = 0;
  // Like the move: follows the mouse button last pressed on the page until it is released.
  virtual void startMainResize(WindowEdge edge) = 0;
  virtual std::string systemTheme() = 0;
  virtual std::optional<std::string> setMainIcon(const std::string& pngBytes) = 0;

  // Only called with URLs that passed the scheme filter.
  virtual std::optional<std::string> openExternal(const std::string& url) = 0;

  virtual std::optional<std::string> openArticle(const std::string& url,
                                                 const std::string& title) = 0;
  virtual std::optional<std::string> setArticleZoom(double zoom) = 0;
  virtual void closeArticle() = 0;
};

}  // namespace orv::host
