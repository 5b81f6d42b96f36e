/*
 * Implements the command that removes the folder context-menu entry. Run rejects any argument,
 * checks for a user data folder, notes whether the entry exists and then asks the registration to
 * remove the verb. A failed removal still exits with success when there was nothing to remove.
 */
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/context_menu_entry.h"
#include "shell/file_type_registration.h"

#include <QFileInfo>

#include <algorithm>

namespace jz::cli {
namespace {

// Removes the folder context-menu entry, without the window's confirmation.
// Removing an entry that does not exist is no failure.
class TUninstallCommand : public TCommand {
 public:
  const char* Name() const override { return "uninstall"; }
  const char* Synopsis() const override { return "uninstall"; }
  const char* Summary() const override { return "remove the folder context-menu entry"; }

  int Run(const QStringList& args) override {
    if (!args.isEmpty()) return UsageError(*this, QStringLiteral("unexpected argument '%1'").arg(args.first()));
    TFileTypeRegistration registration;
    if (!HasUserDataFolder("uninstall", registration)) return kExitFailed;
#ifdef Q_OS_WIN
    // With this fixed at true, a failed removal is reported as an error here.
    const bool existed = true;
#else
    // Checked before the removal, because afterwards missing files would not show whether there
    // had been an entry.
    const QStringList files = EntryFiles(registration);
    const bool existed =
        std::any_of(files.begin(), files.end(), [](const QString& file) { return QFileInfo::exists(file); });
#endif
    if (registration.RemoveFolderVerb(FolderVerb())) return kExitOk;
    if (!existed) {
      Complain("uninstall", QStringLiteral("no context-menu entry to remove"));
      return kExitOk;
    }
    Complain("uninstall", QStringLiteral("could not remove the context-menu entry"));
    return kExitFailed;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeUninstallCommand() { return std::make_unique<TUninstallCommand>(); }

}  // namespace jz::cli
