/*
 * Starts the GTK host. It builds the AppContext through buildOnLargeStack and turns its failure
 * outcomes into exit codes 1 and 101. It then opens the display, names the program and makes
 * SIGTERM and SIGINT end the main loop. HostApp lives only inside the inner block, so it is
 * destroyed once gtk_main returns and before the exit trace.
 */
#include "orv/host/gtk/host_startup.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include "orv/host/app_context.h"
#include "orv/host/gtk/host_app.h"
#include "orv/host/trace.h"

namespace orv::host::gtk {
namespace {

gboolean quitOnSignal(gpointer) {
  trace("signal: quitting");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int hostStartup(int argc, char** argv) {
  trace("start");
  std::optional<AppContext> context;
  switch (buildOnLargeStack(context)) {
    case BuildOutcome::threadFailed:
      std::fputs("unable to create thread with 8MiB stack\n", stderr);
      return 1;
    case BuildOutcome::panicked:
      std::fputs("the generated application context panicked during creation\n", stderr);
      return 101;
    case BuildOutcome::built:
      break;
  }

  // gtk_init_check returns false instead of aborting when no display can be opened, so the host
  // can print its own message and exit with 1.
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("error while running application: no display to open the windows on\n", stderr);
    return 1;
  }
  trace("display open");
  g_set_prgname("orv");
  g_set_application_name(context->config.productName.c_str());
  g_unix_signal_add(SIGTERM, quitOnSignal, nullptr);
  g_unix_signal_add(SIGINT, quitOnSignal, nullptr);

  {
    HostApp app(*context);
    app.start();
    gtk_main();
  }
  trace("exit");
  return 0;
}

}  // namespace orv::host::gtk
