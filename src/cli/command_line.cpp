/*
 * Turns one command line into an exit status: the tool's own options and "help" are answered here,
 * and anything else is looked up as a subcommand and run. A help request among a subcommand's
 * arguments is answered before Run, so nothing of the command is carried out. Usage that was asked
 * for goes to stdout with kExitOk, while usage after a mistake goes to stderr with kExitUsage. The
 * error reporter set up at the end writes through the same output functions, so a capture receives
 * its messages too.
 */
#include "cli/command_line.h"

#include "base/error_report.h"
#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error_texts.h"
#include "cli/json_writer.h"

#include <memory>

namespace jz::cli {
namespace {

QByteArray Usage() {
  QByteArray text =
      "usage: jacketizer-cli COMMAND [OPTIONS] [ARGS]\n"
      "       jacketizer-cli help COMMAND | --help | --version\n"
      "commands:\n";
  for (const std::unique_ptr<TCommand>& command : AllCommands()) {
    const QByteArray summary(command->Summary());
    // The name column is 14 wide with its indent: "  info" has 6 characters and gets 8 blanks. A
    // command without a summary shows its synopsis instead.
    const QByteArray line = summary.isEmpty() ? "  " + QByteArray(command->Synopsis())
                                              : ("  " + QByteArray(command->Name())).leftJustified(14) + summary;
    text += line + '\n';
  }
  text += "Run 'jacketizer-cli help COMMAND' for a command's options.\n";
  return text;
}

bool AsksForHelp(const QStringList& args) {
  for (const QString& arg : args) {
    // What follows "--" is an operand, so a file named "-h" can still be given there.
    if (arg == u"--") return false;
    if (arg == u"-h" || arg == u"--help") return true;
  }
  return false;
}

// "--name=value" as two arguments, up to a "--".
QStringList SplitEqualsForms(const QStringList& args) {
  QStringList out;
  bool ended = false;
  for (const QString& arg : args) {
    if (arg == u"--") ended = true;
    // The first "=" splits, and a later one stays in the value: "--size=300" has it at 6 and gives
    // "--size" and "300", "--a=b=c" gives "--a" and "b=c". "--=x" has it at 2, leaving no name,
    // and stays whole.
    const qsizetype equals = arg.indexOf(u'=');
    if (!ended && arg.startsWith(u"--") && equals > 2) {
      out.append(arg.left(equals));
      out.append(arg.mid(equals + 1));
    } else {
      out.append(arg);
    }
  }
  return out;
}

}  // namespace

int RunCommandLine(const QStringList& commandLine) {
  // Every command line starts with one JSON document per command; a run over
  // several folders switches to JSON Lines. Reset here, as one process (an
  // in-process test) may run several command lines.
  TJsonWriter::SetJsonLines(false);
  QStringList args = commandLine;
  if (args.isEmpty()) {
    WriteErr(Usage());
    return kExitUsage;
  }
  const QString first = args.takeFirst();
  if (first == u"--help" || first == u"-h") {
    WriteOut(Usage());
    return kExitOk;
  }
  if (first == u"--version" || first == u"-V") {
    WriteOut("jacketizer-cli " JZ_VERSION_TEXT "\n");
    return kExitOk;
  }
  if (first == u"help") {
    if (args.isEmpty()) {
      WriteOut(Usage());
      return kExitOk;
    }
    const std::unique_ptr<TCommand> command = FindCommand(args.first());
    if (command == nullptr || args.size() > 1) {
      // The unknown name is reported first, even when there are further arguments.
      WriteErr("jacketizer-cli help: " +
               (command == nullptr ? "unknown command '" + DisplayFileName(args.first()).toUtf8() + "'"
                                   : QByteArray("one command at a time")) +
               '\n' + Usage());
      return kExitUsage;
    }
    return PrintHelp(*command);
  }
  const std::unique_ptr<TCommand> command = FindCommand(first);
  if (command == nullptr) {
    WriteErr("jacketizer-cli: unknown command '" + DisplayFileName(first).toUtf8() + "'\n" + Usage());
    return kExitUsage;
  }
  if (AsksForHelp(args)) return PrintHelp(*command);
  // A command that reads "--name=value" itself gets its arguments untouched, as splitting them
  // would hide which form was typed.
  return command->Run(command->ParsesEqualsForm() ? args : SplitEqualsForms(args));
}

void ReportCoreErrorsOnStderr() {
  // The label is looked up when an error arrives, on the thread that reports it, so the message
  // names that thread's folder, as in "Music/: error: ...".
  SetErrorReporter([](const TCoreError& error) {
    const QString message = EnglishError(error);
    const QString folder = CaptureLabel();
    WriteErr("jacketizer-cli: " + (folder.isEmpty() ? QByteArray() : DisplayFileName(folder).toUtf8() + "/: ") +
             "error: " + message.toUtf8() + '\n');
  });
}

}  // namespace jz::cli
