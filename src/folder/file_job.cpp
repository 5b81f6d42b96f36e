#include "folder/file_job.h"

#include "audio/cover_embedding.h"
#include "base/file_names.h"
#include "covers/cover_preparation.h"

#include <algorithm>

namespace jz {
namespace {

// The chosen indices, in list order, each once.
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

void AddOutcome(TFileJobReport& report, const QString& path, const TFileOutcome& outcome, bool noTagIsUnchanged) {
  if (outcome.Code == rc::Success) {
    report.Changed.append(path);
  } else if (outcome.Code == rc::NothingToDo || (noTagIsUnchanged && outcome.Code == rc::NoTag)) {
    report.Unchanged.append(path);
  } else {
    report.Failed.push_back(
        {path, outcome.Code, outcome.Reason.isEmpty() ? DescribeResultCode(outcome.Code) : outcome.Reason});
  }
}

// The chosen files from position `from` on, which a stopped job did not reach.
void AddNotDone(TFileJobReport& report, const TAudioFileList& files, const std::vector<std::size_t>& chosen,
                std::size_t from) {
  for (std::size_t n = from; n < chosen.size(); ++n) report.NotDone.append(files[chosen[n]]->FileName);
}

}  // namespace

TResult<TFileJobReport> EmbedCoverJob(const TAudioFileList& files, const QString& coverPath, int coverSizeIndex,
                                      const TRecordChoice& choice, const TJobProgress* progress) {
  // The cover is read and decoded once, which checks it at every size, and
  // prepared from those same bytes: every file gets them, and a cover that
  // fails stops the command before any file is touched.
  TResult<TPreparedCover> cover = PrepareCover(coverPath, coverSizeIndex);
  if (!cover) return TResult<TFileJobReport>::Failure(cover.Error());
  TFileJobReport report;
  const std::vector<std::size_t> chosen = ChosenIndices(files, choice);
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const TAudioFile& record = *files[chosen[n]];
    if (!ContinueJob(progress, static_cast<int>(n), static_cast<int>(chosen.size()), record.FileName)) {
      AddNotDone(report, files, chosen, n);
      break;
    }
    AddOutcome(report, record.FileName, EmbedCover(record, cover.Value().MimeType, cover.Value().Bytes), false);
  }
  return report;
}

TFileJobReport RemovePicturesJob(const TAudioFileList& files, const TRecordChoice& choice,
                                 const TJobProgress* progress) {
  TFileJobReport report;
  const std::vector<std::size_t> chosen = ChosenIndices(files, choice);
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const TAudioFile& record = *files[chosen[n]];
    if (!ContinueJob(progress, static_cast<int>(n), static_cast<int>(chosen.size()), record.FileName)) {
      AddNotDone(report, files, chosen, n);
      break;
    }
    AddOutcome(report, record.FileName, RemoveAllPictures(record), true);
  }
  return report;
}

QString DescribeFailures(const TFileJobReport& report) {
  QStringList lines;
  for (const TFileFailure& failure : report.Failed) {
    lines.append(DisplayFileName(failure.Path) + QStringLiteral(": ") + failure.Reason);
  }
  return lines.join(u'\n');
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
