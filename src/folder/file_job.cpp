#include "folder/file_job.h"

#include "audio/cover_embedding.h"
#include "base/file_names.h"
#include "base/stop_signals.h"
#include "base/write_journal.h"
#include "covers/cover_cache.h"
#include "covers/cover_preparation.h"
#include "folder/verified_files.h"

#include <algorithm>
#include <functional>

namespace jz {
namespace {

void AddOutcome(TFileJobReport& report, const QString& path, const TFileOutcome& outcome, bool noTagIsUnchanged) {
  if (outcome.Code == rc::Success) {
    report.Changed.append(path);
  } else if (outcome.Code == rc::NothingToDo || (noTagIsUnchanged && outcome.Code == rc::NoTag)) {
    report.Unchanged.append(path);
  } else {
    report.Failed.push_back({path, outcome.Code, outcome.Reason, TCoreError()});
  }
}

// Runs one write per chosen record as one job: in-place overwrites are
// collected in a batch and committed together under one journal (flushed
// whenever its bytes or descriptors pass their caps, and at the end). A stop
// signal ends the job between files, after the pending writes are committed;
// the files not reached are reported as failed ("not done"). A progress hears
// of each file before it; when it asks to stop, the files not reached are
// listed as not done.
// halt, when set, ends the job before the next file once it is true (the
// caller then discards the report).
TFileJobReport RunWriteJob(const TAudioFileList& files, const TRecordChoice& choice, bool noTagIsUnchanged,
                           const TJobProgress* progress,
                           const std::function<TFileOutcome(const TAudioFile&)>& write,
                           const bool* halt = nullptr) {
  struct TSlot {
    QString Path;
    TFileOutcome Outcome;
    int Ticket = -1;  // a write committed with the batch
    TCoreError Problem;
  };
  const TStopSignals stopSignals;
  std::vector<TSlot> outcomes;
  QStringList notDone;
  QStringList cancelled;
  int stoppedBy = 0;
  {
    TWriteBatch batch(true);
    const std::vector<std::size_t> indices = ChosenIndices(files, choice);
    const int total = static_cast<int>(indices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const TAudioFile& record = *files[indices[k]];
      if (halt != nullptr && *halt) break;
      if (const int signo = TStopSignals::StopRequested()) {
        stoppedBy = signo;
        for (std::size_t rest = k; rest < indices.size(); ++rest) notDone.append(files[indices[rest]]->FileName);
        break;
      }
      if (!ContinueJob(progress, static_cast<int>(k), total, record.FileName)) {
        for (std::size_t rest = k; rest < indices.size(); ++rest) cancelled.append(files[indices[rest]]->FileName);
        break;
      }
      TSlot slot;
      slot.Path = record.FileName;
      const int before = batch.TicketCount();
      batch.SetLastProblem(TCoreError());
      slot.Outcome = write(record);
      if (slot.Outcome.Code == rc::Success && batch.TicketCount() > before) slot.Ticket = before;
      slot.Problem = batch.LastProblem();
      outcomes.push_back(slot);
      if (batch.ShouldFlush()) batch.Flush();
    }
    batch.Flush();
    for (TSlot& slot : outcomes) {
      if (slot.Ticket < 0) continue;
      const TPendingResult& result = batch.Result(slot.Ticket);
      slot.Problem = result.Problem;
      slot.Outcome.Code = result.Outcome == TPendingOutcome::Written   ? rc::Success
                          : result.Outcome == TPendingOutcome::Changed ? rc::NotReadCleanly
                                                                       : rc::WriteError;
    }
  }
  TFileJobReport report;
  for (const TSlot& slot : outcomes) {
    const std::size_t failedBefore = report.Failed.size();
    AddOutcome(report, slot.Path, slot.Outcome, noTagIsUnchanged);
    if (report.Failed.size() > failedBefore && slot.Problem != report.Failed.back().Reason) {
      report.Failed.back().Problem = slot.Problem;
    }
  }
  for (const QString& path : notDone) {
    report.Failed.push_back(
        {path, rc::OtherError, TCoreError(TErrorKind::JobStopped, path).WithNumber(stoppedBy), TCoreError()});
  }
  report.NotDone = cancelled;
  return report;
}

}  // namespace

std::vector<std::size_t> ChosenIndices(const TAudioFileList& files, const TRecordChoice& choice) {
  std::vector<std::size_t> indices;
  if (!choice) {
    for (std::size_t i = 0; i < files.size(); ++i) indices.push_back(i);
    return indices;
  }
  for (int i : *choice) {
    if (i >= 0 && static_cast<std::size_t>(i) < files.size()) indices.push_back(static_cast<std::size_t>(i));
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

TCoreResult<TFileJobReport> EmbedCoverJob(const TAudioFileList& files, const QString& coverPath, int coverSizeIndex,
                                          const TRecordChoice& choice, const TJobProgress* progress,
                                          const TCoverCache* cache, TVerifiedFiles* verified) {
  // The picture file is read before any file is looked at (a cover that
  // cannot be read fails the command at once); it is decoded and prepared
  // only for the first file that does not hold it already, and the job stops
  // there when that fails. Files that already hold it are compared with the
  // bytes that would be written (the file's own at original size, else a
  // cache entry) and so never need the picture decoded.
  TLazyCover cover(coverPath, coverSizeIndex, cache);
  if (!cover.Read()) return TCoreResult<TFileJobReport>::Failure(cover.Read().Error());
  bool coverFailed = false;
  const TPreparedCover* supplied = nullptr;  // what the supplier gave the current file
  const TCoverSupplier supply = [&](const TFrontCoverState& current, QByteArray& mime, QByteArray& bytes) {
    if (current.Present && current.SameDescription && !cover.WasPrepared()) {
      const TPreparedCover* known = cover.Known();
      if (known != nullptr && known->MimeType == current.MimeType && known->Bytes == current.Bytes) {
        mime = known->MimeType;
        bytes = known->Bytes;
        supplied = known;
        return true;
      }
    }
    const TCoreResult<TPreparedCover>& prepared = cover.Prepared();
    if (!prepared) {
      coverFailed = true;
      return false;
    }
    mime = prepared.Value().MimeType;
    bytes = prepared.Value().Bytes;
    supplied = &prepared.Value();
    return true;
  };
  // The digests of the (at most two) covers handed out, each made once.
  std::vector<std::pair<const TPreparedCover*, QByteArray>> digests;
  const auto digestOf = [&digests](const TPreparedCover* which) -> const QByteArray& {
    for (const auto& [handedOut, digest] : digests)
      if (handedOut == which) return digest;
    digests.emplace_back(which, TVerifiedFiles::CoverDigest(which->MimeType, which->Bytes));
    return digests.back().second;
  };
  const auto write = [&](const TAudioFile& record) {
    if (verified != nullptr && !record.VerifiedCoverDigest.isEmpty()) {
      // An earlier embed found this unchanged file to hold a cover: when it
      // is this one, nothing would change, and the file need not be read.
      const TPreparedCover* now = cover.WasPrepared() ? (cover.Prepared() ? &cover.Prepared().Value() : nullptr)
                                                      : cover.Known();
      if (now != nullptr && digestOf(now) == record.VerifiedCoverDigest) {
        verified->Verified(record, record.LoadedIdentity, record.VerifiedCoverDigest);
        return TFileOutcome{rc::NothingToDo, TCoreError(), record.LoadedIdentity};
      }
    }
    supplied = nullptr;
    TFileOutcome outcome = EmbedCover(record, supply);
    if (verified != nullptr && outcome.Code == rc::NothingToDo && supplied != nullptr)
      verified->Verified(record, outcome.ReadIdentity, digestOf(supplied));
    return outcome;
  };
  TFileJobReport report = RunWriteJob(files, choice, false, progress, write, &coverFailed);
  if (coverFailed) return TCoreResult<TFileJobReport>::Failure(cover.Prepared().Error());
  if (verified != nullptr && choice) {
    // What was known of the files left out stays known.
    const std::vector<std::size_t> chosen = ChosenIndices(files, choice);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i]->VerifiedCoverDigest.isEmpty() && !std::binary_search(chosen.begin(), chosen.end(), i))
        verified->Verified(*files[i], files[i]->LoadedIdentity, files[i]->VerifiedCoverDigest);
    }
  }
  return report;
}

TFileJobReport RemovePicturesJob(const TAudioFileList& files, const TRecordChoice& choice,
                                 const TJobProgress* progress) {
  return RunWriteJob(files, choice, true, progress, [](const TAudioFile& record) { return RemoveAllPictures(record); });
}

TRecoveryReport RecoverInterruptedJobs(const QString& folder, bool stateFolder) {
  IgnoreFileSizeSignal();
  return RecoverInterruptedWrites(folder, stateFolder);
}

QStringList DescribeRecovery(const TRecoveryReport& report) {
  QStringList lines;
  for (const QString& path : report.Recovered) {
    lines.append(DisplayFileName(path) + QStringLiteral(": recovered after an interrupted write"));
  }
  for (const QString& entry : report.LeftAlone) {
    lines.append(DisplayFileName(entry) + QStringLiteral(" (changed since an interrupted write; left as it is)"));
  }
  for (const QString& problem : report.Problems) {
    lines.append(DisplayFileName(problem) + QStringLiteral(" (an interrupted write could not be finished)"));
  }
  return lines;
}

QString DescribeResultCode(TResultCode code) {
  switch (code) {
    case rc::Success: return QStringLiteral("done");
    case rc::FileNotFound: return QStringLiteral("file not found");
    case rc::TempFileNotCreated: return QStringLiteral("the temporary file could not be created");
    case rc::CannotOpen: return QStringLiteral("the file could not be opened or replaced");
    case rc::CannotOpenForWrite: return QStringLiteral("the file could not be opened for writing");
    case rc::ReadError: return QStringLiteral("the file ended inside the tag");
    case rc::WriteError: return QStringLiteral("writing failed");
    case rc::AudioCopyShort: return QStringLiteral("the audio data could not be read completely");
    case rc::NoTag: return QStringLiteral("no ID3v2 tag");
    case rc::UnsupportedVersion: return QStringLiteral("unsupported ID3v2 version");
    case rc::CompressedTag: return QStringLiteral("compressed ID3v2.2 tag");
    case rc::OtherError: return QStringLiteral("unexpected error");
    case rc::NoMpegFrame: return QStringLiteral("no MPEG audio frame");
    case rc::NotReadCleanly: return QStringLiteral("the tag was not read cleanly; not written over");
    case rc::SizeOverflow: return QStringLiteral("too large for the tag's size fields");
    case rc::NothingToDo: return QStringLiteral("nothing to change");
    case rc::NotRegularFile: return QStringLiteral("not a regular file");
    case rc::NoAudio: return QStringLiteral("no MP3 audio found");
    case rc::EmptyFile: return QStringLiteral("empty file, no MP3 audio");
    default: break;
  }
  return QStringLiteral("error code %1").arg(code);
}

}  // namespace jz
