#include "folder/folder_state.h"

#include "audio/folder_scan.h"
#include "base/safe_file.h"
#include "covers/cover_candidates.h"
#include "folder/cover_name_setting.h"
#include "folder/verified_files.h"

#include <algorithm>

namespace jz {

void TFolderState::LoadFolder(const QString& folder, const TJobProgress* progress) {
  LoadFolder(folder, kMaxListedFiles, progress);
}

void TFolderState::LoadFolder(const QString& folder, int fileLimit, const TJobProgress* progress,
                              bool holdTagRegions, const QStringList* listed, const TVerifiedFiles* verified) {
  CurrentFolder_ = folder;
  if (!CurrentFolder_.endsWith(PathDelimiter())) CurrentFolder_ += PathDelimiter();
  // One listing serves the files and the cover candidates. A killed
  // writer's temporary files go before the folder is listed for them.
  std::optional<QStringList> names;
  if (listed != nullptr) {
    names = *listed;
  } else {
    names = ListFolderNames(CurrentFolder_);
  }
  if (names && std::any_of(names->cbegin(), names->cend(), [](const QString& name) { return IsTempFileName(name); })) {
    RemoveStaleTempFiles(CurrentFolder_);
    names = ListFolderNames(CurrentFolder_);
  }
  const QStringList none;
  const QStringList& entries = names ? *names : none;
  const TScanStep step = [progress](int done, int total, const QString& path) {
    return ContinueJob(progress, done, total, path);
  };
  if (verified == nullptr || verified->KeptCount() == 0) {
    AudioFiles_ = ScanListedAudioFiles(CurrentFolder_, entries, fileLimit, step, holdTagRegions);
  } else {
    // The files an earlier embed verified and nobody changed since come
    // from its findings; the others are read, and the two merge in listing
    // order.
    QStringList toRead;
    std::vector<std::unique_ptr<TAudioFile>> pending;  // null: to be read
    for (const QString& name : AudioEntryNames(entries, fileLimit)) {
      pending.push_back(verified->KnownRecord(CurrentFolder_ + name));
      if (!pending.back()) toRead.append(name);
    }
    TAudioFileList read = ScanListedAudioFiles(CurrentFolder_, toRead, -1, step, holdTagRegions);
    AudioFiles_.clear();
    std::size_t next = 0;
    for (std::unique_ptr<TAudioFile>& record : pending) {
      if (record) {
        AudioFiles_.push_back(std::move(record));
      } else if (next < read.size()) {
        AudioFiles_.push_back(std::move(read[next++]));
      } else {
        break;  // the progress stopped the reads here
      }
    }
  }
  Candidates_ = CoverCandidatesAmong(CurrentFolder_, entries);
  ChosenCandidate_ = PreferredCoverIndex(Candidates_, CoverPreferenceWordsSetting());
}

bool TFolderState::DeleteRecord(int index) {
  if (index < 0 || index >= AudioFileCount()) return false;
  AudioFiles_.erase(AudioFiles_.begin() + index);
  return true;
}

QString TFolderState::ChosenCandidatePath() const {
  return ChosenCandidate_ >= 0 && ChosenCandidate_ < Candidates_.size() ? Candidates_[ChosenCandidate_] : QString();
}

bool TFolderState::ChooseCandidate(int index) {
  if (index < 0 || index >= Candidates_.size()) return false;
  ChosenCandidate_ = index;
  return true;
}

int TFolderState::AddCoverCandidate(const QString& path) {
  Candidates_.append(path);
  ChosenCandidate_ = static_cast<int>(Candidates_.size() - 1);
  return ChosenCandidate_;
}

}  // namespace jz
