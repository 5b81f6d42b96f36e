/*
 * Creates subcommand objects from one table of factories, which serves both the sorted list and
 * the lookup by name. Each call makes new objects that the caller owns, so no state passes from
 * one lookup to the next.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstring>

namespace jz::cli {
namespace {

using TCommandFactory = std::unique_ptr<TCommand> (*)();

// A new subcommand is added here.
constexpr TCommandFactory kFactories[] = {
    MakeEmbedCommand,    MakeFetchCommand,    MakeInfoCommand,  MakeInstallCommand,   MakeListCommand,
    MakePicturesCommand, MakePlaylistCommand, MakeStripCommand, MakeUninstallCommand,
};

}  // namespace

std::vector<std::unique_ptr<TCommand>> AllCommands() {
  std::vector<std::unique_ptr<TCommand>> commands;
  for (const TCommandFactory factory : kFactories) commands.push_back(factory());
  // The table's order does not matter to the list, as it is sorted by byte value here.
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a->Name(), b->Name()) < 0; });
  return commands;
}

std::unique_ptr<TCommand> FindCommand(const QString& name) {
  for (const TCommandFactory factory : kFactories) {
    std::unique_ptr<TCommand> command = factory();
    // The match is exact and case-sensitive; objects that do not match are destroyed as the loop
    // goes on.
    if (name == QLatin1String(command->Name())) return command;
  }
  return nullptr;
}

}  // namespace jz::cli
