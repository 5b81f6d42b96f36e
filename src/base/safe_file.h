#pragma once

#include <QByteArrayView>
#include <QString>

namespace jz {

// Replaces a file durably. The new content goes into a temporary file created
// exclusively in the target's folder (".<name>.jz-XXXXXX.tmp": hidden, and
// never ending in ".mp3", so a folder scan never lists it); Commit syncs it,
// gives it the target's permission bits, renames it over the target and syncs
// the folder. Until the rename the target is untouched; a failed, discarded
// or destroyed writer removes its temporary file. A symbolic link is followed:
// the file it points to is replaced, the link stays.
//
// Accepted: a hard link to the target is broken (the other names keep the old
// content), and owner, ACLs and extended attributes are not carried over.
class TSafeFile {
 public:
  // Where a failure happened; FailedStage() tells it after a false result.
  enum class TStage {
    None,
    Create,      // the temporary file could not be created
    Write,       // writing to it failed (disk full, file size limit, ...)
    Sync,        // setting its permissions, fsync or close failed
    Rename,      // renaming it over the target failed
    SyncFolder,  // the rename happened, but syncing the folder failed
  };

  explicit TSafeFile(const QString& targetPath);
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Creates the temporary file.
  bool Open();
  // Appends bytes; retries short writes and interrupted calls.
  bool Write(QByteArrayView bytes);
  // Syncs, sets permissions, closes, renames over the target, syncs the
  // folder. After a failure before the rename the temporary file is gone and
  // the target unchanged; a SyncFolder failure leaves the new content in place.
  bool Commit();
  // Removes the temporary file; the target stays as it is.
  void Discard();

  TStage FailedStage() const { return failedStage_; }
  // The failing system call and its error text.
  QString ErrorString() const { return error_; }
  // The temporary file's path (empty before Open).
  QString TempPath() const { return tempPath_; }
  // The file that Commit replaces (symbolic links resolved).
  QString TargetPath() const { return target_; }

 private:
  bool Fail(TStage stage, const char* what);

  QString target_;
  QString tempPath_;
  int fd_ = -1;
  TStage failedStage_ = TStage::None;
  QString error_;
};

}  // namespace jz
