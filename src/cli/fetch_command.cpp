#include "cli/command.h"
#include "folder/folder_state.h"
#include "folder/online_search.h"
#include "online/cover_downloader.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace jz::cli {
namespace {

void PrintLine(FILE* stream, const QString& text) {
  std::fprintf(stream, "%s\n", text.toUtf8().constData());
  std::fflush(stream);
}

// Asks on the terminal; a closed or non-interactive standard input is a no.
bool ConfirmReplace(const QString& path) {
  if (!::isatty(STDIN_FILENO)) return false;
  std::fprintf(stderr, "Replace the existing file \"%s\"? [y/N] ", path.toUtf8().constData());
  std::fflush(stderr);
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) return false;
  const QString answer = QString::fromUtf8(line).trimmed().toLower();
  return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QLatin1String("j") ||
         answer == QLatin1String("ja");
}

// Looks up the cover of the folder's album on last.fm and stores it.
class TFetchCommand : public TCommand {
 public:
  const char* Name() const override { return "fetch"; }
  const char* Synopsis() const override {
    return "fetch FOLDER [--yes] [--output PATH]   download the album's cover from last.fm into the folder";
  }

  int Run(const QStringList& args) override {
    QString folder;
    QString output;
    bool yes = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QString& a = args[i];
      if (!optionsEnded && a == QLatin1String("--")) {
        optionsEnded = true;
      } else if (optionsEnded) {
        if (!folder.isEmpty()) return Usage();
        folder = a;
      } else if (a == QLatin1String("--yes") || a == QLatin1String("-y")) {
        yes = true;
      } else if (a == QLatin1String("--output") && i + 1 < args.size()) {
        output = args[++i];
      } else if (!a.startsWith(QLatin1Char('-')) && folder.isEmpty()) {
        folder = a;
      } else {
        return Usage();
      }
    }
    if (folder.isEmpty()) return Usage();
    if (!QFileInfo(folder).isDir()) {
      std::fprintf(stderr, "jacketizer-cli fetch: not a folder: %s\n", folder.toUtf8().constData());
      return kExitFailed;
    }

    TFolderState state;
    state.LoadFolder(folder);

    TOnlineSearchHandlers handlers;
    handlers.ShowStatus = [](const QString& text) {
      if (!text.isEmpty()) PrintLine(stderr, text);
    };
    handlers.ShowWarning = [](const QString& text) { PrintLine(stderr, QStringLiteral("warning: ") + text); };
    handlers.ShowInformation = [](const QString& text) { PrintLine(stderr, text); };
    handlers.AskFileName = [&](quint8, QString& name) {
      if (!output.isEmpty()) {
        const QFileInfo chosen(output);
        // An existing folder receives the proposed name.
        name = chosen.isDir() ? QDir(chosen.absoluteFilePath()).filePath(QFileInfo(name).fileName())
                              : chosen.absoluteFilePath();
      }
      if (QFileInfo::exists(name) && !yes && !ConfirmReplace(name)) {
        PrintLine(stderr, QStringLiteral("not replaced: ") + name);
        name.clear();
      }
    };

    const TOnlineSearchResult result = RunOnlineSearch(state.AudioFiles(), state.CurrentFolder(), handlers);
    if (result.Outcome != TOnlineSearchOutcome::Saved) return kExitFailed;
    PrintLine(stdout, result.SavedFileName);
    return kExitOk;
  }

 private:
  int Usage() const {
    std::fprintf(stderr, "usage: jacketizer-cli %s\n", Synopsis());
    return kExitUsage;
  }
};

const TCommandRegistration kRegistration("fetch", [] { return std::make_unique<TFetchCommand>(); });

}  // namespace
}  // namespace jz::cli
