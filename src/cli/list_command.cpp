// `list [--json] FOLDER...`: each folder as the window lists it: one row per
// file (Artist, Title, Album, File, Duration) in listing order, the
// album artist and album that the files share, and the cover candidates with
// the preferred one. Human-readable: tab-separated rows under a header line,
// then "albumArtist", "album" and one "cover" line per candidate ("*" marks
// the preferred one). The JSON format is described in docs/cli.md.
// A listed entry that cannot be read (a FIFO, device or folder named
// "x.mp3", a file that vanished or may not be read) keeps its row with the
// fallback values; it is named on stderr with its reason ("failure" in the
// JSON row) and the exit status is 1. Names that are not UTF-8 are shown
// with U+FFFD.

#include "audio/folder_scan.h"
#include "base/file_names.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error_texts.h"
#include "cli/folder_command_support.h"
#include "cli/folder_runner.h"
#include "cli/json_writer.h"
#include "covers/album_identity.h"

namespace jz::cli {
namespace {

class TListCommand : public TDeclaredCommand {
 public:
  TListCommand()
      : TDeclaredCommand(
            "list", "list [-r] [-j N] [-q|-v] [--all] [--json] FOLDER...",
            "list folders as the window does: files, album guess, cover candidates",
            WithFolderRunOptions(
                {{"json", 0, {}, "print JSON (one line per folder with several folders or -r)"}, AllFilesOption()})) {}

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    TFolderRunOptions run;
    if (const std::optional<int> done = ParseFolderCommandArgs(*this, Options(), args, parsed, run)) return *done;
    const bool json = parsed.Has("json");
    const bool several = IsSeveralFolders(parsed.Positionals, run.Recursive);
    // With several folders each text block starts with a "folder" line.
    return RunOverFolders("list", parsed.Positionals, run, json, false, [&](const QString& folder) {
      TFolderState state;
      LoadAlbumFolder("list", folder, parsed.Has("all"), "listed", state);
      const TAlbumIdentity identity = GuessAlbumIdentity(state.AudioFiles());
      if (json) {
        WriteJson(state, identity);
      } else {
        if (several) WriteOutLine(QStringLiteral("folder\t") + LineField(state.CurrentFolder()));
        WriteText(state, identity);
      }
      // A listed entry that could not be read is named with its reason.
      int status = kExitOk;
      for (const auto& record : state.AudioFiles()) {
        if (!record->LoadFailure.IsError()) continue;
        Complain("list", LineField(record->FileName) + QStringLiteral(": ") + EnglishError(record->LoadFailure));
        status = kExitFailed;
      }
      return status;
    });
  }

 private:
  static void WriteJson(const TFolderState& state, const TAlbumIdentity& identity) {
    TJsonWriter w;
    w.BeginObject();
    w.FieldString(u"folder", DisplayFileName(state.CurrentFolder()));
    w.Key(u"rows");
    w.BeginArray();
    for (const auto& record : state.AudioFiles()) {
      w.BeginObject();
      w.FieldString(u"artist", record->Artist);
      w.FieldString(u"title", record->Title);
      w.FieldString(u"album", record->Album);
      w.FieldString(u"fileName", DisplayFileName(record->FileNamePart()));
      w.FieldString(u"path", DisplayFileName(record->FileName));
      w.FieldInt(u"duration", record->Duration);
      w.FieldString(u"durationText", DurationText(record->Duration));
      w.Key(u"failure");
      if (!record->LoadFailure.IsError()) {
        w.Null();
      } else {
        w.String(EnglishError(record->LoadFailure));
      }
      w.EndObject();
    }
    w.EndArray();
    w.FieldString(u"albumArtist", identity.Artist);
    w.FieldString(u"album", identity.Album);
    w.Key(u"covers");
    w.BeginArray();
    for (const QString& candidate : state.Candidates()) w.String(DisplayFileName(FileNamePart(candidate)));
    w.EndArray();
    w.FieldInt(u"preferredCover", state.ChosenCandidate());
    w.EndObject();
    WriteOutLine(w.Data());
  }

  static void WriteText(const TFolderState& state, const TAlbumIdentity& identity) {
    QString out = QStringLiteral("Artist\tTitle\tAlbum\tFile\tDuration\n");
    for (const auto& record : state.AudioFiles()) {
      out += LineField(record->Artist) + u'\t' + LineField(record->Title) + u'\t' + LineField(record->Album) + u'\t' +
             LineField(record->FileNamePart()) + u'\t' + DurationText(record->Duration) + u'\n';
    }
    out += QStringLiteral("albumArtist\t") + LineField(identity.Artist) + u'\n';
    out += QStringLiteral("album\t") + LineField(identity.Album) + u'\n';
    for (qsizetype i = 0; i < state.Candidates().size(); ++i) {
      out += QStringLiteral("cover\t") + (i == state.ChosenCandidate() ? u'*' : u' ') + u'\t' +
             LineField(FileNamePart(state.Candidates()[i])) + u'\n';
    }
    WriteOut(out.toUtf8());
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeListCommand() { return std::make_unique<TListCommand>(); }

}  // namespace jz::cli
