#include "cli/command.h"
#include "shell/file_type_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace jz::cli {
namespace {

// The window program that the entry starts: given with --program, else the
// `jacketizer` installed beside this program or, in a build tree, the one in
// ../app.
QString FindWindowProgram(const QString& given) {
  if (!given.isEmpty()) return QFileInfo(given).absoluteFilePath();
  const QDir here(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {here.filePath(QStringLiteral("jacketizer")),
                                   here.filePath(QStringLiteral("../app/jacketizer"))}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

// Adds the folder context-menu entry, without the window's confirmation.
class TInstallCommand : public TCommand {
 public:
  const char* Name() const override { return "install"; }
  const char* Synopsis() const override { return "install [--program PATH]   add the folder context-menu entry"; }

  int Run(const QStringList& args) override {
    QString given;
    for (qsizetype i = 0; i < args.size(); ++i) {
      if (args[i] == QLatin1String("--program") && i + 1 < args.size()) {
        given = args[++i];
      } else {
        std::fprintf(stderr, "usage: jacketizer-cli %s\n", Synopsis());
        return kExitUsage;
      }
    }
    const QString program = FindWindowProgram(given);
    if (program.isEmpty()) {
      std::fprintf(stderr, "jacketizer-cli: the jacketizer program was not found; give it with --program PATH\n");
      return kExitFailed;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
      std::fprintf(stderr, "jacketizer-cli: not an executable program: %s\n", qPrintable(program));
      return kExitFailed;
    }
    TFileTypeRegistration registration;
    if (registration.DataHome().isEmpty()) {
      std::fprintf(stderr, "jacketizer-cli: no user data folder (set HOME or XDG_DATA_HOME)\n");
      return kExitFailed;
    }
    const QString verb = QString::fromLatin1(kFolderVerb);
    if (!registration.AddFolderVerb(verb, TFileTypeRegistration::FolderCommandLine(program), FolderVerbCaption())) {
      std::fprintf(stderr, "jacketizer-cli: could not write the context-menu entry in %s\n",
                   qPrintable(registration.DataHome()));
      return kExitFailed;
    }
#ifndef Q_OS_WIN
    std::printf("%s\n%s\n", qPrintable(registration.DesktopEntryPath(verb)),
                qPrintable(registration.ServiceMenuPath(verb)));
#endif
    return kExitOk;
  }
};

const TCommandRegistration kRegistration("install", [] { return std::make_unique<TInstallCommand>(); });

}  // namespace
}  // namespace jz::cli
