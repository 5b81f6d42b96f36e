#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/context_menu_entry.h"
#include "cli/option_parser.h"
#include "shell/file_type_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace jz::cli {
namespace {

// The window program that the entry starts: given with --program, else the
// `jacketizer` installed beside this program or, in a build tree, the one in
// ../app.
QString FindWindowProgram(const QString& given) {
  if (!given.isEmpty()) return QFileInfo(given).absoluteFilePath();
  // The program runs without an application object: its folder is that of
  // the executable the kernel started, as Qt finds it on Linux.
  const QString self = QCoreApplication::instance() != nullptr
                           ? QCoreApplication::applicationFilePath()
                           : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QDir here(QFileInfo(self).absolutePath());
  for (const QString& candidate :
       {here.filePath(QStringLiteral("jacketizer")), here.filePath(QStringLiteral("../app/jacketizer"))}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

// Asks on the terminal; a closed input or anything but yes is a no.
bool ConfirmOnTerminal(const QString& question) {
  const QString answer = AskOnTerminal(question);
  return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

// Adds the folder context-menu entry. It writes into the user's home, so it
// says what it will write and asks first, unless --yes; on an input that is
// no terminal it does not ask and refuses.
class TInstallCommand : public TDeclaredCommand {
 public:
  TInstallCommand()
      : TDeclaredCommand(
            "install", "install [--yes] [--program PATH]",
            "add the folder context-menu entry that opens a folder in the window",
            {{"program", 0, "PATH",
              "the jacketizer program that the entry starts (default: the one beside this program)"},
             {"yes", 'y', {}, "write without asking"}},
            QStringLiteral("Writes two desktop entries into the user's data folder ($XDG_DATA_HOME, else\n"
                           "~/.local/share): applications/jacketize.desktop and\n"
                           "kio/servicemenus/jacketize.desktop. Asks first unless --yes.")) {}

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    if (const std::optional<int> done = ParseCommandArgs(*this, Options(), args, parsed)) return *done;
    if (!parsed.Positionals.isEmpty())
      return UsageError(*this, QStringLiteral("unexpected argument '%1'").arg(parsed.Positionals.first()));
    const QString program = FindWindowProgram(parsed.Value("program"));
    if (program.isEmpty()) {
      Complain("install", QStringLiteral("the jacketizer program was not found; give it with --program PATH"));
      return kExitFailed;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
      Complain("install", QStringLiteral("not an executable program: ") + program);
      return kExitFailed;
    }
    TFileTypeRegistration registration;
    if (!HasUserDataFolder("install", registration)) return kExitFailed;
    const QString verb = FolderVerb();
#ifdef Q_OS_WIN
    const QString targets = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\directory\\shell\\") + verb;
#else
    const QString targets = EntryFiles(registration).join(QStringLiteral("\n  "));
#endif
    if (!parsed.Has("yes")) {
      if (!::isatty(STDIN_FILENO)) {
        Complain("install", QStringLiteral("this writes the folder context-menu entry into your home:\n  %1\n"
                                           "Not asked on an input that is no terminal; give --yes to write it.")
                                .arg(targets));
        return kExitFailed;
      }
      if (!ConfirmOnTerminal(QStringLiteral("This writes the folder context-menu entry, which starts\n  %1\n"
                                            "into your home:\n  %2\nWrite it?")
                                 .arg(program, targets))) {
        Complain("install", QStringLiteral("nothing written"));
        return kExitFailed;
      }
    }
    if (!registration.AddFolderVerb(verb, TFileTypeRegistration::FolderCommandLine(program), FolderVerbCaption())) {
      Complain("install", QStringLiteral("could not write the context-menu entry in ") + registration.DataHome());
      return kExitFailed;
    }
#ifndef Q_OS_WIN
    for (const QString& file : EntryFiles(registration)) WriteOutLine(file);
#endif
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeInstallCommand() { return std::make_unique<TInstallCommand>(); }

}  // namespace jz::cli
