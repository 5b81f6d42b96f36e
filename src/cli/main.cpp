#include "base/error_report.h"
#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/command.h"

#include <QCoreApplication>
#include <QStringList>

#include <map>
#include <string>

namespace jz::cli {
namespace {

std::map<std::string, TCommandFactory>& Registry() {
  static std::map<std::string, TCommandFactory> registry;
  return registry;
}

QByteArray Usage() {
  QByteArray text =
      "usage: jacketizer-cli COMMAND [OPTIONS] [ARGS]\n"
      "       jacketizer-cli help COMMAND | --help | --version\n"
      "commands:\n";
  for (const auto& [name, factory] : Registry()) {
    const std::unique_ptr<TCommand> command = factory();
    QByteArray line = "  " + QByteArray(name.c_str());
    const QByteArray summary(command->Summary());
    line = summary.isEmpty() ? "  " + QByteArray(command->Synopsis()) : line.leftJustified(14) + summary;
    text += line + '\n';
  }
  text += "Run 'jacketizer-cli help COMMAND' for a command's options.\n";
  return text;
}

std::unique_ptr<TCommand> Find(const QString& name) {
  const auto it = Registry().find(name.toStdString());
  return it == Registry().end() ? nullptr : it->second();
}

// The command line by its bytes, so that file names that are not UTF-8 reach
// the commands intact.
QStringList Arguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(DecodeFileName(argv[i]));
  return args;
}

bool AsksForHelp(const QStringList& args) {
  for (const QString& arg : args) {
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

QString TCommand::Help() const {
  QString text = QStringLiteral("usage: jacketizer-cli ") + QString::fromUtf8(Synopsis()) + u'\n';
  const QString summary = QString::fromUtf8(Summary());
  if (!summary.isEmpty()) text += u'\n' + summary + u'\n';
  return text;
}

int UsageError(const TCommand& command, const QString& error) {
  WriteErr("jacketizer-cli " + QByteArray(command.Name()) + ": " + DisplayFileName(error).toUtf8() +
           "\nusage: jacketizer-cli " + QByteArray(command.Synopsis()) + "\nRun 'jacketizer-cli help " +
           QByteArray(command.Name()) + "' for its options.\n");
  return kExitUsage;
}

int PrintHelp(const TCommand& command) {
  WriteOut(command.Help().toUtf8());
  return kExitOk;
}

void RegisterCommand(const char* name, TCommandFactory factory) { Registry()[name] = std::move(factory); }

}  // namespace jz::cli

int main(int argc, char** argv) {
  using namespace jz;
  using namespace jz::cli;
  // A core application only for Qt's path and text handling; no event loop.
  QCoreApplication app(argc, argv);
  // Errors that the tag library catches go where the current folder's
  // messages go and name that folder.
  jz::SetErrorReporter([](const QString& message) {
    const QString folder = CaptureLabel();
    WriteErr("jacketizer-cli: " + (folder.isEmpty() ? QByteArray() : DisplayFileName(folder).toUtf8() + "/: ") +
             "error: " + message.toUtf8() + '\n');
  });
  QStringList args = Arguments(argc, argv);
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
    const std::unique_ptr<TCommand> command = Find(args.first());
    if (command == nullptr || args.size() > 1) {
      WriteErr("jacketizer-cli help: " +
               (command == nullptr ? "unknown command '" + DisplayFileName(args.first()).toUtf8() + "'"
                                   : QByteArray("one command at a time")) +
               '\n' + Usage());
      return kExitUsage;
    }
    return PrintHelp(*command);
  }
  const std::unique_ptr<TCommand> command = Find(first);
  if (command == nullptr) {
    WriteErr("jacketizer-cli: unknown command '" + DisplayFileName(first).toUtf8() + "'\n" + Usage());
    return kExitUsage;
  }
  if (AsksForHelp(args)) return PrintHelp(*command);
  return command->Run(command->ParsesEqualsForm() ? args : SplitEqualsForms(args));
}
