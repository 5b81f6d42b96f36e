/*
 * Builds the help and usage texts of a subcommand from its virtual texts and turns parsed
 * arguments into a decision to go on or stop. ParseCommandArgs hands over to UsageError or
 * PrintHelp, whose exit status it passes on. Errors go to stderr and help to stdout, so requested
 * help can be piped.
 */
#include "cli/command.h"

#include "base/file_names.h"
#include "cli/cli_output.h"

namespace jz::cli {

QString TCommand::Help() const {
  QString text = QStringLiteral("usage: jacketizer-cli ") + QString::fromUtf8(Synopsis()) + u'\n';
  const QString summary = QString::fromUtf8(Summary());
  if (!summary.isEmpty()) text += u'\n' + summary + u'\n';
  return text;
}

QString TDeclaredCommand::Help() const {
  QString text = TCommand::Help() + u'\n';
  if (!details_.isEmpty()) text += details_ + QStringLiteral("\n\n");
  return text + OptionsHelp(options_);
}

int UsageError(const TCommand& command, const QString& error) {
  // The error goes through DisplayFileName as it may quote an argument whose bytes are not UTF-8.
  WriteErr("jacketizer-cli " + QByteArray(command.Name()) + ": " + DisplayFileName(error).toUtf8() +
           "\nusage: jacketizer-cli " + QByteArray(command.Synopsis()) + "\nRun 'jacketizer-cli help " +
           QByteArray(command.Name()) + "' for its options.\n");
  return kExitUsage;
}

int PrintHelp(const TCommand& command) {
  WriteOut(command.Help().toUtf8());
  return kExitOk;
}

// A command returns the status when there is one; on std::nullopt it carries on with parsed.
std::optional<int> ParseCommandArgs(const TCommand& command, const std::vector<TOption>& options,
                                    const QStringList& args, TParsedArgs& parsed) {
  QString error;
  if (!ParseOptions(options, args, parsed, error)) return UsageError(command, error);
  if (parsed.Help) return PrintHelp(command);
  return std::nullopt;
}

}  // namespace jz::cli
