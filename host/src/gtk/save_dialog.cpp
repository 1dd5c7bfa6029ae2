/*
 * Shows a modal native save dialog built from a SaveDialogRequest and reports the chosen path
 * asynchronously. runSaveDialog puts the dialog and the callback in a heap PendingDialog and gives
 * its ownership to the response signal. onResponse takes that ownership back, reads the file name
 * only on accept, drops the dialog and calls done with the path or nullopt.
 */
#include "orv/host/gtk/save_dialog.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace orv::host::gtk {
namespace {

struct PendingDialog {
  GtkFileChooserNative* dialog;
  std::function<void(std::optional<std::string>)> done;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back ownership of the PendingDialog released in runSaveDialog, so it is freed when this
  // handler returns.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A null file name on accept leaves path empty, so done receives nullopt just as on cancel.
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = filename;
      g_free(filename);
    }
  }
  g_object_unref(dialog);
  pending->done(std::move(path));
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

void runSaveDialog(GtkWindow* parent, const SaveDialogRequest& request,
                   std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Salvar arquivo", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.defaultName.empty())
    gtk_file_chooser_set_current_name(chooser, request.defaultName.c_str());
  for (const auto& filter : request.filters) {
    GtkFileFilter* fileFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(fileFilter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(fileFilter, ("*." + extension).c_str());
      // Each extension is added in both spellings, e.g. "json" adds *.json and *.JSON; upper
      // changes the letters one byte at a time through std::toupper.
      gtk_file_filter_add_pattern(fileFilter, ("*." + upper(extension)).c_str());
    }
    gtk_file_chooser_add_filter(chooser, fileFilter);  // takes the floating reference
  }
  auto pending = std::make_unique<PendingDialog>(PendingDialog{dialog, std::move(done)});
  // From here the signal handler owns the PendingDialog; release keeps the unique_ptr from freeing
  // it when this function returns.
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace orv::host::gtk
