// The X display as a user and a window manager touch it: real pointer events through the
// XTest extension (pages only open windows and start moves on a user gesture), window
// geometry, and the window manager's close request.
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

// Windows come and go while the tree is walked (the splash closing, frames of the window
// manager): a request on a vanished window fails, which must not end the test program.
int ignoreError(Display*, XErrorEvent*) {
  return 0;
}

Connection connect(const std::string& display) {
  XSetErrorHandler(ignoreError);
  return Connection(XOpenDisplay(display.c_str()));
}

// The largest mapped window whose WM_NAME is title, searched depth-first: window managers
// wrap clients in frames, and GTK's hidden leader window and a closing splash (untitled
// windows take the application's name) carry the name too.
void findNamed(Display* display, Window window, const std::string& title, Window& best,
               long& bestArea) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const bool match = title == name;
    XFree(name);
    XWindowAttributes attributes;
    if (match && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable &&
        static_cast<long>(attributes.width) * attributes.height > bestArea) {
      best = window;
      bestArea = static_cast<long>(attributes.width) * attributes.height;
    }
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) findNamed(display, children[i], title, best, bestArea);
  if (children) XFree(children);
}

Window findNamed(Display* display, const std::string& title) {
  Window best = 0;
  long area = 0;
  findNamed(display, DefaultRootWindow(display), title, best, area);
  return best;
}

bool fake(const std::string& name, const std::function<void(Display*)>& events) {
  const Connection display = connect(name);
  if (!display) return false;
  events(display.get());
  XSync(display.get(), False);
  return true;
}

}  // namespace

bool clickScreen(const std::string& display, int x, int y) {
  return fake(display, [&](Display* d) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 50);
  });
}

bool doubleClickScreen(const std::string& display, int x, int y) {
  return fake(display, [&](Display* d) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 30);
    XTestFakeButtonEvent(d, 1, True, 60);
    XTestFakeButtonEvent(d, 1, False, 30);
  });
}

bool pressScreen(const std::string& display, int x, int y) {
  return fake(display, [&](Display* d) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
  });
}

bool dragPointer(const std::string& display, int fromX, int fromY, int toX, int toY) {
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    const int x = fromX + (toX - fromX) * step / kSteps;
    const int y = fromY + (toY - fromY) * step / kSteps;
    if (!fake(display, [&](Display* d) { XTestFakeMotionEvent(d, -1, x, y, 0); })) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

bool releasePointer(const std::string& display) {
  return fake(display, [](Display* d) { XTestFakeButtonEvent(d, 1, False, 0); });
}

std::optional<ScreenBox> windowBox(const std::string& display, const std::string& title) {
  const Connection connection = connect(display);
  if (!connection) return std::nullopt;
  Display* d = connection.get();
  const Window root = DefaultRootWindow(d);
  const Window window = findNamed(d, title);
  XWindowAttributes attributes;
  if (!window || !XGetWindowAttributes(d, window, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child);
  return ScreenBox{x, y, attributes.width, attributes.height};
}

bool askWindowToClose(const std::string& display, const std::string& title) {
  const Connection connection = connect(display);
  if (!connection) return false;
  Display* d = connection.get();
  const Window window = findNamed(d, title);
  if (!window) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
  return true;
}
