#pragma once

// The subcommands of jacketizer-cli. They are listed explicitly (commands.cpp)
// rather than registered by static objects: the linker leaves an object file
// of a static library out when nothing refers to it, and with it such a
// registration, so a program or test linking jz_cli would lose commands
// silently. A list needs no special link flags and is read in one place.

#include "cli/command.h"

#include <QString>

#include <memory>
#include <vector>

namespace jz::cli {

std::unique_ptr<TCommand> MakeEmbedCommand();
std::unique_ptr<TCommand> MakeFetchCommand();
std::unique_ptr<TCommand> MakeInfoCommand();
std::unique_ptr<TCommand> MakeInstallCommand();
std::unique_ptr<TCommand> MakeListCommand();
std::unique_ptr<TCommand> MakePicturesCommand();
std::unique_ptr<TCommand> MakePlaylistCommand();
std::unique_ptr<TCommand> MakeStripCommand();
std::unique_ptr<TCommand> MakeUninstallCommand();

// One object of every subcommand, sorted by name.
std::vector<std::unique_ptr<TCommand>> AllCommands();
// The subcommand of that name, or null.
std::unique_ptr<TCommand> FindCommand(const QString& name);

}  // namespace jz::cli
