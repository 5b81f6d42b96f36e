/*
 * Decides whether a path leads to a regular file, judging by the file's mode bits rather than its
 * name. OpenRegularDescriptor checks the descriptor it has just opened, so the file tested is the
 * file used, and OpenRegularFile hands that descriptor to a QFile. The other two checks only look
 * at the path, so their answer can be outdated by the time a caller acts on it.
 */
#include "base/regular_file.h"

#include "base/file_names.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
// As 0 the flag drops out of the OR in open.
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

namespace jz {

TCoreError TOpenOutcome::Error(const QString& path) const {
  switch (Failure) {
    case TOpenFailure::None: return {};
    case TOpenFailure::NotFound: return TCoreError(TErrorKind::FileNotFound, path);
    case TOpenFailure::NotRegular: return TCoreError(TErrorKind::FileNotRegular, path);
    case TOpenFailure::Failed: break;
  }
  return TCoreError(TErrorKind::FileNotOpened, path).WithErrno(Errno);
}

int OpenRegularDescriptor(const QString& path, bool write, struct stat& info, TOpenOutcome& out) {
  out = TOpenOutcome();
  const QByteArray name = EncodeFileName(path);
  const int fd = ::open(name.constData(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.Errno = errno;
    // A socket gives ENXIO, a folder opened for writing EISDIR; a folder opened read-only succeeds
    // here and is caught by fstat below.
    out.Failure = out.Errno == ENOENT ? TOpenFailure::NotFound
                  : out.Errno == ENXIO || out.Errno == EISDIR ? TOpenFailure::NotRegular
                                                               : TOpenFailure::Failed;
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    out.Errno = errno;
    out.Failure = TOpenFailure::NotRegular;
    ::close(fd);
    return -1;
  }
  return fd;
}

TOpenOutcome OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode) {
  TOpenOutcome out;
  // ReadWrite contains the WriteOnly bit, so both modes open O_RDWR.
  const bool write = mode.testFlag(QIODevice::WriteOnly);
  struct stat st {};
  const int fd = OpenRegularDescriptor(path, write, st, out);
  if (fd < 0) return out;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  QIODevice::OpenMode qtMode = write ? QIODevice::ReadWrite : QIODevice::ReadOnly;
  if (mode.testFlag(QIODevice::Unbuffered)) qtMode |= QIODevice::Unbuffered;
  if (!file.open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
    // QFile::open returns only a bool, hence a fixed errno.
    out.Errno = EIO;
    out.Failure = TOpenFailure::Failed;
    ::close(fd);
  }
  return out;
}

bool IsRegularFile(const QString& path) {
  struct stat st {};
  return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString CheckReplaceableTarget(const QString& path, bool noSymlink) {
  const QByteArray name = EncodeFileName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return QString();
  if (S_ISLNK(st.st_mode)) {
    if (noSymlink) return QStringLiteral("a symbolic link");
    // This stat overwrites the link's own mode, so the test below judges its target; a dangling
    // link counts as replaceable.
    if (::stat(name.constData(), &st) != 0) return QString();
  }
  if (!S_ISREG(st.st_mode)) return QStringLiteral("not a regular file");
  return QString();
}

}  // namespace jz
