// `playlist FOLDER... OUT`: writes the extended M3U playlist of the folders'
// listed files to OUT: ".m3u" in Windows-1252, ".m3u8" in UTF-8 with byte
// order mark (letter case ignored). Entries are relative to OUT's folder
// when the files lie in it or below. Any other extension is a usage error
// and nothing is written; so is a target that is not a regular file (exit
// 1, the target left as it is). A file that the playlist cannot hold (a
// path with a line break, a name that is not UTF-8 in an .m3u8) is named
// on stderr and left out, and the exit status is 1.

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error_texts.h"
#include "cli/folder_command_support.h"
#include "cli/folder_runner.h"
#include "folder/playlist_export.h"
#include "playlist/playlist_writer.h"

#include <map>
#include <mutex>

namespace jz::cli {
namespace {

class TPlaylistCommand : public TDeclaredCommand {
 public:
  TPlaylistCommand()
      : TDeclaredCommand("playlist", "playlist [-r] [-j N] [-q|-v] [--all] FOLDER... OUT",
                         "write an M3U or M3U8 playlist of the files of folders", WithFolderRunOptions({AllFilesOption()}),
                         QStringLiteral("One playlist of every FOLDER's listed files, folder by folder in the order\n"
                                        "given (with -r in name order), each folder's files in listing order.")) {}

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    TFolderRunOptions run;
    if (const std::optional<int> done =
            ParseFolderCommandArgs(*this, Options(), args, parsed, run, 2, QStringLiteral("FOLDER and OUT are needed")))
      return *done;
    const QString given = parsed.Positionals.takeLast();
    const QString out = AbsolutePath(given);
    if (PlaylistEncodingFor(out) == TPlaylistEncoding::Unsupported) {
      Complain("playlist", QStringLiteral("the playlist must end in .m3u or .m3u8: ") + given);
      return kExitUsage;
    }
    // Each folder's records are loaded on the pool and joined in folder order.
    std::mutex lock;
    std::map<QString, TAudioFileList> loaded;
    QStringList folders;
    const int status =
        RunOverFolders("playlist", parsed.Positionals, run, false, false, [&](const QString& folder) {
          TFolderState state;
          LoadAlbumFolder("playlist", folder, parsed.Has("all"), "handled", state);
          TAudioFileList files;
          for (int i = state.AudioFileCount() - 1; i >= 0; --i) {
            files.insert(files.begin(), std::make_unique<TAudioFile>(*state.AudioFiles()[static_cast<std::size_t>(i)]));
          }
          const std::lock_guard<std::mutex> guard(lock);
          loaded[folder] = std::move(files);
          return kExitOk;
        }, &folders);
    if (status != kExitOk) return status;
    TAudioFileList all;
    for (const QString& folder : folders) {
      for (auto& record : loaded[folder]) all.push_back(std::move(record));
    }
    const TCoreResult<TPlaylistReport> written = ExportPlaylist(all, out);
    if (!written) {
      Complain("playlist", EnglishError(written.Error()));
      return kExitFailed;
    }
    for (const TPlaylistOmission& omission : written.Value().LeftOut) {
      Complain("playlist", EnglishError(omission.Reason));
    }
    return written.Value().LeftOut.empty() ? kExitOk : kExitFailed;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakePlaylistCommand() { return std::make_unique<TPlaylistCommand>(); }

}  // namespace jz::cli
