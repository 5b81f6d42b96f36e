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

const std::vector<TOption>& Options() {
  static const std::vector<TOption> options = [] {
    std::vector<TOption> list{
        {"only", 0, "NAME", "only the listed files of these names (file names or full paths)", {}, true},
        {"dry-run", 'n', {}, "say which files would lose which pictures; write nothing"},
        {"json", 0, {}, "print the outcome as JSON on stdout"},
        AllFilesOption()};
    for (TOption& option : FolderRunOptions()) list.push_back(std::move(option));
    return list;
  }();
  return options;
}

class TStripCommand : public TCommand {
 public:
  const char* Name() const override { return "strip"; }
  const char* Synopsis() const override {
    return "strip [-r] [-j N] [-q|-v] [-n] [--only NAME...] [--all] [--json] FOLDER...";
  }
  const char* Summary() const override { return "remove every picture from the MP3 files of folders"; }
  bool ParsesEqualsForm() const override { return true; }
  QString Help() const override {
    return TCommand::Help() +
           QStringLiteral(
               "\nEvery picture frame goes, of every type. Files without an ID3v2 tag are left\n"
               "as they are. Exit status 0 when every file was done, 1 when a file or folder\n"
               "failed, 2 for a usage error.\n\n") +
           OptionsHelp(Options());
  }

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    QString error;
    if (!ParseOptions(Options(), args, parsed, error)) return UsageError(*this, error);
    if (parsed.Help) return PrintHelp(*this);
    if (parsed.Positionals.isEmpty()) return UsageError(*this, QStringLiteral("no FOLDER given"));
    TFolderRunOptions run;
    if (!ReadFolderRunOptions(parsed, run, error)) return UsageError(*this, error);
    const bool json = parsed.Has("json");
    const bool dryRun = parsed.Has("dry-run");
    const bool allFiles = parsed.Has("all");
    TOnlyNames only(parsed.Names, IsSeveralFolders(parsed.Positionals, run.Recursive));

    const auto work = [&](const QString& folder) -> int {
      // Interrupted writes are finished or undone before anything else is
      // written (a dry run writes nothing, so it leaves them to a real run).
      if (!dryRun) {
        for (const QString& line : DescribeRecovery(RecoverInterruptedJobs(folder))) Complain("strip", line);
      }
      TFolderState state;
      LoadAlbumFolder("strip", folder, allFiles, "handled", state);
      TRecordChoice choice;
      QString onlyError;
      if (!only.Choose(state.AudioFiles(), choice, onlyError)) {
        Complain("strip", onlyError);
        return kExitUsage;
      }
      if (dryRun) return DryRunStrip(state, choice, json);
      return ReportJob(state.CurrentFolder(), state.AudioFiles(), RemovePicturesJob(state.AudioFiles(), choice), json);
    };
    int status = RunOverFolders("strip", parsed.Positionals, run, json, !dryRun, work);
    if (!only.ReportUnmatched("strip")) status = qMax(status, int(kExitFailed));
    return status;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeStripCommand() { return std::make_unique<TStripCommand>(); }

}  // namespace jz::cli
