// A real mouse click through the XTest extension: pages only open windows on a user gesture.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

bool clickScreen(const std::string& display, int x, int y) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  XTestFakeMotionEvent(connection, -1, x, y, 0);
  XTestFakeButtonEvent(connection, 1, True, 0);
  XTestFakeButtonEvent(connection, 1, False, 50);
  XSync(connection, False);
  XCloseDisplay(connection);
  return true;
}
