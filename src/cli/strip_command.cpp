// `strip FOLDER [--only NAME...] [--json]`: removes every picture from the
// ID3v2 tags of the folder's listed files (or of the named ones), in listing
// order, as the window's "Exjacketize !" does. Files without an ID3v2 tag are
// left untouched. Each file that could not be changed gets one line
// "<path>: <reason>" on stderr, and the exit status is then 1.

#include "cli/command.h"
#include "cli/folder_command_support.h"

namespace jz::cli {
namespace {

class TStripCommand : public TCommand {
 public:
  const char* Name() const override { return "strip"; }
  const char* Synopsis() const override { return "strip FOLDER [--only NAME...] [--json]"; }

  int Run(const QStringList& args) override {
    TFolderArgs parsed;
    if (!ParseFolderArgs(args, {"--json"}, {}, true, parsed) || parsed.positionals.size() != 1) return Usage();
    TFolderState state;
    // Interrupted writes are finished or undone before anything else is written.
    for (const QString& line : DescribeRecovery(RecoverInterruptedJobs(parsed.positionals.first()))) Complain("strip", line);
    if (!LoadFolderOrComplain("strip", parsed.positionals.first(), state)) return kExitFailed;
    TRecordChoice choice;
    QString error;
    if (!ResolveOnly(state.AudioFiles(), parsed.only, choice, error)) {
      Complain("strip", error);
      return kExitUsage;
    }
    return ReportJob(RemovePicturesJob(state.AudioFiles(), choice), parsed.flags.contains("--json"));
  }

 private:
  int Usage() const {
    std::fprintf(stderr, "usage: jacketizer-cli %s\n", Synopsis());
    return kExitUsage;
  }
};

const TCommandRegistration kRegistration("strip", [] { return std::make_unique<TStripCommand>(); });

}  // namespace
}  // namespace jz::cli
