#include "base/safe_file.h"

#include "base/file_names.h"
#include "base/io_util.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

QByteArray FolderOf(const QString& target) {
  QByteArray folder = EncodeFileName(QFileInfo(target).absolutePath());
  return folder;
}

// "<folder>/.<name>.jz-" before the six random characters and ".tmp".
QByteArray TempPrefix(const QString& target) {
  QByteArray prefix = FolderOf(target);
  if (!prefix.endsWith('/')) prefix += '/';
  prefix += '.';
  prefix += TruncateUtf8(EncodeFileName(FileNamePart(target)), kMaxBaseNameBytes);
  prefix += ".jz-";
  return prefix;
}

QByteArray RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  QByteArray s(6, 'A');
  for (char& c : s) c = kChars[random() % (sizeof(kChars) - 1)];
  return s;
}

// The names of a descriptor's extended attributes; false when they cannot be listed.
bool ListAttributes(int fd, std::vector<QByteArray>& names) {
  names.clear();
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without attributes has none to lose
    if (size == 0) return true;
    QByteArray buffer(size, '\0');
    const ssize_t got = ::flistxattr(fd, buffer.data(), static_cast<size_t>(buffer.size()));
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    for (const QByteArray& name : buffer.left(got).split('\0')) {
      if (!name.isEmpty()) names.push_back(name);
    }
    return true;
  }
  return false;
}

bool ReadAttribute(int fd, const QByteArray& name, QByteArray& value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
    if (size < 0) return false;
    value = QByteArray(size, '\0');
    if (size == 0) return true;
    const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), static_cast<size_t>(value.size()));
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value.truncate(got);
    return true;
  }
  return false;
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
  return FailWith(stage, QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(saved))),
                  saved);
}

bool TSafeFile::FailWith(TStage stage, const QString& why, int error) {
  failedStage_ = stage;
  error_ = why;
  errno_ = error;
  if (stage != TStage::SyncFolder) Discard();
  return false;
}

bool TSafeFile::Open() {
  if (fd_ >= 0) return true;
  failedStage_ = TStage::None;
  identityCarried_ = false;
  if (!namedOnly_) {
    // Unnamed until complete. File systems without O_TMPFILE say EOPNOTSUPP
    // (or EISDIR/EINVAL on old kernels); every other failure would hit a
    // named file just as well.
    const int fd = ::open(FolderOf(target_).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      unnamed_ = true;
      ::flock(fd_, LOCK_EX);
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Fail(TStage::Create, "creating the temporary file");
    }
  }
  QByteArray pattern = TempPrefix(target_) + "XXXXXX.tmp";
  const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) return Fail(TStage::Create, "creating the temporary file");
  fd_ = fd;
  unnamed_ = false;
  tempPath_ = DecodeFileName(pattern);
  // Held until the writer is done: a concurrent scan never removes a live file.
  ::flock(fd_, LOCK_EX);
  return true;
}

bool TSafeFile::CarryIdentityFrom(int originalFd) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(TStage::Identity, "carrying the identity over");
  }
  struct stat original {};
  struct stat temp {};
  if (::fstat(originalFd, &original) != 0 || ::fstat(fd_, &temp) != 0) {
    return Fail(TStage::Identity, "reading the file's identity");
  }
  if (original.st_nlink > 1) {
    return FailWith(TStage::Identity, QStringLiteral("the file has %1 links").arg(original.st_nlink), EMLINK);
  }
  if ((original.st_uid != temp.st_uid || original.st_gid != temp.st_gid) &&
      ::fchown(fd_, original.st_uid, original.st_gid) != 0) {
    return Fail(TStage::Identity, "setting the owner and group");
  }
  std::vector<QByteArray> names;
  std::vector<QByteArray> present;
  if (!ListAttributes(originalFd, names)) return Fail(TStage::Identity, "listing the extended attributes");
  if (!ListAttributes(fd_, present)) return Fail(TStage::Identity, "listing the extended attributes");
  // What the new file got by itself (a folder's default ACL) but the original lacks goes.
  for (const QByteArray& name : present) {
    if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(fd_, name.constData()) != 0) {
      return FailWith(TStage::Identity,
                      QStringLiteral("the extended attribute %1 cannot be removed: %2")
                          .arg(QString::fromUtf8(name), QString::fromLocal8Bit(std::strerror(errno))),
                      errno);
    }
  }
  for (const QByteArray& name : names) {
    QByteArray value;
    if (!ReadAttribute(originalFd, name, value) ||
        ::fsetxattr(fd_, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0) {
      return FailWith(TStage::Identity,
                      QStringLiteral("the extended attribute %1 cannot be copied: %2")
                          .arg(QString::fromUtf8(name), QString::fromLocal8Bit(std::strerror(errno))),
                      errno);
    }
  }
  // After the owner (which clears set-id bits) and the ACL (whose mask it matches).
  if (::fchmod(fd_, original.st_mode & 07777) != 0) return Fail(TStage::Identity, "setting the permissions");
  identityCarried_ = true;
  return true;
}

bool TSafeFile::Write(QByteArrayView bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(TStage::Write, "writing the temporary file");
  }
  if (!WriteFully(fd_, bytes.data(), bytes.size())) return Fail(TStage::Write, "writing the temporary file");
  return true;
}

bool TSafeFile::LinkUnnamed() {
  // linkat with AT_EMPTY_PATH needs a capability; the descriptor's /proc
  // entry followed as a link does not.
  const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd_);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QByteArray name = TempPrefix(target_) + RandomSuffix() + ".tmp";
    if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = DecodeFileName(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool TSafeFile::Commit(const std::function<bool()>& stillSame, int originalFd, qint64 checkedSize) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(TStage::Write, "committing the temporary file");
  }
  const QByteArray target = EncodeFileName(target_);
  if (!identityCarried_) {
    struct stat original {};
    const mode_t mode = ::stat(target.constData(), &original) == 0 ? (original.st_mode & 07777)
                                                                    : (0666 & ~CurrentUmask());
    if (::fchmod(fd_, mode) != 0) return Fail(TStage::Sync, "setting the temporary file's permissions");
  }
  if (::fsync(fd_) != 0) return Fail(TStage::Sync, "syncing the temporary file");
  if (stillSame && !stillSame()) {
    return FailWith(TStage::Changed, QStringLiteral("the file changed while it was rewritten"), 0);
  }
  if (unnamed_ && !LinkUnnamed()) return Fail(TStage::Rename, "linking the temporary file into the folder");
  if (::rename(EncodeFileName(tempPath_).constData(), target.constData()) != 0) {
    return Fail(TStage::Rename, "renaming the temporary file over the original");
  }
  tempPath_.clear();
  if (originalFd >= 0 && checkedSize >= 0) CarryOverAppended(originalFd, checkedSize);
  // The lock goes with the descriptor; the file now is the target.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    // The content was synced before the rename: nothing is lost.
  }
  const int syncError = SyncFolder(FolderOf(target_));
  if (syncError != 0) {
    errno = syncError;
    return Fail(TStage::SyncFolder, "syncing the folder");
  }
  return true;
}

void TSafeFile::CarryOverAppended(int originalFd, qint64 checkedSize) {
  // An appending process that opened the old file before the rename wrote
  // its bytes there; they belong at the end of the new file.
  qint64 copied = checkedSize;
  QByteArray buffer;
  for (int round = 0; round < 64; ++round) {
    struct stat st {};
    if (::fstat(originalFd, &st) != 0 || st.st_size <= copied) break;
    const qint64 extra = qMin<qint64>(st.st_size - copied, qint64(1) << 20);
    buffer.resize(static_cast<qsizetype>(extra));
    const ssize_t got = ::pread(originalFd, buffer.data(), static_cast<size_t>(extra), static_cast<off_t>(copied));
    if (got <= 0) break;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0 || ::pwrite(fd_, buffer.constData(), static_cast<size_t>(got), end) != got) break;
    copied += got;
  }
  if (copied > checkedSize) ::fsync(fd_);
}

void TSafeFile::Discard() {
  // The name goes first, while the lock is still held.
  if (!tempPath_.isEmpty()) {
    ::unlink(EncodeFileName(tempPath_).constData());
    tempPath_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool IsTempFileName(const QString& fileName) {
  // Most names fail this at once; the expression is compiled only for a
  // name that may be one.
  if (!fileName.startsWith(u'.') || !fileName.endsWith(QLatin1String(".tmp"))) return false;
  static const QRegularExpression pattern(QStringLiteral("^\\..+\\.jz-[A-Za-z0-9]{6}\\.tmp$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern.match(fileName).hasMatch();
}

int RemoveStaleTempFiles(const QString& folder) {
  const QByteArray dirName = EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder);
  DIR* dir = ::opendir(dirName.constData());
  if (!dir) return 0;
  int removed = 0;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = DecodeFileName(QByteArrayView(entry->d_name));
    if (!IsTempFileName(name)) continue;
    // Never a link or anything else that is not a regular file; never block.
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // No live writer holds it. The same file still under that name?
      struct stat now {};
      if (::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
          now.st_dev == st.st_dev && ::unlinkat(dirFd, entry->d_name, 0) == 0) {
        ++removed;
      }
    }
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

}  // namespace jz
