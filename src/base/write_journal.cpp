#include "base/write_journal.h"

#include "base/file_names.h"
#include "base/io_util.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Journal file layout (little-endian):
//   "JZJRNL01"  u64 body size  u64 body checksum  body
//   body: u32 entry count, then per entry a fixed part and its data:
//     u8 kind (1 region undo, 2 whole-file redo), u32 path length, path bytes,
//     u64 device, u64 inode, i64 size, i64 mtime s, i64 mtime ns, i64 ctime s,
//     i64 ctime ns (the file before the write), i64 new size,
//     i64 old length, u64 old checksum, i64 new length, u64 new checksum,
//     i64 data length, data (undo: the old region; redo: the new content).
// The body checksum chains Checksum64 over the count and each fixed part in
// turn; each data must match its checksum in the fixed part (the old one for
// undo, the new one for redo). So a journal whose writing was cut off is
// recognised.

namespace jz {
namespace {

constexpr char kMagic[8] = {'J', 'Z', 'J', 'R', 'N', 'L', '0', '1'};
constexpr qsizetype kHeaderSize = 24;
constexpr quint8 kKindRegion = 1;
constexpr quint8 kKindWholeFile = 2;

thread_local TWriteBatch* g_current = nullptr;
bool g_journalDisabled = false;

// ---- the checksum ----

constexpr std::uint64_t P1 = 11400714785074694791ULL;
constexpr std::uint64_t P2 = 14029467366897019727ULL;
constexpr std::uint64_t P3 = 1609587929392839161ULL;
constexpr std::uint64_t P4 = 9650029242287828579ULL;
constexpr std::uint64_t P5 = 2870177450012600261ULL;

inline std::uint64_t Rotl(std::uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}
inline std::uint64_t Read64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint32_t Read32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * P2;
  acc = Rotl(acc, 31);
  return acc * P1;
}
inline std::uint64_t Merge(std::uint64_t acc, std::uint64_t val) {
  acc ^= Round(0, val);
  return acc * P1 + P4;
}

// ---- little-endian fields ----

void Put(QByteArray& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

class TReader {
 public:
  TReader(const QByteArray& bytes, qsizetype pos) : bytes_(bytes), pos_(pos) {}
  bool Get(std::uint64_t& v, int n) {
    if (bytes_.size() - pos_ < n) return false;
    v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += n;
    return true;
  }
  bool GetSigned(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!Get(u, 8)) return false;
    v = static_cast<std::int64_t>(u);
    return true;
  }
  bool Take(qsizetype n, QByteArray& out) {
    if (n < 0 || bytes_.size() - pos_ < n) return false;
    out = bytes_.mid(pos_, n);
    pos_ += n;
    return true;
  }
  qsizetype Pos() const { return pos_; }

 private:
  const QByteArray& bytes_;
  qsizetype pos_;
};

// ---- system calls with their loops ----

QString ErrnoText(int error) {
  if (error == EFBIG) return QStringLiteral("file too large (file size limit)");
  return QString::fromLocal8Bit(std::strerror(error));
}

bool WriteAll(int fd, const QByteArray& bytes) { return WriteFully(fd, bytes.constData(), bytes.size()); }

bool ReadAt(int fd, QByteArray& out, qint64 size, qint64 offset) {
  out = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
  qint64 got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, static_cast<size_t>(size - got), static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += n;
  }
  out.truncate(static_cast<qsizetype>(got));
  return got == size;
}

bool SyncData(int fd) {
  return ::fdatasync(fd) == 0;
}

QString AbsoluteFolderOf(const QString& path) {
  return QFileInfo(path).absolutePath();
}

// ---- journal files ----

struct TOpenJournal {
  int Fd = -1;
  QString Path;
  QString Error;
};

// Creates a journal in folder and holds its lock; the name is checked to
// still be this file once the lock is held (a recovery may have taken an
// empty journal for a dead one meanwhile).
TOpenJournal CreateJournalIn(const QString& folder) {
  TOpenJournal out;
  for (int attempt = 0; attempt < 8; ++attempt) {
    QByteArray pattern = EncodeFileName(folder);
    if (!pattern.endsWith('/')) pattern += '/';
    pattern += ".jz-journal-XXXXXX.jzj";
    const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0) {
      out.Error = QStringLiteral("creating the journal in %1: %2").arg(DisplayFileName(folder), ErrnoText(errno));
      return out;
    }
    ::flock(fd, LOCK_EX);
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::stat(pattern.constData(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev) {
      out.Fd = fd;
      out.Path = DecodeFileName(pattern);
      out.Error.clear();
      return out;
    }
    ::close(fd);
  }
  out.Error = QStringLiteral("creating the journal: its name was taken away");
  return out;
}

bool MakeFolders(const QByteArray& path) {
  // mkdir -p with private folders.
  for (qsizetype i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const QByteArray part = path.left(i);
      if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Writes the entries of the live writes into the journal and syncs it and
// its folder; false (errno set) when any of it fails.
bool WriteJournal(const TOpenJournal& journal, const std::vector<TPendingWrite>& queued,
                  const std::vector<std::size_t>& live) {
  // The fixed parts; the data are written from the entries themselves.
  std::vector<QByteArray> fixed;
  QByteArray count;
  Put(count, live.size(), 4);
  std::uint64_t sum = Checksum64(count);
  qint64 bodySize = count.size();
  for (std::size_t i : live) {
    const TPendingWrite& w = queued[i];
    QByteArray f;
    const QByteArray path = EncodeFileName(w.Path);
    Put(f, w.WholeFile ? kKindWholeFile : kKindRegion, 1);
    Put(f, static_cast<std::uint64_t>(path.size()), 4);
    f += path;
    Put(f, w.Identity.Device, 8);
    Put(f, w.Identity.Inode, 8);
    Put(f, static_cast<std::uint64_t>(w.Identity.Size), 8);
    Put(f, static_cast<std::uint64_t>(w.Identity.MTimeSec), 8);
    Put(f, static_cast<std::uint64_t>(w.Identity.MTimeNsec), 8);
    Put(f, static_cast<std::uint64_t>(w.Identity.CTimeSec), 8);
    Put(f, static_cast<std::uint64_t>(w.Identity.CTimeNsec), 8);
    Put(f, static_cast<std::uint64_t>(w.WholeFile ? w.NewBytes.size() : w.Identity.Size), 8);
    Put(f, static_cast<std::uint64_t>(w.WholeFile ? 0 : w.Offset), 8);
    std::uint64_t oldSum = Checksum64(w.OldBytes);
    if (w.WholeFile && w.TailLength > 0) {
      oldSum = Checksum64(w.NewBytes.constData() + w.TailInNew, static_cast<std::size_t>(w.TailLength), oldSum);
    }
    Put(f, static_cast<std::uint64_t>(w.WholeFile ? w.Identity.Size : w.OldBytes.size()), 8);
    Put(f, oldSum, 8);
    Put(f, static_cast<std::uint64_t>(w.NewBytes.size()), 8);
    Put(f, Checksum64(w.NewBytes), 8);
    const QByteArray& data = w.WholeFile ? w.NewBytes : w.OldBytes;
    Put(f, static_cast<std::uint64_t>(data.size()), 8);
    // The data is covered by its own checksum in the fixed part (old bytes
    // for undo, new for redo), so the chain need not hash it a second time.
    sum = Checksum64(f, sum);
    bodySize += f.size() + data.size();
    fixed.push_back(std::move(f));
  }
  QByteArray header(kMagic, 8);
  Put(header, static_cast<std::uint64_t>(bodySize), 8);
  Put(header, sum, 8);
  bool ok = WriteAll(journal.Fd, header) && WriteAll(journal.Fd, count);
  for (std::size_t k = 0; ok && k < live.size(); ++k) {
    const TPendingWrite& w = queued[live[k]];
    ok = WriteAll(journal.Fd, fixed[k]) && WriteAll(journal.Fd, w.WholeFile ? w.NewBytes : w.OldBytes);
  }
  if (!ok || !SyncData(journal.Fd)) return false;
  const int error = SyncFolder(EncodeFileName(AbsoluteFolderOf(journal.Path)));
  errno = error;
  return error == 0;
}

}  // namespace

std::uint64_t Checksum64(const char* data, std::size_t size, std::uint64_t seed) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* const end = p + size;
  std::uint64_t h;
  if (size >= 32) {
    std::uint64_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
    const unsigned char* const limit = end - 32;
    do {
      v1 = Round(v1, Read64(p));
      v2 = Round(v2, Read64(p + 8));
      v3 = Round(v3, Read64(p + 16));
      v4 = Round(v4, Read64(p + 24));
      p += 32;
    } while (p <= limit);
    h = Rotl(v1, 1) + Rotl(v2, 7) + Rotl(v3, 12) + Rotl(v4, 18);
    h = Merge(h, v1);
    h = Merge(h, v2);
    h = Merge(h, v3);
    h = Merge(h, v4);
  } else {
    h = seed + P5;
  }
  h += static_cast<std::uint64_t>(size);
  while (p + 8 <= end) {
    h ^= Round(0, Read64(p));
    h = Rotl(h, 27) * P1 + P4;
    p += 8;
  }
  if (p + 4 <= end) {
    h ^= static_cast<std::uint64_t>(Read32(p)) * P1;
    h = Rotl(h, 23) * P2 + P3;
    p += 4;
  }
  while (p < end) {
    h ^= (*p) * P5;
    h = Rotl(h, 11) * P1;
    ++p;
  }
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  return h;
}

QString JournalStateFolder() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || !base.startsWith(u'/')) base = qEnvironmentVariable("HOME") + QStringLiteral("/.local/state");
  return base + QStringLiteral("/jacketizer");
}

bool IsJournalFileName(const QString& fileName) {
  // Most names fail this at once; the expression is compiled only for a
  // name that may be one.
  if (!fileName.startsWith(QLatin1String(".jz-journal-")) || !fileName.endsWith(QLatin1String(".jzj"))) return false;
  static const QRegularExpression pattern(QStringLiteral("^\\.jz-journal-[A-Za-z0-9]{6}\\.jzj$"));
  return pattern.match(fileName).hasMatch();
}

// ---- the batch ----

TWriteBatch::TWriteBatch(bool makeCurrent, qint64 byteCap) : current_(makeCurrent), byteCap_(byteCap) {
  if (current_) {
    previous_ = g_current;
    g_current = this;
  }
}

TWriteBatch::~TWriteBatch() {
  Flush();
  if (current_) g_current = previous_;
}

TWriteBatch* TWriteBatch::Current() {
  return g_current;
}

void TWriteBatch::SetJournalDisabledForBenchmarks(bool disabled) {
  g_journalDisabled = disabled;
}

int TWriteBatch::Queue(TPendingWrite&& write) {
  const int ticket = static_cast<int>(results_.size());
  results_.push_back({});
  queuedBytes_ += write.NewBytes.size() + write.OldBytes.size();
  queued_.push_back(std::move(write));
  tickets_.push_back(ticket);
  return ticket;
}

bool TWriteBatch::ShouldFlush() const {
  return queuedBytes_ >= byteCap_ || static_cast<int>(queued_.size()) >= kMaxQueued;
}

bool TWriteBatch::HasQueuedFile(const TFileIdentity& identity) const {
  for (const TPendingWrite& w : queued_) {
    if (w.Identity.SameFile(identity)) return true;
  }
  return false;
}

void TWriteBatch::Flush() {
  if (queued_.empty()) return;
  std::vector<TPendingWrite> queued;
  std::vector<int> tickets;
  queued.swap(queued_);
  tickets.swap(tickets_);
  queuedBytes_ = 0;

  // The commit point: each file must still be the one that was read.
  std::vector<std::size_t> live;
  for (std::size_t i = 0; i < queued.size(); ++i) {
    TPendingWrite& w = queued[i];
    const TFileIdentity now = TFileIdentity::OfDescriptor(w.Fd);
    const TFileIdentity named = TFileIdentity::OfPath(w.Path);
    if (!now.Unchanged(w.Identity) || !named.SameFile(w.Identity)) {
      results_[tickets[i]] = {TPendingOutcome::Changed, 0, TCoreError(TErrorKind::TagFileChanged, w.Path)};
      ::close(w.Fd);
      w.Fd = -1;
    } else {
      live.push_back(i);
    }
  }
  if (live.empty()) return;

  // One journal for all of them, beside the files when they share a folder
  // that can be written (and has room), else in the state folder.
  TOpenJournal journal;
  if (!g_journalDisabled) {
    QString folder = AbsoluteFolderOf(queued[live.front()].Path);
    for (std::size_t i : live) {
      if (AbsoluteFolderOf(queued[i].Path) != folder) folder.clear();
    }
    QStringList places;
    if (!folder.isEmpty()) places.append(folder);
    places.append(JournalStateFolder());
    QString error;
    int errorNumber = 0;
    for (const QString& place : places) {
      if (place != folder && !MakeFolders(EncodeFileName(place))) {
        errorNumber = errno;
        error = QStringLiteral("creating %1: %2").arg(DisplayFileName(place), ErrnoText(errno));
        continue;
      }
      journal = CreateJournalIn(place);
      if (journal.Fd < 0) {
        errorNumber = errno;
        error = journal.Error;
        continue;
      }
      if (WriteJournal(journal, queued, live)) break;
      errorNumber = errno;
      error = QStringLiteral("writing the journal: %1").arg(ErrnoText(errno));
      ::unlink(EncodeFileName(journal.Path).constData());
      ::close(journal.Fd);
      journal = TOpenJournal{};
    }
    if (journal.Fd < 0) {
      // Nothing was overwritten: every file keeps its old bytes.
      for (std::size_t i : live) {
        results_[tickets[i]] = {TPendingOutcome::Failed, errorNumber,
                                TCoreError(TErrorKind::JournalNotWritten, queued[i].Path)
                                    .WithErrno(errorNumber)
                                    .WithSystem(error)};
        ::close(queued[i].Fd);
      }
      return;
    }
  }

  bool keepJournal = false;
  for (std::size_t i : live) {
    TPendingWrite& w = queued[i];
    // Once more right before its first byte: another process may have
    // changed it (appended to it, say) while the journal was written.
    if (!TFileIdentity::OfDescriptor(w.Fd).Unchanged(w.Identity)) {
      results_[tickets[i]] = {TPendingOutcome::Changed, 0, TCoreError(TErrorKind::TagFileChanged, w.Path)};
      ::close(w.Fd);
      w.Fd = -1;
      continue;
    }
    bool written = WriteFullyAt(w.Fd, w.NewBytes.constData(), w.NewBytes.size(), w.WholeFile ? 0 : w.Offset);
    // A file that grew needs no truncation, which would also cut off what
    // another process appended after the write.
    if (written && w.WholeFile && w.NewBytes.size() < w.Identity.Size) {
      written = ::ftruncate(w.Fd, static_cast<off_t>(w.NewBytes.size())) == 0;
    }
    written = written && SyncData(w.Fd);
    if (written) {
      results_[tickets[i]] = {TPendingOutcome::Written, 0, TCoreError()};
    } else {
      const int error = errno;
      // Back to the old bytes, so the file is whole without waiting for recovery.
      bool back = WriteFullyAt(w.Fd, w.OldBytes.constData(), w.OldBytes.size(), w.WholeFile ? 0 : w.Offset);
      if (back && w.WholeFile) {
        back = WriteFullyAt(w.Fd, w.NewBytes.constData() + w.TailInNew, w.TailLength, w.OldBytes.size()) &&
               ::ftruncate(w.Fd, static_cast<off_t>(w.Identity.Size)) == 0;
      }
      back = back && SyncData(w.Fd);
      if (back) {
        results_[tickets[i]] = {TPendingOutcome::Failed, error,
                                TCoreError(TErrorKind::TagWriteFailed, w.Path).WithErrno(error)};
      } else {
        keepJournal = journal.Fd >= 0;
        results_[tickets[i]] = {TPendingOutcome::LeftToRecovery, error,
                                TCoreError(TErrorKind::TagWriteLeftToRecovery, w.Path).WithErrno(error)};
      }
    }
    ::close(w.Fd);
    w.Fd = -1;
  }
  if (journal.Fd >= 0) {
    // Every file is synced: the journal is no longer needed. A removal that
    // does not reach the disk only lets a later recovery find the new bytes.
    if (!keepJournal) ::unlink(EncodeFileName(journal.Path).constData());
    ::close(journal.Fd);
  }
}

// ---- recovery ----

namespace {

struct TEntry {
  quint8 Kind = 0;
  QString Path;
  TFileIdentity Identity;
  std::int64_t NewSize = 0;
  std::int64_t Offset = 0;
  std::int64_t OldLength = 0;
  std::uint64_t OldSum = 0;
  std::int64_t NewLength = 0;
  std::uint64_t NewSum = 0;
  QByteArray Data;
};

// Parses a journal; false when it is torn or not one of ours.
bool ParseJournal(const QByteArray& bytes, std::vector<TEntry>& entries) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, 8) != 0) return false;
  TReader header(bytes, 8);
  std::uint64_t bodySize = 0, sum = 0;
  if (!header.Get(bodySize, 8) || !header.Get(sum, 8)) return false;
  if (bodySize != static_cast<std::uint64_t>(bytes.size() - kHeaderSize)) return false;
  TReader r(bytes, kHeaderSize);
  std::uint64_t count = 0;
  if (!r.Get(count, 4)) return false;
  std::uint64_t chained = Checksum64(bytes.constData() + kHeaderSize, 4);
  for (std::uint64_t k = 0; k < count; ++k) {
    const qsizetype start = r.Pos();
    TEntry e;
    std::uint64_t kind = 0, pathLength = 0, dev = 0, ino = 0, dataLength = 0;
    std::int64_t size = 0;
    QByteArray path;
    if (!r.Get(kind, 1) || !r.Get(pathLength, 4) || !r.Take(static_cast<qsizetype>(pathLength), path) ||
        !r.Get(dev, 8) || !r.Get(ino, 8) || !r.GetSigned(size) || !r.GetSigned(e.Identity.MTimeSec) ||
        !r.GetSigned(e.Identity.MTimeNsec) || !r.GetSigned(e.Identity.CTimeSec) ||
        !r.GetSigned(e.Identity.CTimeNsec) || !r.GetSigned(e.NewSize) || !r.GetSigned(e.Offset) ||
        !r.GetSigned(e.OldLength) ||
        !r.Get(e.OldSum, 8) || !r.GetSigned(e.NewLength) || !r.Get(e.NewSum, 8) || !r.Get(dataLength, 8)) {
      return false;
    }
    chained = Checksum64(bytes.constData() + start, static_cast<std::size_t>(r.Pos() - start), chained);
    if (dataLength > static_cast<std::uint64_t>(bytes.size())) return false;
    if (!r.Take(static_cast<qsizetype>(dataLength), e.Data)) return false;
    e.Kind = static_cast<quint8>(kind);
    if (Checksum64(e.Data) != (e.Kind == kKindRegion ? e.OldSum : e.NewSum)) return false;
    e.Path = DecodeFileName(path);
    e.Identity.Valid = true;
    e.Identity.Device = dev;
    e.Identity.Inode = ino;
    e.Identity.Size = size;
    if (e.Kind != kKindRegion && e.Kind != kKindWholeFile) return false;
    entries.push_back(std::move(e));
  }
  return chained == sum && r.Pos() == bytes.size();
}

enum class TRepair { Kept, Repaired, LeftAlone, Failed };

TRepair RepairEntry(const TEntry& e, QString& why) {
  const QByteArray name = EncodeFileName(e.Path);
  const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT ? QStringLiteral("the file is gone") : ErrnoText(errno);
    return errno == ENOENT ? TRepair::LeftAlone : TRepair::Failed;
  }
  struct stat st {};
  TRepair result = TRepair::Failed;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = QStringLiteral("not a regular file");
    result = TRepair::LeftAlone;
  } else {
    const TFileIdentity now = TFileIdentity::FromStat(st);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!now.SameFile(e.Identity)) {
      why = QStringLiteral("another file has its name now");
      result = TRepair::LeftAlone;
    } else if (e.Kind == kKindRegion) {
      // An in-place tag write never changes the size.
      QByteArray region;
      if (now.Size != e.Identity.Size || e.OldLength != e.Data.size() || e.NewLength != e.OldLength ||
          e.Offset < 0 || e.Offset + e.OldLength > now.Size) {
        why = QStringLiteral("its size changed since");
        result = TRepair::LeftAlone;
      } else if (!ReadAt(fd, region, e.OldLength, e.Offset)) {
        why = ErrnoText(errno);
      } else {
        const std::uint64_t sum = Checksum64(region);
        if (sum == e.NewSum || sum == e.OldSum) {
          result = TRepair::Kept;
        } else if (WriteFullyAt(fd, e.Data.constData(), e.Data.size(), e.Offset) && SyncData(fd)) {
          result = TRepair::Repaired;
        } else {
          why = ErrnoText(errno);
        }
      }
    } else {
      // A rewrite in place leaves the old size, the new one, or (while it
      // grows) one in between.
      const qint64 low = qMin<qint64>(e.Identity.Size, e.NewSize);
      const qint64 high = qMax<qint64>(e.Identity.Size, e.NewSize);
      QByteArray content;
      if (now.Size < low || now.Size > high || e.Data.size() != e.NewSize) {
        why = QStringLiteral("its size changed since");
        result = TRepair::LeftAlone;
      } else if (!ReadAt(fd, content, now.Size, 0)) {
        why = ErrnoText(errno);
      } else if (now.Size == e.NewSize && Checksum64(content) == e.NewSum) {
        result = TRepair::Kept;
      } else if (WriteFullyAt(fd, e.Data.constData(), e.Data.size(), 0) &&
                 ::ftruncate(fd, static_cast<off_t>(e.NewSize)) == 0 && SyncData(fd)) {
        result = TRepair::Repaired;
      } else {
        why = ErrnoText(errno);
      }
    }
  }
  ::close(fd);
  return result;
}

void RecoverJournal(const QByteArray& name, TRecoveryReport& report) {
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  struct stat named {};
  // A live job holds its journal locked; a name that meanwhile names another file is left too.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::lstat(name.constData(), &named) != 0 || named.st_ino != st.st_ino || named.st_dev != st.st_dev) {
    ::close(fd);
    return;
  }
  QByteArray bytes;
  const bool read = ReadAt(fd, bytes, st.st_size, 0);
  std::vector<TEntry> entries;
  if (!read) {
    report.Problems.append(QStringLiteral("%1: %2").arg(DisplayFileName(DecodeFileName(name)), ErrnoText(errno)));
    ::close(fd);
    return;
  }
  bool finished = true;
  if (ParseJournal(bytes, entries)) {
    bytes.clear();
    for (const TEntry& e : entries) {
      QString why;
      switch (RepairEntry(e, why)) {
        case TRepair::Kept: break;
        case TRepair::Repaired: report.Recovered.append(e.Path); break;
        case TRepair::LeftAlone: report.LeftAlone.append(e.Path + QStringLiteral(": ") + why); break;
        case TRepair::Failed:
          finished = false;
          report.Problems.append(e.Path + QStringLiteral(": ") + why);
          break;
      }
    }
  }
  // A torn journal was never synced, so nothing was overwritten under it.
  if (finished && ::unlink(name.constData()) == 0) ++report.JournalsRemoved;
  ::close(fd);
}

void RecoverFolder(const QString& folder, TRecoveryReport& report) {
  QByteArray base = EncodeFileName(folder);
  if (!base.endsWith('/')) base += '/';
  DIR* dir = ::opendir(base.constData());
  if (!dir) return;
  std::vector<QByteArray> journals;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsJournalFileName(QString::fromLatin1(entry->d_name))) journals.push_back(base + entry->d_name);
  }
  ::closedir(dir);
  std::sort(journals.begin(), journals.end());
  for (const QByteArray& path : journals) RecoverJournal(path, report);
}

}  // namespace

TRecoveryReport RecoverInterruptedWrites(const QString& folder, bool stateFolder) {
  TRecoveryReport report;
  std::set<QString> seen;
  if (!folder.isEmpty()) {
    const QString f = QFileInfo(folder).absoluteFilePath();
    seen.insert(f);
    RecoverFolder(f, report);
  }
  if (stateFolder) {
    const QString state = QFileInfo(JournalStateFolder()).absoluteFilePath();
    if (!seen.count(state)) RecoverFolder(state, report);
  }
  return report;
}

}  // namespace jz
