#pragma once

// Pieces shared by install and uninstall, which add and remove the folder
// context-menu entry.

#include "shell/file_type_registration.h"

#include <QString>
#include <QStringList>

namespace jz::cli {

// The verb of the entry, kFolderVerb.
QString FolderVerb();

// False after the complaint "no user data folder (set HOME or XDG_DATA_HOME)"
// of the command when the registration has no user data folder to write in.
bool HasUserDataFolder(const char* command, const TFileTypeRegistration& registration);

// The files that hold the entry outside Windows: the desktop entry and the
// service menu.
QStringList EntryFiles(const TFileTypeRegistration& registration);

}  // namespace jz::cli
