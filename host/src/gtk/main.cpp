/*
 * Program entry point; hands the arguments unchanged to hostStartup and returns its exit code.
 */
#include "orv/host/gtk/host_startup.h"

int main(int argc, char** argv) {
  return orv::host::gtk::hostStartup(argc, argv);
}
