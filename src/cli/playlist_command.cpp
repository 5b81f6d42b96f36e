// `playlist FOLDER OUT`: writes the extended M3U playlist of the folder's
// listed files to OUT: ".m3u" in Windows-1252, ".m3u8" in UTF-8 with byte
// order mark (letter case ignored). Entries are relative to OUT's folder
// when the files lie in it or below. Any other extension is a usage error
// and nothing is written.

#include "cli/command.h"
#include "cli/folder_command_support.h"
#include "folder/playlist_export.h"
#include "playlist/playlist_writer.h"

namespace jz::cli {
namespace {

class TPlaylistCommand : public TCommand {
 public:
  const char* Name() const override { return "playlist"; }
  const char* Synopsis() const override { return "playlist FOLDER OUT"; }

  int Run(const QStringList& args) override {
    TFolderArgs parsed;
    if (!ParseFolderArgs(args, {}, {}, false, parsed) || parsed.positionals.size() != 2) return Usage();
    const QString out = AbsolutePath(parsed.positionals[1]);
    if (PlaylistEncodingFor(out) == TPlaylistEncoding::Unsupported) {
      Complain("playlist", QStringLiteral("the playlist must end in .m3u or .m3u8: ") + parsed.positionals[1]);
      return kExitUsage;
    }
    TFolderState state;
    if (!LoadFolderOrComplain("playlist", parsed.positionals[0], state)) return kExitFailed;
    const TStatus status = ExportPlaylist(state.AudioFiles(), out);
    if (!status) {
      Complain("playlist", status.Error());
      return kExitFailed;
    }
    return kExitOk;
  }

 private:
  int Usage() const {
    std::fprintf(stderr, "usage: jacketizer-cli %s\n", Synopsis());
    return kExitUsage;
  }
};

const TCommandRegistration kRegistration("playlist", [] { return std::make_unique<TPlaylistCommand>(); });

}  // namespace
}  // namespace jz::cli
