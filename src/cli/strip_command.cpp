// `strip [OPTIONS] FOLDER...`: removes every picture from the ID3v2 tags of
// the listed files of one or more folders (or of the named ones), in listing
// order, as the window's "Exjacketize !" does. Files without an ID3v2 tag are
// left untouched. Each file that could not be changed gets one line
// "<path>: <reason>" on stderr, and the exit status is then 1.

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/dry_run.h"
#include "cli/folder_command_support.h"
#include "cli/folder_runner.h"

namespace jz::cli {
namespace {

class TStripCommand : public TDeclaredCommand {
 public:
  TStripCommand()
      : TDeclaredCommand(
            "strip", "strip [-r] [-j N] [-q|-v] [-n] [--only NAME...] [--all] [--json] FOLDER...",
            "remove every picture from the MP3 files of folders",
            WithFolderRunOptions(
                {{"only", 0, "NAME", "only the listed files of these names (file names or full paths)", {}, true},
                 {"dry-run", 'n', {}, "say which files would lose which pictures; write nothing"},
                 {"json", 0, {}, "print the outcome as JSON on stdout"},
                 AllFilesOption()}),
            QStringLiteral("Every picture frame goes, of every type. Files without an ID3v2 tag are left\n"
                           "as they are. Exit status 0 when every file was done, 1 when a file or folder\n"
                           "failed, 2 for a usage error.")) {}

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    TFolderRunOptions run;
    if (const std::optional<int> done = ParseFolderCommandArgs(*this, Options(), args, parsed, run)) return *done;
    const bool json = parsed.Has("json");
    const bool dryRun = parsed.Has("dry-run");
    const bool allFiles = parsed.Has("all");
    TOnlyNames only(parsed.Names, IsSeveralFolders(parsed.Positionals, run.Recursive));

    return RunWriteCommand("strip", parsed.Positionals, run, json, dryRun, only, [&](const QString& folder) -> int {
      TFolderState state;
      TRecordChoice choice;
      if (!LoadFolderToWrite("strip", folder, allFiles, dryRun, only, state, choice)) return kExitUsage;
      if (dryRun) return DryRunStrip(state, choice, json);
      return ReportJob(state.CurrentFolder(), state.AudioFiles(), RemovePicturesJob(state.AudioFiles(), choice), json);
    });
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeStripCommand() { return std::make_unique<TStripCommand>(); }

}  // namespace jz::cli
