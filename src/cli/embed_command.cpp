// `embed FOLDER [--cover PATH] [--size original|300|240|128|64] [--only NAME...] [--json]`:
// the window's "Jacketize !" for a folder. The cover is the given picture
// file or else the folder's preferred candidate; the size defaults to 300.
// The cover is decoded and prepared once before any file is touched: a cover
// that cannot be read or decoded is an error (exit 1) and no file changes.
// Then it goes into every listed file (or the named ones) as the front
// cover. Files that could not be changed are reported as `strip` reports them.

#include "cli/command.h"
#include "cli/folder_command_support.h"

namespace jz::cli {
namespace {

// The cover size choices by their index in the window's size box.
int SizeIndex(const QString& size) {
  const QStringList sizes{"original", "300", "240", "128", "64"};
  return static_cast<int>(sizes.indexOf(size));
}

class TEmbedCommand : public TCommand {
 public:
  const char* Name() const override { return "embed"; }
  const char* Synopsis() const override {
    return "embed FOLDER [--cover PATH] [--size original|300|240|128|64] [--only NAME...] [--json]";
  }

  int Run(const QStringList& args) override {
    TFolderArgs parsed;
    if (!ParseFolderArgs(args, {"--json"}, {"--cover", "--size"}, true, parsed) || parsed.positionals.size() != 1) {
      return Usage();
    }
    const int sizeIndex = SizeIndex(parsed.values.value("--size", "300"));
    if (sizeIndex < 0) return Usage();
    TFolderState state;
    // Interrupted writes are finished or undone before anything else is written.
    for (const QString& line : DescribeRecovery(RecoverInterruptedJobs(parsed.positionals.first()))) Complain("embed", line);
    if (!LoadFolderOrComplain("embed", parsed.positionals.first(), state)) return kExitFailed;
    TRecordChoice choice;
    QString error;
    if (!ResolveOnly(state.AudioFiles(), parsed.only, choice, error)) {
      Complain("embed", error);
      return kExitUsage;
    }
    const QString cover = parsed.values.contains("--cover") ? parsed.values.value("--cover")
                                                             : state.ChosenCandidatePath();
    if (cover.isEmpty()) {
      Complain("embed", QStringLiteral("the folder has no cover picture; choose one with --cover PATH"));
      return kExitFailed;
    }
    const TResult<TFileJobReport> report = EmbedCoverJob(state.AudioFiles(), cover, sizeIndex, choice);
    if (!report) {
      Complain("embed", QStringLiteral("cannot use the cover %1: %2").arg(cover, report.Error()));
      return kExitFailed;
    }
    return ReportJob(report.Value(), parsed.flags.contains("--json"));
  }

 private:
  int Usage() const {
    std::fprintf(stderr, "usage: jacketizer-cli %s\n", Synopsis());
    return kExitUsage;
  }
};

const TCommandRegistration kRegistration("embed", [] { return std::make_unique<TEmbedCommand>(); });

}  // namespace
}  // namespace jz::cli
