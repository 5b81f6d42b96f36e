// `playlist FOLDER OUT`: writes the extended M3U playlist of the folder's
// listed files to OUT: ".m3u" in Windows-1252, ".m3u8" in UTF-8 with byte
// order mark (letter case ignored). Entries are relative to OUT's folder
// when the files lie in it or below. Any other extension is a usage error
// and nothing is written; so is a target that is not a regular file (exit
// 1, the target left as it is). A file that the playlist cannot hold (a
// path with a line break, a name that is not UTF-8 in an .m3u8) is named
// on stderr and left out, and the exit status is 1.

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
    const TResult<TPlaylistReport> written = ExportPlaylist(state.AudioFiles(), out);
    if (!written) {
      Complain("playlist", written.Error());
      return kExitFailed;
    }
    for (const TPlaylistOmission& omission : written.Value().LeftOut) {
      Complain("playlist", DescribeOmission(omission));
    }
    return written.Value().LeftOut.empty() ? kExitOk : kExitFailed;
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
