#include "base/safe_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

// Keeps the temporary name within the usual 255-byte name limit.
constexpr qsizetype kMaxBaseNameBytes = 200;

QByteArray TruncateUtf8(QByteArray name, qsizetype maxBytes) {
  if (name.size() <= maxBytes) return name;
  qsizetype end = maxBytes;
  // Never cut inside a multi-byte character: step back over continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.truncate(end);
  return name;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

TSafeFile::TSafeFile(const QString& targetPath) : target_(targetPath) {
  const QString canonical = QFileInfo(targetPath).canonicalFilePath();
  if (!canonical.isEmpty()) target_ = canonical;
}

TSafeFile::~TSafeFile() {
  Discard();
}

bool TSafeFile::Fail(TStage stage, const char* what) {
  const int saved = errno;
  failedStage_ = stage;
  error_ = QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(saved)));
  if (stage != TStage::SyncFolder) Discard();
  return false;
}

bool TSafeFile::Open() {
  if (fd_ >= 0) return true;
  failedStage_ = TStage::None;
  const QFileInfo info(target_);
  QByteArray pattern = QFile::encodeName(info.absolutePath());
  if (!pattern.endsWith('/')) pattern += '/';
  pattern += '.';
  pattern += TruncateUtf8(QFile::encodeName(info.fileName()), kMaxBaseNameBytes);
  pattern += ".jz-XXXXXX.tmp";
  const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) return Fail(TStage::Create, "creating the temporary file");
  fd_ = fd;
  tempPath_ = QFile::decodeName(pattern);
  return true;
}

bool TSafeFile::Write(QByteArrayView bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(TStage::Write, "writing the temporary file");
  }
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(TStage::Write, "writing the temporary file");
    }
    if (n == 0) {
      errno = EIO;
      return Fail(TStage::Write, "writing the temporary file");
    }
    data += n;
    left -= n;
  }
  return true;
}

bool TSafeFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(TStage::Write, "committing the temporary file");
  }
  const QByteArray target = QFile::encodeName(target_);
  struct stat original {};
  const mode_t mode = ::stat(target.constData(), &original) == 0 ? (original.st_mode & 07777)
                                                                  : (0666 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) return Fail(TStage::Sync, "setting the temporary file's permissions");
  if (::fsync(fd_) != 0) return Fail(TStage::Sync, "syncing the temporary file");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(TStage::Sync, "closing the temporary file");
  if (::rename(QFile::encodeName(tempPath_).constData(), target.constData()) != 0) {
    return Fail(TStage::Rename, "renaming the temporary file over the original");
  }
  tempPath_.clear();
  const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return Fail(TStage::SyncFolder, "opening the folder to sync it");
  const bool synced = ::fsync(dirFd) == 0;
  const int syncErrno = errno;
  ::close(dirFd);
  if (!synced) {
    errno = syncErrno;
    return Fail(TStage::SyncFolder, "syncing the folder");
  }
  return true;
}

void TSafeFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.isEmpty()) {
    ::unlink(QFile::encodeName(tempPath_).constData());
    tempPath_.clear();
  }
}

}  // namespace jz
