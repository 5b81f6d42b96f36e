/*
 * Gives install and uninstall the same verb, file paths and check for a data folder, so that both
 * work on the same entry.
 */
#include "cli/context_menu_entry.h"

#include "cli/cli_output.h"

namespace jz::cli {

QString FolderVerb() { return QString::fromLatin1(kFolderVerb); }

// Writes the complaint itself, so a caller has just to stop on false.
bool HasUserDataFolder(const char* command, const TFileTypeRegistration& registration) {
  if (!registration.DataHome().isEmpty()) return true;
  Complain(command, QStringLiteral("no user data folder (set HOME or XDG_DATA_HOME)"));
  return false;
}

QStringList EntryFiles(const TFileTypeRegistration& registration) {
  return {registration.DesktopEntryPath(FolderVerb()), registration.ServiceMenuPath(FolderVerb())};
}

}  // namespace jz::cli
