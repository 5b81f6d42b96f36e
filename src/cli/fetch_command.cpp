/*
 * Finds an album's cover online for one folder and either saves it or lists what the sources
 * offer. The arguments and the target are checked first; then the folder's audio files are read to
 * guess artist and album, and the online search runs with that guess. The search calls back into
 * handlers set up here for its messages, the consent to download and the file name. Messages go to
 * stderr, so that stdout carries only the saved path or the list.
 */
#include "base/file_names.h"
#include "base/regular_file.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error_texts.h"
#include "cli/folder_runner.h"
#include "cli/json_writer.h"
#include "folder/folder_state.h"
#include "folder/online_search.h"
#include "online/cover_downloader.h"
#include "online/cover_lookup.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace jz::cli {
namespace {

// Asks on the terminal; a closed or non-interactive standard input is a no.
bool AskYesNo(const QString& question) {
  // Checked before the question is printed, so a script or a pipe is never left waiting for an
  // answer.
  if (!::isatty(STDIN_FILENO)) return false;
  const QString answer = AskOnTerminal(question);
  // Only these exact words, English or German, are a yes; any other answer, an empty one included,
  // is a no.
  return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QLatin1String("j") ||
         answer == QLatin1String("ja");
}

// Whether anything at all is at the path, a dangling symbolic link included.
bool EntryExists(const QString& path) {
  struct stat st {};
  // Any failure of lstat counts as nothing there, not only a missing entry.
  return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

// Both sides must be known: 500x0 gives "-". The dash keeps the third column filled in the
// tab-separated list.
QString SizeText(const TCoverCandidate& c) {
  return c.Width > 0 && c.Height > 0 ? QStringLiteral("%1x%2").arg(c.Width).arg(c.Height) : QStringLiteral("-");
}

// Looks up the cover of the folder's album (last.fm with a key, MusicBrainz
// with the Cover Art Archive, iTunes) and stores it, or lists what the
// sources offer.
class TFetchCommand : public TCommand {
 public:
  const char* Name() const override { return "fetch"; }
  const char* Synopsis() const override {
    return "fetch FOLDER [--source NAME] [--yes] [--output PATH] | fetch FOLDER --list [--json] [--source NAME]"
           "   find the album's cover online and download it into the folder";
  }

  int Run(const QStringList& args) override {
    QString folder;
    QString output;
    QString source;
    bool yes = false;
    bool list = false;
    bool json = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QString& a = args[i];
      if (!optionsEnded && a == QLatin1String("--")) {
        // From here on an argument is a folder name even if it starts with a dash.
        optionsEnded = true;
      } else if (optionsEnded) {
        if (!folder.isEmpty()) return Usage();
        folder = a;
      } else if (a == QLatin1String("--yes") || a == QLatin1String("-y")) {
        yes = true;
      } else if (a == QLatin1String("--list")) {
        list = true;
      } else if (a == QLatin1String("--json")) {
        json = true;
      } else if (a == QLatin1String("--output") && i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "--output --yes" names a file
        // "--yes". As the last argument, --output matches no branch and ends in the usage error.
        output = args[++i];
      } else if (a == QLatin1String("--source") && i + 1 < args.size()) {
        source = args[++i];
      } else if (!a.startsWith(QLatin1Char('-')) && folder.isEmpty()) {
        folder = a;
      } else {
        return Usage();
      }
    }
    // --json only shapes the list, and --list saves nothing, so --output and --yes make no sense
    // with it. An empty folder name is refused here too.
    if (folder.isEmpty() || (json && !list) || (list && (!output.isEmpty() || yes))) return Usage();

    TOnlineSettings settings = LoadOnlineSettings();
    if (!source.isEmpty()) {
      const QStringList chosen = ParseSourceList(source);
      // The comma test refuses a list even where parsing leaves a single entry of it.
      if (chosen.size() != 1 || source.contains(QLatin1Char(','))) {
        WriteErr("jacketizer-cli fetch: unknown source '" + source.toUtf8() + "' (lastfm, musicbrainz, itunes)\n");
        return kExitUsage;
      }
      // Replaces the configured sources for this run only; the settings are a local copy.
      settings.Sources = chosen;
    }
    if (!QFileInfo(folder).isDir()) {
      WriteErr("jacketizer-cli fetch: not a folder: " + DisplayFileName(folder).toUtf8() + '\n');
      return kExitFailed;
    }
    // A target that is not a regular file (a device, a FIFO, a link) is refused before anything is asked.
    if (!output.isEmpty() && !IsFolder(output)) {
      // An --output that is a folder is passed over, since the file name inside it is not known
      // yet; AskFileName checks the final name.
      if (const QString refused = CheckReplaceableTarget(output, true); !refused.isEmpty()) {
        WriteErr("jacketizer-cli fetch: --output " + DisplayFileName(output).toUtf8() + ": " + refused.toUtf8() +
                 "; left as it is\n");
        return kExitFailed;
      }
    }

    TFolderState state;
    // Must come before the guess, which is made from the audio files loaded here.
    state.LoadFolder(folder);
    const TAlbumIdentity identity = GuessAlbumIdentity(state.AudioFiles());

    TOnlineSearchHandlers handlers;
    handlers.ShowStatus = [](const QString& text) {
      if (!text.isEmpty()) WriteErrLine(text);
    };
    handlers.ShowWarning = [](const TCoreError& warning) { WriteErrLine(QStringLiteral("warning: ") + EnglishError(warning)); };
    handlers.ShowInformation = [](const QString& text) { WriteErrLine(text); };

    // Leaves before the two handlers that ask are set: listing neither downloads nor writes.
    if (list) return List(state, identity, handlers, settings, json);

    handlers.ConfirmDownload = [yes](const TCoverCandidate& c) {
      if (yes) return true;
      const bool confirmed = AskYesNo(QStringLiteral("Download the cover from %1 (%2)?")
                                          .arg(TCoverLookup::DisplayName(c.Source), c.Address));
      if (!confirmed) {
        WriteErrLine(QStringLiteral("not downloaded: not confirmed (without a terminal, pass --yes)"));
      }
      return confirmed;
    };
    // The name comes in as the proposal and goes out as the file to write, or empty to refuse. The
    // handler refers to locals of Run, so it must not outlive this call.
    handlers.AskFileName = [&](quint8, QString& name) {
      // Run in /m with --output art, an existing folder, the proposal cover.jpg becomes
      // /m/art/cover.jpg. If art is no folder, the name is /m/art as given, with no extension
      // added.
      if (!output.isEmpty()) {
        // An existing folder receives the proposed name.
        name = IsFolder(output) ? QDir(QFileInfo(output).absoluteFilePath()).filePath(FileNamePart(name))
                                : QFileInfo(output).absoluteFilePath();
      }
      // Applies to the proposed name as well, and --yes does not override it. --yes only skips the
      // question about replacing an existing regular file; without a terminal that question counts
      // as a no and the file stays.
      if (const QString refused = CheckReplaceableTarget(name, true); !refused.isEmpty()) {
        WriteErrLine(QStringLiteral("not written: %1: %2; left as it is").arg(DisplayFileName(name), refused));
        name.clear();
      } else if (EntryExists(name) && !yes &&
                 !AskYesNo(QStringLiteral("Replace the existing file \"%1\"?").arg(DisplayFileName(name)))) {
        WriteErrLine(QStringLiteral("not replaced: ") + DisplayFileName(name));
        name.clear();
      }
    };

    const TOnlineSearchResult result = RunOnlineSearch(identity, state.CurrentFolder(), handlers, settings);
    // A download the user declined also ends with the failure status, so a script can rely on
    // success meaning a saved file.
    if (result.Outcome != TOnlineSearchOutcome::Saved) return kExitFailed;
    WriteOutLine(DisplayFileName(result.SavedFileName));
    return kExitOk;
  }

 private:
  static int List(const TFolderState& state, const TAlbumIdentity& identity, const TOnlineSearchHandlers& handlers,
                  const TOnlineSettings& settings, bool json) {
    const std::vector<TCoverCandidate> found = ListOnlineCandidates(identity, handlers, settings);
    if (json) {
      TJsonWriter w;
      w.BeginObject();
      w.FieldString(u"folder", DisplayFileName(state.CurrentFolder()));
      w.FieldString(u"albumArtist", identity.Artist);
      w.FieldString(u"album", identity.Album);
      w.Key(u"candidates");
      w.BeginArray();
      for (const TCoverCandidate& c : found) {
        w.BeginObject();
        w.FieldString(u"source", c.Source);
        w.FieldString(u"address", c.Address);
        // The same test as in SizeText, so both formats agree on when a size is unknown; JSON then
        // has null for both sides, never a 0.
        if (c.Width > 0 && c.Height > 0) {
          w.FieldInt(u"width", c.Width);
          w.FieldInt(u"height", c.Height);
        } else {
          w.FieldNull(u"width");
          w.FieldNull(u"height");
        }
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
      WriteOutLine(w.Data());
    } else {
      QString out;
      for (const TCoverCandidate& c : found) out += c.Source + u'\t' + c.Address + u'\t' + SizeText(c) + u'\n';
      // Each line already ends with a line break, hence not WriteOutLine, which is used for the
      // JSON document.
      WriteOut(out.toUtf8());
    }
    // Finding nothing is a failure, although the JSON document with its empty array has been
    // printed by then.
    return found.empty() ? kExitFailed : kExitOk;
  }

  int Usage() const {
    WriteErr("usage: jacketizer-cli " + QByteArray(Synopsis()) + '\n');
    return kExitUsage;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeFetchCommand() { return std::make_unique<TFetchCommand>(); }

}  // namespace jz::cli
