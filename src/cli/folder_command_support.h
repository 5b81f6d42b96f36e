#pragma once

// Pieces shared by the subcommands that work on folders as the window lists
// them (list, strip, playlist, embed).

#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/folder_runner.h"
#include "cli/option_parser.h"
#include "folder/file_job.h"
#include "folder/folder_state.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace jz {
class TVerifiedFiles;
}

namespace jz::cli {

// The folder made absolute and clean, so that playlist entries and reported
// paths do not depend on how it was typed.
QString AbsolutePath(const QString& path);

// "--all": every MP3 file of a folder instead of the window's first 101.
TOption AllFilesOption();

// Loads the folder into the state. With allFiles every MP3 file of it;
// otherwise the window's first 101, and when the folder holds more, the
// warning "<folder>: N MP3 files, only the first 101 are <verb> (--all takes
// every one)" on stderr.
// listed: the folder's names, when the caller has just listed it.
// verified: what an earlier embed found there (TFolderState::LoadFolder).
void LoadAlbumFolder(const char* command, const QString& folder, bool allFiles, const char* verb, TFolderState& state,
                     bool holdTagRegions = false, const QStringList* listed = nullptr,
                     const TVerifiedFiles* verified = nullptr);

// The records that "--only" names, by their file name (as the File column
// shows it) or their full path; every record without "--only". A name that no
// record has is an error naming it.
bool ResolveOnly(const TAudioFileList& files, const std::optional<QStringList>& only, TRecordChoice& choice,
                 QString& error);
// The same without the error, for runs over several folders: the records
// named here; the names found are added to matched.
TRecordChoice ChooseNamed(const TAudioFileList& files, const QStringList& only, QStringList& matched);

// "--only NAME..." over one or several folders. With one folder a name that
// no listed file has is a usage error before anything is done; with several
// each folder takes the files it has of those names, and the names that no
// folder had are named at the end.
class TOnlyNames {
 public:
  TOnlyNames(const std::optional<QStringList>& names, bool several) : names_(names), several_(several) {}
  // False with an error (one folder only).
  bool Choose(const TAudioFileList& files, TRecordChoice& choice, QString& error);
  // The names that no folder had; complains about each. True when there was none.
  bool ReportUnmatched(const char* command) const;

 private:
  std::optional<QStringList> names_;
  bool several_;
  mutable std::mutex lock_;
  QStringList matched_;
};

// The arguments of a folder command: parsed by its options (ParseCommandArgs),
// at least minPositionals positionals (else the usage error `missing`) and
// the folder run options read (ReadFolderRunOptions). The exit status when
// the command ends here (a usage error or its help), else std::nullopt.
std::optional<int> ParseFolderCommandArgs(const TCommand& command, const std::vector<TOption>& options,
                                          const QStringList& args, TParsedArgs& parsed, TFolderRunOptions& run,
                                          qsizetype minPositionals = 1,
                                          const QString& missing = QStringLiteral("no FOLDER given"));

// The common frame of list, strip, embed and playlist: the folders of the
// arguments (CollectAlbumFolders), JSON Lines when the run may cover more
// than one folder (several arguments or -r) and json is set, then work on
// each folder (RunFolders). Folders that do not exist make the status 1.
// Feedback on stderr: the progress display on a terminal unless -q; a
// summary at the end with several folders or -v, unless -q; a line per
// folder with -v. outcomes: the command changes files (its summary counts
// them). folders, when given, receives the folders worked on, in order.
bool IsSeveralFolders(const QStringList& positionals, bool recursive);
int RunOverFolders(const char* command, const QStringList& positionals, const TFolderRunOptions& run, bool json,
                   bool outcomes, const std::function<int(const QString& folder)>& work,
                   QStringList* folders = nullptr);

// The commands that write files (embed, strip). Each folder's job begins
// with LoadFolderToWrite: unless dryRun the writes of interrupted jobs are
// finished or undone first (a dry run writes nothing, so it leaves them to a
// real run); then the folder is loaded (LoadAlbumFolder) and the files that
// --only names are chosen. False after the complaint when --only names a
// file that the folder does not list; the job then ends with kExitUsage.
bool LoadFolderToWrite(const char* command, const QString& folder, bool allFiles, bool dryRun, TOnlyNames& only,
                       TFolderState& state, TRecordChoice& choice, const TVerifiedFiles* verified = nullptr);
// RunOverFolders with work (counting outcomes unless dryRun), then the names
// of --only that no folder had, which make the status at least 1.
int RunWriteCommand(const char* command, const QStringList& positionals, const TFolderRunOptions& run, bool json,
                    bool dryRun, const TOnlyNames& only, const std::function<int(const QString& folder)>& work);

// Each listed file's path with its place in the listing, to sort paths in
// listing order.
QHash<QString, std::size_t> ListingOrder(const TAudioFileList& files);

// One "<path>: <reason>" line on stderr per file that failed; with json the
// summary {"changed", "unchanged", "failed"} on stdout, or in JSON Lines mode
// one line per file ({"folder", "path", "event", ...}) and one summary line
// per folder, in the order of files. Returns the exit status: 1 when a file
// failed, else 0.
int ReportJob(const QString& folder, const TAudioFileList& files, const TFileJobReport& report, bool json);

}  // namespace jz::cli
