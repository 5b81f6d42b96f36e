#pragma once

#include "cli/option_parser.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jz::cli {

// Exit statuses of jacketizer-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // some file or folder failed
constexpr int kExitUsage = 2;

// One subcommand of jacketizer-cli.
class TCommand {
 public:
  virtual ~TCommand() = default;
  virtual const char* Name() const = 0;
  // One line for the usage text, e.g. "info [--json] FILE...".
  virtual const char* Synopsis() const = 0;
  // One line saying what the command does, for the command list.
  virtual const char* Summary() const { return ""; }
  // The whole help of "CMD --help" and "help CMD"; by default the usage line
  // and the summary.
  virtual QString Help() const;
  // True when Run reads "--name=value" itself; for the other commands the
  // dispatcher splits such an argument (before a "--") into two.
  virtual bool ParsesEqualsForm() const { return false; }
  // args excludes the program and subcommand names.
  virtual int Run(const QStringList& args) = 0;
};

// The usage error of a command: "jacketizer-cli CMD: <error>", the usage
// line and where the help is, on stderr. Returns kExitUsage.
int UsageError(const TCommand& command, const QString& error);
// The command's help on stdout. Returns kExitOk.
int PrintHelp(const TCommand& command);

// Parses the command's arguments by its options (ParseOptions). The exit
// status when the command ends here, a usage error (UsageError) or its help
// (PrintHelp); else std::nullopt.
std::optional<int> ParseCommandArgs(const TCommand& command, const std::vector<TOption>& options,
                                    const QStringList& args, TParsedArgs& parsed);

}  // namespace jz::cli
