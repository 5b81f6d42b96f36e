#pragma once

// Entries that are not what their name says, made in a test's own folder:
// FIFOs, device nodes, symbolic links, names that are not UTF-8.
//
//   jz::test::TRawNames raw;  // declared after the TTempDir: unlinks first
//   const QString path = raw.Write(dir.Path(), "caf\xe9.mp3", bytes);

#include "base/file_names.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace jz::test {

// A FIFO at path; false when it cannot be made.
inline bool MakeFifo(const QString& path) { return ::mkfifo(EncodeFileName(path).constData(), 0644) == 0; }

// A character device with the null device's numbers (1, 3) at path. Empty
// when made; else why not (mknod needs root or CAP_MKNOD), for GTEST_SKIP.
inline QString MakeNullDevice(const QString& path) {
  if (::mknod(EncodeFileName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) return QString();
  return QStringLiteral("mknod not permitted here: ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A symbolic link at path pointing at target (taken as it is).
inline bool MakeSymlink(const QString& target, const QString& path) {
  return ::symlink(EncodeFileName(target).constData(), EncodeFileName(path).constData()) == 0;
}

// True when something (of any kind, a dangling link too) is at path.
inline bool EntryExists(const QString& path) {
  struct stat st {};
  return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

// The kind of the entry at path as lstat sees it (S_IFMT bits), 0 if none.
inline unsigned EntryKind(const QString& path) {
  struct stat st {};
  return ::lstat(EncodeFileName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0u;
}

// Files whose names are given as raw bytes (not necessarily UTF-8). Qt
// cannot remove such names, so they are unlinked when this goes away.
class TRawNames {
 public:
  TRawNames() = default;
  TRawNames(const TRawNames&) = delete;
  TRawNames& operator=(const TRawNames&) = delete;
  ~TRawNames() {
    for (const QByteArray& path : paths_) ::unlink(path.constData());
  }

  // The path of folder + "/" + rawName, as the program holds it (escaped).
  static QString PathOf(const QString& folder, const QByteArray& rawName) {
    return DecodeFileName(EncodeFileName(folder) + '/' + rawName);
  }

  // Creates the file with the bytes; returns its path as the program holds it.
  QString Write(const QString& folder, const QByteArray& rawName, const QByteArray& bytes) {
    const QByteArray path = EncodeFileName(folder) + '/' + rawName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
      (void)written;
      ::close(fd);
    }
    Remember(path);
    return DecodeFileName(path);
  }

  // Unlinks this name too when this goes away (for names a test made by
  // other means, or that the program may create).
  void Remember(const QByteArray& rawPath) { paths_.append(rawPath); }

  // The content of a file by its raw path; empty when it cannot be read.
  static QByteArray Read(const QString& path) {
    QByteArray out;
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    ::close(fd);
    return out;
  }

 private:
  QList<QByteArray> paths_;
};

}  // namespace jz::test
