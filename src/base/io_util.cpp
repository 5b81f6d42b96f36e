/*
 * Wraps reads and writes that may stop short in loops, and builds whole-file reading and
 * replacement on them. Reads return the count reached, so callers compare it with what they asked
 * for; writes return success or leave the reason in errno. Interrupted system calls are repeated.
 */
#include "base/io_util.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {

qint64 ReadFully(QIODevice& device, char* data, qint64 n) {
  qint64 total = 0;
  while (total < n) {
    const qint64 got = device.read(data + total, n - total);
    // End of data and a read error both stop here; the caller sees just a short count.
    if (got <= 0) break;
    total += got;
  }
  return total;
}

QByteArray ReadFully(QIODevice& device, qint64 n) {
  QByteArray out;
  if (n <= 0) return out;
  if (!device.isSequential()) {
    // A declared size is not trusted: allocate only what the device still holds.
    const qint64 bound = std::min(n, std::max<qint64>(0, device.size() - device.pos()));
    out.resize(bound);
    out.resize(ReadFully(device, out.data(), bound));
    return out;
  }
  // A sequential device cannot tell what it holds: grow in steps.
  constexpr qint64 kStep = 1 << 16;
  while (out.size() < n) {
    const qsizetype at = out.size();
    // For n = 100000 the steps are 65536 and 34464 bytes, so a large n costs memory only as data
    // arrives.
    out.resize(at + std::min(kStep, n - at));
    const qint64 got = ReadFully(device, out.data() + at, out.size() - at);
    out.resize(at + got);
    if (got == 0) break;
  }
  return out;
}

namespace {

// The loop of WriteFully and WriteFullyAt; write(data, size, done) is one
// system call for the bytes left, done of them written before.
template <typename TWrite>
bool WriteLoop(const char* data, qint64 size, TWrite write) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = write(data + done, static_cast<size_t>(size - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for callers that report it.
      if (n == 0) errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

qint64 PreadFully(int fd, char* data, qint64 n, qint64 offset) {
  qint64 done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, data + done, static_cast<size_t>(n - done), static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // An error discards the count of earlier bytes, while end of file returns it.
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool WriteFully(int fd, const char* data, qint64 size) {
  return WriteLoop(data, size, [fd](const char* from, size_t n, qint64) { return ::write(fd, from, n); });
}

bool WriteFullyAt(int fd, const char* data, qint64 size, qint64 offset) {
  return WriteLoop(data, size, [fd, offset](const char* from, size_t n, qint64 done) {
    return ::pwrite(fd, from, n, static_cast<off_t>(offset + done));
  });
}

int SyncFolder(const QByteArray& folder) {
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  // errno is saved before close, which may change it.
  const int result = ::fsync(dirFd) == 0 ? 0 : errno;
  ::close(dirFd);
  return result;
}

QByteArray ReadWholeRegularFile(const QByteArray& path, qint64 cap, struct stat* info) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_NOFOLLOW refuses a link
  // as the last path component.
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray bytes;
  struct stat st {};
  // Checking the open descriptor ties the result to the file that is read. An empty, oversized or
  // non-regular file gives an empty array and leaves info untouched.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= cap) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    if (PreadFully(fd, bytes.data(), bytes.size(), 0) != bytes.size()) bytes.clear();
    if (info != nullptr) *info = st;
  }
  ::close(fd);
  return bytes;
}

bool ReplaceFileUnsynced(const QByteArray& path, const QByteArray& bytes) {
  static std::atomic<unsigned> counter{0};
  // The temporary file lies beside the target, so rename stays within one folder and swaps the
  // name in one step. Process id and counter keep concurrent callers apart.
  const QByteArray temp = path + ".tmp-" + QByteArray::number(::getpid()) + '-' +
                          QByteArray::number(counter.fetch_add(1, std::memory_order_relaxed));
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteFully(fd, bytes.constData(), bytes.size());
  // Close can report a delayed write error, so it must succeed before the old file is replaced.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.constData(), path.constData()) != 0) {
    ::unlink(temp.constData());
    return false;
  }
  return true;
}

}  // namespace jz
