#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "orv/host/host_services.h"

namespace orv::host::gtk {

// Native save dialog with overwrite confirmation; done(nullopt) when cancelled.
void runSaveDialog(GtkWindow* parent, const SaveDialogRequest& request,
                   std::function<void(std::optional<std::string>)> done);

}  // namespace orv::host::gtk
