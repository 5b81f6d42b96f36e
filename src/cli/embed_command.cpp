// `embed [OPTIONS] FOLDER...`: the window's "Jacketize !" for one or more
// folders. Each folder's cover is the given picture file or else the
// folder's preferred candidate; the size defaults to 300. The cover is read
// once per folder before any of its files is touched, and decoded and
// prepared only for the first file that does not hold it already (covers
// prepared by earlier runs are remembered in the user's cache folder): a
// cover that cannot be read or decoded fails that folder (exit 1) before it
// is written anywhere. It goes into every listed file (or the named ones) as
// the front cover. Files that could not be changed are reported as
// `strip` reports them.

#include "base/file_names.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/cover_problem.h"
#include "cli/dry_run.h"
#include "cli/folder_command_support.h"
#include "cli/folder_runner.h"
#include "covers/cover_cache.h"
#include "covers/cover_candidates.h"
#include "folder/cover_name_setting.h"
#include "folder/verified_files.h"

#include <algorithm>
#include <optional>

namespace jz::cli {
namespace {

const QStringList& SizeNames() {
  static const QStringList sizes{"original", "300", "240", "128", "64"};
  return sizes;
}

QString ReasonFor(const QString& cover) {
  const QStringList words = CoverPreferenceWordsSetting();
  const QString word = CoverPreferenceWord(cover, words);
  if (!word.isEmpty()) return QStringLiteral("its name holds \"%1\"").arg(word);
  return QStringLiteral("the first picture by name; no name holds %1").arg(words.join(QStringLiteral(", ")));
}

// Files left alone by --if-missing are unchanged ones, in listing order
// among the others.
void AddUnchanged(const TAudioFileList& files, const QStringList& paths, TFileJobReport& report) {
  report.Unchanged += paths;
  const QHash<QString, std::size_t> order = ListingOrder(files);
  std::stable_sort(report.Unchanged.begin(), report.Unchanged.end(),
                   [&order](const QString& a, const QString& b) { return order.value(a) < order.value(b); });
}

class TEmbedCommand : public TDeclaredCommand {
 public:
  TEmbedCommand()
      : TDeclaredCommand(
            "embed",
            "embed [-r] [-j N] [-q|-v] [-n] [--cover PATH] [--size SIZE] [--only NAME...] [--if-missing] [--all] "
            "[--json] FOLDER...",
            "put a cover into the MP3 files of folders as their front cover",
            WithFolderRunOptions(
                {{"cover", 0, "PATH", "the cover picture for every folder (default: each folder's preferred picture)"},
                 {"size", 0, "SIZE", "the cover's size: original, 300 (default), 240, 128 or 64 pixels", SizeNames()},
                 {"only", 0, "NAME", "only the listed files of these names (file names or full paths)", {}, true},
                 {"if-missing", 0, {}, "only files that hold no front cover yet"},
                 {"dry-run", 'n', {}, "say what would change (which files, which cover, which size); write nothing"},
                 {"json", 0, {}, "print the outcome as JSON on stdout"},
                 AllFilesOption()}),
            QStringLiteral("Each FOLDER (with -r every folder below it that holds MP3 files) is an album of\n"
                           "its own: its cover is --cover or else its preferred picture, chosen by the\n"
                           "picture's file name (front, _a, folder, cover; never back, rear, inlay, cd,\n"
                           "disc, booklet). Exit status 0 when every file was done, 1 when a file or\n"
                           "folder failed, 2 for a usage error.")) {}

  int Run(const QStringList& args) override {
    TParsedArgs parsed;
    TFolderRunOptions run;
    if (const std::optional<int> done = ParseFolderCommandArgs(*this, Options(), args, parsed, run)) return *done;
    const QString sizeName = parsed.Value("size", "300");
    const int sizeIndex = static_cast<int>(SizeNames().indexOf(sizeName));
    const bool json = parsed.Has("json");
    const bool dryRun = parsed.Has("dry-run");
    const bool allFiles = parsed.Has("all");
    const bool ifMissing = parsed.Has("if-missing");
    const bool givenCover = parsed.Values.contains("cover");
    const QString cover = parsed.Value("cover");
    TOnlyNames only(parsed.Names, IsSeveralFolders(parsed.Positionals, run.Recursive));
    // The covers prepared by earlier runs: a re-run over files that hold
    // them already decodes none.
    const TCoverCache cache(TCoverCache::DefaultFolder());

    return RunWriteCommand("embed", parsed.Positionals, run, json, dryRun, only, [&](const QString& folder) -> int {
      TFolderState state;
      TRecordChoice choice;
      // What the last embed here found, taken before the listing begins: the
      // files unchanged since need not be read again. Only for a plain embed;
      // the dry run and --if-missing read every file.
      std::optional<TVerifiedFiles> verified;
      if (!dryRun && !ifMissing) verified.emplace(TVerifiedFiles::DefaultFolder(), folder);
      TVerifiedFiles* const known = verified ? &*verified : nullptr;
      if (!LoadFolderToWrite("embed", folder, allFiles, dryRun, only, state, choice, known)) return kExitUsage;
      const QString shown = DisplayFileName(state.CurrentFolder());
      TCoverChoice chosen{givenCover ? cover : state.ChosenCandidatePath(),
                          givenCover ? QStringLiteral("given with --cover") : QString()};
      // A folder that fails before its job leaves its chosen files skipped.
      const auto failFolder = [&] {
        CountSkipped(choice ? static_cast<int>(choice->size()) : state.AudioFileCount());
        return kExitFailed;
      };
      if (chosen.Path.isEmpty()) {
        ComplainAbout("embed", shown, QStringLiteral("the folder has no cover picture; choose one with --cover PATH"));
        return failFolder();
      }
      if (!givenCover && IsOtherSideCoverName(chosen.Path)) {
        ComplainAbout("embed", shown,
                      QStringLiteral("no front cover picture, only pictures of other sides such as %1; choose "
                                     "one with --cover PATH")
                          .arg(DisplayFileName(FileNamePart(chosen.Path))));
        return failFolder();
      }
      if (!givenCover) chosen.Reason = ReasonFor(chosen.Path);
      if (dryRun) return DryRunEmbed(state, chosen, sizeIndex, sizeName, choice, ifMissing, json, &cache);
      QStringList holding;
      if (ifMissing) choice = WithoutFrontCover(state.AudioFiles(), choice, holding);
      TCoreResult<TFileJobReport> report =
          EmbedCoverJob(state.AudioFiles(), chosen.Path, sizeIndex, choice, nullptr, &cache, known);
      if (!report) {
        ComplainAbout("embed", shown, CannotUseCoverText(chosen.Path));
        return failFolder();
      }
      if (known != nullptr) known->Save();
      if (!holding.isEmpty()) AddUnchanged(state.AudioFiles(), holding, report.Value());
      return ReportJob(state.CurrentFolder(), state.AudioFiles(), report.Value(), json);
    });
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeEmbedCommand() { return std::make_unique<TEmbedCommand>(); }

}  // namespace jz::cli
