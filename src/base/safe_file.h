#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace jz {

// Replaces a file durably. The new content goes into a temporary file in the
// target's folder: an unnamed one (O_TMPFILE) where the file system supports
// it, linked into the folder only when it is complete, right before the
// rename, so a crash before that leaves nothing; elsewhere a named one created
// exclusively (".<name>.jz-XXXXXX.tmp": hidden, and never ending in ".mp3", so
// a folder scan never lists it). The writer holds an flock on the temporary
// file for its whole life, so RemoveStaleTempFiles never removes a live one.
// Commit syncs it, renames it over the target and syncs the folder. Until the
// rename the target is untouched; a failed, discarded or destroyed writer
// removes its temporary file. A symbolic link is followed: the file it points
// to is replaced, the link stays.
//
// CarryIdentityFrom gives the temporary file the original's owner, group,
// extended attributes (ACLs included) and mode, and says when that cannot be
// done completely (more than one link, an owner or attribute that may not be
// set): the caller then must not rename. Without it, Commit gives the new
// file the target's permission bits only.
class TSafeFile {
 public:
  // Where a failure happened; FailedStage() tells it after a false result.
  enum class TStage {
    None,
    Create,      // the temporary file could not be created
    Identity,    // the original's identity cannot be carried over completely
    Write,       // writing to it failed (disk full, file size limit, ...)
    Sync,        // setting its permissions, fsync or close failed
    Changed,     // the target changed meanwhile (Commit's check said so)
    Rename,      // linking or renaming it over the target failed
    SyncFolder,  // the rename happened, but syncing the folder failed
  };

  explicit TSafeFile(const QString& targetPath);
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Always a named temporary file (for file systems and tests that need one).
  void SetNamedOnly(bool on) { namedOnly_ = on; }

  // Creates the temporary file.
  bool Open();
  // Owner, group, extended attributes and mode of the open original. False
  // (stage Identity, the reason in ErrorString) when any of it cannot be set.
  bool CarryIdentityFrom(int originalFd);
  // Appends bytes; retries short writes and interrupted calls.
  bool Write(QByteArrayView bytes);
  // Syncs, closes, renames over the target, syncs the folder. stillSame, when
  // given, is asked right before the rename (stage Changed when it says no).
  // After a failure before the rename the temporary file is gone and the
  // target unchanged; a SyncFolder failure leaves the new content in place.
  // With originalFd, bytes that another process appended to the original
  // after its size was checked (checkedSize), in the moment between the
  // check and the rename, are carried over to the end of the new file.
  bool Commit(const std::function<bool()>& stillSame = {}, int originalFd = -1, qint64 checkedSize = -1);
  // Removes the temporary file; the target stays as it is.
  void Discard();

  TStage FailedStage() const { return failedStage_; }
  // The failing system call and its error text.
  QString ErrorString() const { return error_; }
  int ErrorNumber() const { return errno_; }
  // The temporary file's path: a named one's from Open on, an unnamed one's
  // once it is linked (empty before).
  QString TempPath() const { return tempPath_; }
  bool IsUnnamed() const { return unnamed_; }
  // The file that Commit replaces (symbolic links resolved).
  QString TargetPath() const { return target_; }

 private:
  bool Fail(TStage stage, const char* what);
  bool FailWith(TStage stage, const QString& why, int error);
  bool LinkUnnamed();
  void CarryOverAppended(int originalFd, qint64 checkedSize);

  QString target_;
  QString tempPath_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool namedOnly_ = false;
  bool identityCarried_ = false;
  TStage failedStage_ = TStage::None;
  QString error_;
  int errno_ = 0;
};

// The name pattern of this program's named temporary files.
bool IsTempFileName(const QString& fileName);

// Removes the named temporary files of this program in a folder that no live
// writer holds (a killed writer's leftovers). Returns how many were removed.
int RemoveStaleTempFiles(const QString& folder);

}  // namespace jz
