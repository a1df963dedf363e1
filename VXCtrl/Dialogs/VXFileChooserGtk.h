#pragma once
// The file dialogs on GTK's file chooser: a modal GtkFileChooserDialog over the owner,
// opened in the request's folder with its proposed name and filters; the toolkit's own
// messages and events keep running while it is open, the owner windows take no input.

#include <optional>
#include <string>

#include "VXCtrl/Dialogs/VXFileDialog.h"

// The chosen path, or nothing when cancelled or without a GTK display.
std::optional<std::wstring> runGtkFileChooser(const FileDialogRequest& request);
