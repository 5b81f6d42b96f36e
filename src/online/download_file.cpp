/*
 * Stores downloaded bytes so that the target name shows either its old state or the complete new
 * file. WriteDownloadFile refuses links and special files, fills a temporary file in the same
 * folder through WriteAll, syncs it and renames it over the target. If a step fails before the
 * rename is done, the temporary file is removed and the errno is reported.
 */
#include "online/download_file.h"

#include "base/file_names.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

constexpr int kMaxNameAttempts = 100;

// Null means the system's write. The pointer is not synchronised, so it must not be changed while
// another thread is writing.
TDownloadWriteFunction gWrite = nullptr;

ssize_t CallWrite(int fd, const void* data, size_t size) {
  return gWrite ? gWrite(fd, data, size) : ::write(fd, data, size);
}

TCoreStatus Failure(TErrorKind kind, const QString& path, int error = 0) {
  TCoreError failure(kind, DisplayFileName(path));
  if (error != 0) failure.WithErrno(error);
  return TCoreStatus::Failure(std::move(failure));
}

bool WriteAll(int fd, const QByteArray& bytes, int& error) {
  const char* data = bytes.constData();
  size_t left = static_cast<size_t>(bytes.size());
  // write may take fewer bytes than offered: of 1000 bytes it may store 600, and the next round
  // offers the other 400. Empty data succeeds without a call.
  while (left > 0) {
    const ssize_t n = CallWrite(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that stores nothing without an error is a full disk by another name.
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TDownloadWriteFunction SetDownloadWriteFunction(TDownloadWriteFunction function) {
  const TDownloadWriteFunction previous = gWrite;
  gWrite = function;
  return previous;
}

TCoreStatus WriteDownloadFile(const QString& path, const QByteArray& bytes) {
  const QByteArray target = EncodeFileName(path);
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and report its target.
  if (::lstat(target.constData(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      return Failure(TErrorKind::DownloadTargetIsLink, path);
    }
    if (!S_ISREG(st.st_mode)) return Failure(TErrorKind::DownloadTargetNotRegular, path);
  }
  const QFileInfo info(path);
  // The temporary file goes into the target's folder because rename cannot cross file systems.
  const QString folder = info.path();

  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
    // A hidden name that never ends in a picture or MP3 extension.
    const QString name = QStringLiteral("%1/.%2.%3.part")
                             .arg(folder, info.fileName())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    temporary = EncodeFileName(name);
    // 0666 less the umask, as any new file of the user's.
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Failure(TErrorKind::DownloadNotWritten, path, errno);
  }
  if (fd < 0) return Failure(TErrorKind::DownloadNotWritten, path, EEXIST);

  int error = 0;
  bool ok = WriteAll(fd, bytes, error);
  // Synced before the rename, so that after a crash the target name does not stand for unwritten
  // data.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // Closed even after a failure, but the first error is the one kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // rename replaces whatever entry is at the target by the new file; it never writes through a link.
  if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.constData());
    return Failure(TErrorKind::DownloadNotWritten, path, error);
  }
  // Syncing the folder makes the rename itself durable. The file is already in place, so a failure
  // here is ignored.
  const int dir = ::open(EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace jz
