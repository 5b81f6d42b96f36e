#pragma once

#include "cli/option_parser.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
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

// A subcommand declared by its texts and its options: the one list of
// options parses its arguments (ParseCommandArgs) and writes the "Options:"
// part of its help, and it reads "--name=value" itself. Its help is the
// usage line and the summary, then the details when there are any, then the
// options.
class TDeclaredCommand : public TCommand {
 public:
  TDeclaredCommand(const char* name, const char* synopsis, const char* summary, std::vector<TOption> options,
                   QString details = {})
      : name_(name), synopsis_(synopsis), summary_(summary), options_(std::move(options)), details_(std::move(details)) {}
  const char* Name() const override { return name_; }
  const char* Synopsis() const override { return synopsis_; }
  const char* Summary() const override { return summary_; }
  bool ParsesEqualsForm() const override { return true; }
  QString Help() const override;
  const std::vector<TOption>& Options() const { return options_; }

 private:
  const char* name_;
  const char* synopsis_;
  const char* summary_;
  std::vector<TOption> options_;
  QString details_;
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
