/*
 * Turns a folder command's arguments into one job per folder, and the jobs' results into output
 * and a single exit status. RunOverFolders collects the folders and hands the work callback to
 * RunFolders, which may call it on several threads at once. For commands that write,
 * RunWriteCommand puts the recovery of interrupted jobs before that and the check for unmatched
 * names after it. A job loads and chooses its records with LoadFolderToWrite and ends in
 * ReportJob. The jobs share the JSON Lines switch, set before the first one starts, and the names
 * matched so far, kept under a mutex.
 */
#include "cli/folder_command_support.h"

#include "audio/folder_scan.h"
#include "base/file_names.h"
#include "base/write_journal.h"
#include "cli/command.h"
#include "cli/error_texts.h"
#include "cli/folder_runner.h"
#include "cli/json_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace jz::cli {

// The cleaning works on the text alone and resolves no symbolic links: in /music, "a/../b/"
// becomes /music/b. CollectAlbumFolders drops duplicates by comparing these strings, so two
// spellings of one folder must come out equal here.
QString AbsolutePath(const QString& path) {
  // By string only: QFileInfo converts a relative path through Qt's own file
  // name encoding, which loses the bytes of a name that is not UTF-8.
  if (!QDir::isRelativePath(path)) return QDir::cleanPath(path);
  QByteArray cwd(4096, '\0');
  QString base;
  if (::getcwd(cwd.data(), static_cast<size_t>(cwd.size())) != nullptr) {
    // The buffer is longer than the path, so strlen cuts off the zeros behind it; they would
    // otherwise become part of the name.
    base = DecodeFileName(QByteArrayView(cwd.constData(), static_cast<qsizetype>(std::strlen(cwd.constData()))));
  } else {
    // Reached when getcwd fails, for instance because the path does not fit into the buffer.
    base = QDir::currentPath();
  }
  return QDir::cleanPath(base + u'/' + path);
}

TOption AllFilesOption() {
  return {QStringLiteral("all"),
          0,
          {},
          QStringLiteral("every MP3 file of a folder, not only the first 101 that the window lists")};
}

void LoadAlbumFolder(const char* command, const QString& folder, bool allFiles, const char* verb, TFolderState& state,
                     bool holdTagRegions, const QStringList* listed, const TVerifiedFiles* verified) {
  // One scan without the limit tells how many files there are; the records
  // beyond the window's 101 are dropped again unless all are wanted.
  state.LoadFolder(folder, -1, nullptr, holdTagRegions, listed, verified);
  const int count = state.AudioFileCount();
  if (allFiles || count <= kMaxListedFiles) {
    CountFiles(count);
    return;
  }
  // From the end down, so that a deletion never shifts a record still to be deleted. With 103
  // files the records 102 and 101 go, and 0 to 100 stay.
  for (int i = count - 1; i >= kMaxListedFiles; --i) state.DeleteRecord(i);
  // The run's count takes the records that were kept, while the warning below names the number
  // found before the deletion.
  CountFiles(state.AudioFileCount());
  ComplainAbout(command, DisplayFileName(state.CurrentFolder()),
                QStringLiteral("%1 MP3 files, only the first %2 are %3 (--all takes every one)")
                    .arg(count)
                    .arg(kMaxListedFiles)
                    .arg(QLatin1String(verb)));
}

// A reset choice stands for every record, a set one for just the indices in it. These follow the
// order of the names, not of the listing: with a.mp3 and b.mp3 listed, the names b.mp3, a.mp3 give
// 1, 0. On an error choice keeps its old value, because the indices are moved into it only after
// every name was found.
bool ResolveOnly(const TAudioFileList& files, const std::optional<QStringList>& only, TRecordChoice& choice,
                 QString& error) {
  if (!only) {
    choice.reset();
    return true;
  }
  std::vector<int> indices;
  for (const QString& name : *only) {
    bool found = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i]->FileNamePart() == name || files[i]->FileName == name) {
        indices.push_back(static_cast<int>(i));
        found = true;
      }
    }
    if (!found) {
      error = QStringLiteral("no listed file is named ") + DisplayFileName(name);
      return false;
    }
  }
  choice = std::move(indices);
  return true;
}

TRecordChoice ChooseNamed(const TAudioFileList& files, const QStringList& only, QStringList& matched) {
  std::vector<int> indices;
  for (const QString& name : only) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i]->FileNamePart() == name || files[i]->FileName == name) {
        indices.push_back(static_cast<int>(i));
        if (!matched.contains(name)) matched.append(name);
      }
    }
  }
  // Even an empty list is returned as a set choice. A folder that has none of the names thus gets
  // no records, whereas a reset choice would mean all of them.
  return indices;
}

bool TOnlyNames::Choose(const TAudioFileList& files, TRecordChoice& choice, QString& error) {
  if (!names_) {
    choice.reset();
    return true;
  }
  if (!several_) return ResolveOnly(files, names_, choice, error);
  QStringList matched;
  choice = ChooseNamed(files, *names_, matched);
  // Jobs of several folders share this object and may get here at the same time. The search above
  // fills a local list, so the lock is held only for the merge; names_ and several_ need none, as
  // they do not change after construction.
  const std::lock_guard<std::mutex> guard(lock_);
  for (const QString& name : matched)
    if (!matched_.contains(name)) matched_.append(name);
  return true;
}

bool TOnlyNames::ReportUnmatched(const char* command) const {
  // With one folder ResolveOnly has already reported the unknown name. With several the answer is
  // final only once all jobs have ended, since a later folder may still match a name.
  if (!names_ || !several_) return true;
  const std::lock_guard<std::mutex> guard(lock_);
  bool all = true;
  for (const QString& name : *names_) {
    if (matched_.contains(name)) continue;
    Complain(command, QStringLiteral("no listed file in any folder is named ") + DisplayFileName(name));
    all = false;
  }
  return all;
}

std::optional<int> ParseFolderCommandArgs(const TCommand& command, const std::vector<TOption>& options,
                                          const QStringList& args, TParsedArgs& parsed, TFolderRunOptions& run,
                                          qsizetype minPositionals, const QString& missing) {
  // This comes before the count of positionals, so that a request for help works without any
  // folder.
  if (const std::optional<int> done = ParseCommandArgs(command, options, args, parsed)) return done;
  if (parsed.Positionals.size() < minPositionals) return UsageError(command, missing);
  QString error;
  if (!ReadFolderRunOptions(parsed, run, error)) return UsageError(command, error);
  return std::nullopt;
}

bool LoadFolderToWrite(const char* command, const QString& folder, bool allFiles, bool dryRun, TOnlyNames& only,
                       TFolderState& state, TRecordChoice& choice, const TVerifiedFiles* verified) {
  // Unless dryRun the writes of interrupted jobs whose journals lie beside
  // the files are finished or undone first (those of the state folder were,
  // at the start of the run); the folder's listing tells whether there are
  // any, and then serves the load.
  const QString listedFolder = folder.endsWith(u'/') ? folder : folder + u'/';
  std::optional<QStringList> names = ListFolderNames(listedFolder);
  if (!dryRun && names &&
      std::any_of(names->cbegin(), names->cend(), [](const QString& name) { return IsJournalFileName(name); })) {
    for (const QString& line : DescribeRecovery(RecoverInterruptedJobs(folder, false))) Complain(command, line);
    // Recovery may have changed what lies in the folder, and the load below relies on this list
    // instead of reading the folder itself, so the old one must not be passed on.
    names = ListFolderNames(listedFolder);
  }
  // The records hold their tag regions: the job's writes start from them
  // instead of reading every file a second time.
  LoadAlbumFolder(command, folder, allFiles, "handled", state, true, names ? &*names : nullptr, verified);
  QString error;
  if (only.Choose(state.AudioFiles(), choice, error)) return true;
  Complain(command, error);
  return false;
}

int RunWriteCommand(const char* command, const QStringList& positionals, const TFolderRunOptions& run, bool json,
                    bool dryRun, const TOnlyNames& only, const std::function<int(const QString& folder)>& work) {
  // The journals of interrupted jobs in the state folder, once for the run;
  // each folder's own ones go before its job.
  if (!dryRun) {
    for (const QString& line : DescribeRecovery(RecoverInterruptedJobs(QString()))) Complain(command, line);
  }
  // A dry run passes false for outcomes, so its summary gives the number of files without changed
  // or failed counts.
  int status = RunOverFolders(command, positionals, run, json, !dryRun, work);
  if (!only.ReportUnmatched(command)) status = qMax(status, int(kExitFailed));
  return status;
}

// Decided from the arguments alone: -r counts as several even if the walk then finds a single
// folder, so the output format does not depend on the disk's contents.
bool IsSeveralFolders(const QStringList& positionals, bool recursive) { return recursive || positionals.size() > 1; }

int RunOverFolders(const char* command, const QStringList& positionals, const TFolderRunOptions& run, bool json,
                   bool outcomes, const std::function<int(const QString& folder)>& work, QStringList* folders) {
  const bool several = IsSeveralFolders(positionals, run.Recursive);
  // Must precede RunFolders, because ReportJob reads this switch from the worker threads.
  if (json && several) TJsonWriter::SetJsonLines(true);
  const TAlbumFolders albums = CollectAlbumFolders(command, positionals, run.Recursive);
  // Silent when an argument was missing, since CollectAlbumFolders has already complained about
  // that one.
  if (run.Recursive && albums.Folders.isEmpty() && albums.Missing == 0)
    Complain(command, QStringLiteral("no folder with MP3 files found"));
  // Filled before the jobs start, so work may already read it.
  if (folders != nullptr) *folders = albums.Folders;
  TRunFeedback feedback;
  feedback.Progress = !run.Quiet && ErrIsTerminal();
  feedback.Verbose = run.Verbose;
  feedback.Summary = !run.Quiet && (several || run.Verbose);
  feedback.Outcomes = outcomes;
  const int status = RunFolders(command, albums, run.Jobs, feedback, work);
  return albums.Missing > 0 ? qMax(status, int(kExitFailed)) : status;
}

namespace {

void WriteDocument(const TFileJobReport& report) {
  TJsonWriter w;
  w.BeginObject();
  // An empty list still yields its key with an empty array, so readers find the same keys in every
  // document.
  const auto paths = [&w](const char16_t* key, const QStringList& list) {
    w.Key(key);
    w.BeginArray();
    for (const QString& path : list) w.String(DisplayFileName(path));
    w.EndArray();
  };
  paths(u"changed", report.Changed);
  w.Key(u"failed");
  w.BeginArray();
  for (const TFileFailure& failure : report.Failed) {
    w.BeginObject();
    w.FieldString(u"path", DisplayFileName(failure.Path));
    w.FieldUInt(u"code", failure.Code);
    w.FieldString(u"reason", FailureReason(failure));
    w.EndObject();
  }
  w.EndArray();
  paths(u"unchanged", report.Unchanged);
  w.EndObject();
  WriteOutLine(w.Data());
}

// The events of one folder in list order: each file is in exactly one of the
// three lists, and the records' order is the listing's.
void WriteLines(const QString& folder, const TAudioFileList& files, const TFileJobReport& report) {
  struct TEvent {
    QString Path;
    const char16_t* Event;
    // Points into the report's Failed list, which must outlive the events; null for files that did
    // not fail.
    const TFileFailure* Failure;
  };
  std::vector<TEvent> events;
  for (const QString& path : report.Changed) events.push_back({path, u"changed", nullptr});
  for (const QString& path : report.Unchanged) events.push_back({path, u"unchanged", nullptr});
  for (const TFileFailure& failure : report.Failed) events.push_back({failure.Path, u"failed", &failure});
  const QHash<QString, std::size_t> order = ListingOrder(files);
  // The events were gathered by kind and are put into listing order here: with a, b, c listed, c
  // changed, b unchanged and a failed, they start as c, b, a and end as a, b, c. A path that the
  // listing lacks gets the place 0 and sorts level with the first file.
  std::stable_sort(events.begin(), events.end(),
                   [&order](const TEvent& a, const TEvent& b) { return order.value(a.Path) < order.value(b.Path); });
  QByteArray out;
  for (const TEvent& event : events) {
    TJsonWriter w;
    w.BeginObject();
    w.FieldString(u"folder", DisplayFileName(folder));
    w.FieldString(u"path", DisplayFileName(event.Path));
    w.FieldString(u"event", event.Event);
    if (event.Failure != nullptr) {
      w.FieldUInt(u"code", event.Failure->Code);
      w.FieldString(u"reason", FailureReason(*event.Failure));
    }
    w.EndObject();
    out += w.Data() + '\n';
  }
  // Written even when there are no events, so each reported folder has its summary line.
  TJsonWriter w;
  w.BeginObject();
  w.FieldString(u"folder", DisplayFileName(folder));
  w.Key(u"summary");
  w.BeginObject();
  w.FieldUInt(u"changed", static_cast<quint64>(report.Changed.size()));
  w.FieldUInt(u"unchanged", static_cast<quint64>(report.Unchanged.size()));
  w.FieldUInt(u"failed", report.Failed.size());
  w.EndObject();
  w.EndObject();
  out += w.Data() + '\n';
  WriteOut(out);
}

}  // namespace

// The key is FileName exactly as the record holds it; a path spelled differently is not found.
QHash<QString, std::size_t> ListingOrder(const TAudioFileList& files) {
  QHash<QString, std::size_t> order;
  for (std::size_t i = 0; i < files.size(); ++i) order.insert(files[i]->FileName, i);
  return order;
}

int ReportJob(const QString& folder, const TAudioFileList& files, const TFileJobReport& report, bool json) {
  CountOutcome(static_cast<int>(report.Changed.size()), static_cast<int>(report.Unchanged.size()),
               static_cast<int>(report.Failed.size()));
  // The reasons go to stderr with json too, which leaves stdout to the JSON alone.
  if (!report.Failed.empty()) WriteErr(DisplayFileName(DescribeFailures(report)).toUtf8() + '\n');
  if (json) {
    if (TJsonWriter::JsonLines()) {
      WriteLines(folder, files, report);
    } else {
      WriteDocument(report);
    }
  }
  // Unchanged files are no failure, and an empty report gives kExitOk. RunFolders keeps the
  // highest status of all folders, so one failed file decides the whole run's result.
  return report.Failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace jz::cli
