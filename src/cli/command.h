#pragma once

#include <QStringList>

#include <functional>
#include <memory>

namespace jz::cli {

// Exit statuses of jacketizer-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // some file failed
constexpr int kExitUsage = 2;

// One subcommand of jacketizer-cli.
class TCommand {
 public:
  virtual ~TCommand() = default;
  virtual const char* Name() const = 0;
  // One line for the usage text, e.g. "info [--json] FILE...".
  virtual const char* Synopsis() const = 0;
  // args excludes the program and subcommand names.
  virtual int Run(const QStringList& args) = 0;
};

using TCommandFactory = std::function<std::unique_ptr<TCommand>()>;

// Subcommands register themselves with a static TCommandRegistration.
void RegisterCommand(const char* name, TCommandFactory factory);

struct TCommandRegistration {
  TCommandRegistration(const char* name, TCommandFactory factory) { RegisterCommand(name, std::move(factory)); }
};

}  // namespace jz::cli
