/*
 * Creates WebKitSettings for the views with hardware acceleration turned off; the caller receives
 * the new settings object.
 */
#include "orv/host/gtk/view_settings.h"

namespace orv::host::gtk {

WebKitSettings* newViewSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace orv::host::gtk
