#pragma once

#include "audio/audio_file.h"
#include "base/core_error.h"
#include "base/result.h"
#include "folder/job_progress.h"
#include "base/write_journal.h"
#include "tags/result_codes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jz {

class TCoverCache;
class TVerifiedFiles;

// A file that the embed or remove command could not change.
// Each front end words the reason in its own language.
struct TFileFailure {
  QString Path;
  TResultCode Code = rc::Success;
  TCoreError Reason;   // why, when more than the code: the tag's refusal, the stop of the job; else no error
  TCoreError Problem;  // how the write itself failed (the system's error), when the reason does not say it
};

// The outcome of the embed or remove command over the chosen records.
struct TFileJobReport {
  QStringList Changed;               // written back successfully
  QStringList Unchanged;             // nothing to do: the file already holds what would be written, or
                                     // (remove) it has no ID3v2 tag or no picture
  std::vector<TFileFailure> Failed;  // in list order
  QStringList NotDone;               // not reached: the job was stopped before them
};

// The records a command works on: every record, or only those whose index is
// in the set (out-of-range indices are ignored; the order is always the list's).
using TRecordChoice = std::optional<std::vector<int>>;

// The chosen records' indices, in list order, each once.
std::vector<std::size_t> ChosenIndices(const TAudioFileList& files, const TRecordChoice& choice);

// Embeds the cover, prepared with PrepareCover at the cover size index (0
// original, 1 300, 2 240, 3 128, 4 64, any other 128), into every chosen
// record's file, going on after a file that fails. The picture file is read
// first: one that cannot be read fails the whole command before any file is
// looked at. It is decoded and prepared only for the first file that does
// not already hold exactly the bytes that would be written (with the same
// description): a file that does is compared with the picture file's own
// bytes at original size, or with the cache's entry for them (cache may be
// null), and left unwritten when nothing else would change. A picture that
// does not decode fails the whole command there, before it is written
// anywhere. A progress hears of each file before it and can stop the job
// there; the files not reached are listed as not done.
//
// verified, when given, is what an earlier embed found in this folder: a
// record taken from it (TAudioFile::VerifiedCoverDigest) whose digest is the
// cover's is left alone without opening its file; and it learns, for the
// next run, each file found to hold exactly the cover (and, for records
// taken from it that were not chosen, what it knew). The caller saves it.
TCoreResult<TFileJobReport> EmbedCoverJob(const TAudioFileList& files, const QString& coverPath, int coverSizeIndex,
                                          const TRecordChoice& choice = std::nullopt,
                                          const TJobProgress* progress = nullptr,
                                          const TCoverCache* cache = nullptr, TVerifiedFiles* verified = nullptr);

// Removes every picture from the tag of each chosen record's file.
TFileJobReport RemovePicturesJob(const TAudioFileList& files, const TRecordChoice& choice = std::nullopt,
                                 const TJobProgress* progress = nullptr);

// What a start that may write does first: ignores SIGXFSZ for the process
// and finishes or undoes the writes of interrupted jobs, from the journals
// beside the files of folder (when not empty) and in the state folder.
// stateFolder false: the folder's journals only (RecoverInterruptedWrites).
TRecoveryReport RecoverInterruptedJobs(const QString& folder, bool stateFolder = true);
// One English line per file that recovery restored or completed, then one per
// entry left alone and per problem; for the CLI's stderr.
QStringList DescribeRecovery(const TRecoveryReport& report);

// A short English text for a tag library result code, for messages that name
// the files that failed.
QString DescribeResultCode(TResultCode code);

}  // namespace jz
