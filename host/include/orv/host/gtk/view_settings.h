#pragma once
#include <webkit2/webkit2.h>

namespace orv::host::gtk {

// Settings every web view of the program starts from (a new reference).
//
// Hardware acceleration is off: without a compositing window manager the accelerated path
// leaves the area under a hidden tooltip unpainted, and on machines without a GPU it runs
// OpenGL in software (llvmpipe), which costs start-up time. WebGL still works (the map).
WebKitSettings* newViewSettings();

}  // namespace orv::host::gtk
