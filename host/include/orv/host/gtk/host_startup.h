#pragma once

namespace orv::host::gtk {

// The whole program: build the context on its own thread, then run the windows.
int hostStartup(int argc, char** argv);

}  // namespace orv::host::gtk
