#pragma once
// Test helpers that act on an X display (XTest and Xlib); built only when XTest is present.
#include <functional>
#include <optional>
#include <string>

struct ScreenBox {
  int x;
  int y;
  int width;
  int height;
};

bool clickScreen(const std::string& display, int x, int y);
bool doubleClickScreen(const std::string& display, int x, int y);
// Presses the left button at (x, y) and keeps it down.
bool pressScreen(const std::string& display, int x, int y);
// Moves the pointer in small steps, as a hand would.
bool dragPointer(const std::string& display, int fromX, int fromY, int toX, int toY);
bool releasePointer(const std::string& display);
// Screen position and size of the top-level window with that title.
std::optional<ScreenBox> windowBox(const std::string& display, const std::string& title);
// What a window manager sends on Alt+F4: WM_DELETE_WINDOW.
bool askWindowToClose(const std::string& display, const std::string& title);
