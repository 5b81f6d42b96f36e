#pragma once

#include "audio/audio_file.h"
#include "folder/job_progress.h"

#include <QString>
#include <QStringList>

namespace jz {

class TVerifiedFiles;

// What is known about the one open folder: its path, the records of its MP3
// files in listing order (the list owns them) and the cover candidates.
// The window and the CLI share it; the commands that work on it live beside
// it (file_job.h, playlist_export.h).
class TFolderState {
 public:
  // Opens a folder: appends the path delimiter when missing, stores the result
  // as the current folder, lists up to 101 MP3 files (ScanAudioFiles) and
  // finds the cover candidates with the preferred one chosen (by the
  // preference words of CoverPreferenceWordsSetting). The folder need
  // not exist: it then has no records and no candidates. Reports nothing. A
  // progress hears of each file before it is read and can stop the listing
  // there; the files read so far stay listed.
  void LoadFolder(const QString& folder, const TJobProgress* progress = nullptr);
  // The same with another limit than the window's 101 (below 0: every file),
  // for the CLI. holdTagRegions: the records hold their tag regions for the
  // writing job that follows (ScanAudioFiles).
  // listed: the folder's names (ListFolderNames) when the caller has just
  // listed it, which saves listing it again.
  // verified: what an earlier embed found in this folder; the records of
  // files unchanged since are taken from it without reading the files
  // (TVerifiedFiles::KnownRecord). Its progress steps then count only the
  // files that are read.
  void LoadFolder(const QString& folder, int fileLimit, const TJobProgress* progress = nullptr,
                  bool holdTagRegions = false, const QStringList* listed = nullptr,
                  const TVerifiedFiles* verified = nullptr);

  // Empty before the first load; afterwards it ends with the path delimiter.
  const QString& CurrentFolder() const { return CurrentFolder_; }

  // Record i belongs to row i of the window's file list.
  const TAudioFileList& AudioFiles() const { return AudioFiles_; }
  int AudioFileCount() const { return static_cast<int>(AudioFiles_.size()); }
  // Removes and destroys record i (the file on disk is not touched). False
  // when i is out of range.
  bool DeleteRecord(int index);

  // Full paths of the cover candidates, in the order they were found or added.
  const QStringList& Candidates() const { return Candidates_; }
  // The chosen candidate's index, -1 when none is chosen. After a load it is
  // the preferred candidate.
  int ChosenCandidate() const { return ChosenCandidate_; }
  // The chosen candidate's path, or an empty text.
  QString ChosenCandidatePath() const;
  // Chooses candidate i; false (and no change) when i is out of range.
  bool ChooseCandidate(int index);
  // Appends a candidate (duplicates allowed) and chooses it; returns its index.
  int AddCoverCandidate(const QString& path);

 private:
  QString CurrentFolder_;
  TAudioFileList AudioFiles_;
  QStringList Candidates_;
  int ChosenCandidate_ = -1;
};

}  // namespace jz
