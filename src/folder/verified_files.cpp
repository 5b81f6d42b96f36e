/*
 * Keeps one binary cache file per folder with tag fields and cover digests, so that unchanged
 * audio files need not be read again. The constructor loads that file into kept_, from which
 * KnownRecord answers after a fresh stat. Verified collects new entries in fresh_, and Save writes
 * only those, so an old entry lasts only if its file is verified again. Serialise and Parse mirror
 * each other field by field, and a change to one needs the same change in the other.
 */
#include "folder/verified_files.h"

#include "base/file_names.h"
#include "base/io_util.h"
#include "base/sha256.h"

#include <QDir>

#include <algorithm>

#include <unistd.h>

namespace jz {
namespace {

// Parse ignores a file that starts with other bytes, so changing these makes existing cache files
// count as absent.
constexpr char kMagic[8] = {'J', 'Z', 'V', 'E', 'R', 'I', 'F', '1'};
constexpr qsizetype kHashSize = 32;
// A folder's file: anything larger is not one of ours.
constexpr qint64 kMaxFileBytes = 64ll << 20;

// Highest byte first, whatever the machine's own order: 258 becomes six zero bytes, then 1 and 2.
void PutU64(QByteArray& out, quint64 value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = char(value >> (56 - 8 * i));
  out.append(bytes, 8);
}

// The length goes first, so the content may hold zero bytes or be empty.
void PutBytes(QByteArray& out, const QByteArray& bytes) {
  PutU64(out, static_cast<quint64>(bytes.size()));
  out += bytes;
}

// Reads from a byte array front to back; every read checks what is left.
class TReader {
 public:
  // The array is held by reference and must outlive the reader. Parse passes the start of the
  // trailing hash as end, so no field can run into it.
  TReader(const QByteArray& in, qsizetype end) : in_(in), end_(end) {}
  bool U64(std::uint64_t& value) {
    if (end_ - at_ < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<quint8>(in_[at_ + i]);
    at_ += 8;
    return true;
  }
  bool I64(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!U64(raw)) return false;
    value = static_cast<std::int64_t>(raw);
    return true;
  }
  bool Bytes(QByteArray& out) {
    std::uint64_t size = 0;
    // The size is compared with what is left, not added to the position, so a huge value cannot
    // overflow; past this check it also fits the casts below.
    if (!U64(size) || size > quint64(end_ - at_)) return false;
    out = in_.mid(at_, static_cast<qsizetype>(size));
    at_ += static_cast<qsizetype>(size);
    return true;
  }
  bool Text(QString& out) {
    QByteArray bytes;
    if (!Bytes(bytes)) return false;
    out = QString::fromUtf8(bytes);
    return true;
  }
  bool AtEnd() const { return at_ == end_; }

 private:
  const QByteArray& in_;
  qsizetype end_;
  qsizetype at_ = sizeof kMagic;
};

// Since the epoch; seconds beyond about 270 years either way are clamped
// there, so that no time read from a file can overflow.
qint64 Nanoseconds(std::int64_t sec, std::int64_t nsec) {
  // 2^33 seconds are about 8.59e18 ns, below the 9.22e18 a signed 64-bit value holds, which leaves
  // room for the nanoseconds and the margin that Settled adds.
  constexpr std::int64_t kLimit = std::int64_t(1) << 33;
  return std::clamp(sec, -kLimit, kLimit) * 1'000'000'000 + std::clamp<std::int64_t>(nsec, 0, 999'999'999);
}

struct timespec Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

QString TVerifiedFiles::DefaultFolder() {
  const QString base = UserCacheFolder();
  return base.isEmpty() ? QString() : base + QStringLiteral("/folders");
}

TVerifiedFiles::TVerifiedFiles(QString cacheFolder, QString folder)
    : TVerifiedFiles(std::move(cacheFolder), std::move(folder), Now()) {}

TVerifiedFiles::TVerifiedFiles(QString cacheFolder, QString folder, struct timespec listingStart)
    : cacheFolder_(std::move(cacheFolder)), folder_(std::move(folder)), listingStart_(listingStart) {
  // Done before FilePath hashes the folder, so that a path with and without the delimiter leads to
  // the same cache file.
  if (!folder_.endsWith(PathDelimiter())) folder_ += PathDelimiter();
  if (cacheFolder_.isEmpty()) return;
  const QByteArray bytes = ReadWholeRegularFile(EncodeFileName(FilePath()), kMaxFileBytes);
  Parse(bytes);
  // After a rejected file keptBytes_ stays empty, so Save cannot take that file for an up-to-date
  // one.
  if (!kept_.isEmpty()) keptBytes_ = bytes;
}

QString TVerifiedFiles::FilePath() const {
  // Half the digest, 32 hex digits, makes the name; Parse compares the stored folder path as well,
  // so a shared name would not mix two folders.
  const QByteArray digest = Sha256(EncodeFileName(folder_));
  return cacheFolder_ + u'/' + QString::fromLatin1(digest.left(16).toHex());
}

QByteArray TVerifiedFiles::CoverDigest(const QByteArray& mimeType, const QByteArray& pictureBytes) {
  TSha256 hash;
  hash.Add(mimeType);
  // Marks where the type ends, so that moving bytes between type and picture gives another digest.
  hash.Add(QByteArrayView("\0", 1));
  hash.Add(pictureBytes);
  return hash.Result();
}

// The later of the two times counts. With a modification at 10.02 s and a change at 10.05 s, the
// fine margin of 0.1 s makes the file settled from 10.15 s on.
bool TVerifiedFiles::Settled(const TFileIdentity& identity, const struct timespec& moment) {
  if (!identity.Valid) return false;
  // Whole seconds only in both times: a file system with coarse times.
  const bool coarse = identity.MTimeNsec == 0 && identity.CTimeNsec == 0;
  const qint64 margin = coarse ? kCoarseSettledMarginNs : kSettledMarginNs;
  const qint64 latest = std::max(Nanoseconds(identity.MTimeSec, identity.MTimeNsec),
                                 Nanoseconds(identity.CTimeSec, identity.CTimeNsec));
  return latest + margin <= Nanoseconds(moment.tv_sec, moment.tv_nsec);
}

std::unique_ptr<TAudioFile> TVerifiedFiles::KnownRecord(const QString& path) const {
  if (kept_.isEmpty() || !path.startsWith(folder_)) return nullptr;
  const auto it = kept_.constFind(EncodeFileName(path.mid(folder_.size())));
  if (it == kept_.cend()) return nullptr;
  // The stat comes after the hash lookup, so a file without an entry costs no system call here.
  const TFileIdentity now = TFileIdentity::OfPath(path);
  if (!now.Unchanged(it->Identity)) return nullptr;
  auto record = std::make_unique<TAudioFile>();
  record->FileName = path;
  record->Title = it->Title;
  record->Artist = it->Artist;
  record->Album = it->Album;
  record->Genre = it->Genre;
  record->Year = it->Year;
  record->Comment = it->Comment;
  record->Track = it->Track;
  record->Duration = it->Duration;
  // Verified compares against this identity, so a record served from the cache can earn an entry
  // for the next run too.
  record->LoadedIdentity = it->Identity;
  record->VerifiedCoverDigest = it->CoverDigest;
  return record;
}

void TVerifiedFiles::Verified(const TAudioFile& record, const TFileIdentity& identity, const QByteArray& coverDigest) {
  if (cacheFolder_.isEmpty() || coverDigest.size() != kHashSize || !record.FileName.startsWith(folder_)) return;
  if (!identity.Unchanged(record.LoadedIdentity) || !Settled(identity, listingStart_)) return;
  const QString name = record.FileName.mid(folder_.size());
  // Only files directly in the folder get an entry, not those in subfolders.
  if (name.isEmpty() || name.contains(PathDelimiter())) return;
  TEntry entry;
  entry.Identity = identity;
  entry.CoverDigest = coverDigest;
  entry.Title = record.Title;
  entry.Artist = record.Artist;
  entry.Album = record.Album;
  entry.Genre = record.Genre;
  entry.Year = record.Year;
  entry.Comment = record.Comment;
  entry.Track = record.Track;
  entry.Duration = record.Duration;
  fresh_.emplace_back(EncodeFileName(name), std::move(entry));
}

QByteArray TVerifiedFiles::Serialise(const std::vector<std::pair<QByteArray, TEntry>>& entries) const {
  // magic, folder, count, entries, SHA-256 of everything before it
  QByteArray out(kMagic, sizeof kMagic);
  PutBytes(out, EncodeFileName(folder_));
  PutU64(out, entries.size());
  for (const auto& [name, e] : entries) {
    PutBytes(out, name);
    PutU64(out, e.Identity.Device);
    PutU64(out, e.Identity.Inode);
    for (const std::int64_t v : {e.Identity.Size, e.Identity.MTimeSec, e.Identity.MTimeNsec, e.Identity.CTimeSec,
                                 e.Identity.CTimeNsec})
      PutU64(out, static_cast<quint64>(v));
    PutBytes(out, e.CoverDigest);
    for (const QString* text : {&e.Title, &e.Artist, &e.Album, &e.Genre, &e.Year, &e.Comment})
      PutBytes(out, text->toUtf8());
    PutU64(out, e.Track);
    // Widened with its sign, so that a negative duration comes back unchanged when Parse narrows
    // it.
    PutU64(out, static_cast<quint64>(static_cast<std::int64_t>(e.Duration)));
  }
  out += Sha256(out);
  return out;
}

// Entries gather in a local table and reach kept_ only after the last check, so a file that fails
// anywhere contributes nothing.
void TVerifiedFiles::Parse(const QByteArray& bytes) {
  if (bytes.size() < qsizetype(sizeof kMagic) + kHashSize) return;
  const qsizetype body = bytes.size() - kHashSize;
  const QByteArrayView all(bytes);
  if (!all.startsWith(QByteArrayView(kMagic, sizeof kMagic))) return;
  if (Sha256(all.first(body)) != all.sliced(body)) return;
  TReader in(bytes, body);
  QByteArray folder;
  std::uint64_t count = 0;
  if (!in.Bytes(folder) || folder != EncodeFileName(folder_) || !in.U64(count)) return;
  QHash<QByteArray, TEntry> entries;
  // The count is not used to reserve memory; one that is too large ends at the first read that
  // finds no bytes left.
  for (std::uint64_t i = 0; i < count; ++i) {
    QByteArray name;
    TEntry e;
    std::uint64_t track = 0, duration = 0;
    if (!in.Bytes(name) || !in.U64(e.Identity.Device) || !in.U64(e.Identity.Inode) || !in.I64(e.Identity.Size) ||
        !in.I64(e.Identity.MTimeSec) || !in.I64(e.Identity.MTimeNsec) || !in.I64(e.Identity.CTimeSec) ||
        !in.I64(e.Identity.CTimeNsec) || !in.Bytes(e.CoverDigest))
      return;
    for (QString* text : {&e.Title, &e.Artist, &e.Album, &e.Genre, &e.Year, &e.Comment})
      if (!in.Text(*text)) return;
    if (!in.U64(track) || !in.U64(duration) || track > 0xFF || e.CoverDigest.size() != kHashSize || name.isEmpty())
      return;
    // Not stored in the file: Verified admits only identities that Settled found valid.
    e.Identity.Valid = true;
    e.Track = static_cast<quint8>(track);
    e.Duration = static_cast<qint32>(static_cast<std::int64_t>(duration));
    entries.insert(name, std::move(e));
  }
  if (!in.AtEnd()) return;
  kept_ = std::move(entries);
}

void TVerifiedFiles::Save() const {
  if (cacheFolder_.isEmpty()) return;
  const QByteArray path = EncodeFileName(FilePath());
  if (fresh_.empty()) {
    ::unlink(path.constData());
    return;
  }
  std::vector<std::pair<QByteArray, TEntry>> entries = fresh_;
  // Sorting by name makes the bytes independent of the order of the Verified calls, which the
  // comparison with keptBytes_ needs.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const QByteArray bytes = Serialise(entries);
  // The size limit is the one the constructor reads with; beyond it the previous file stays in
  // place.
  if (bytes == keptBytes_ || bytes.size() > kMaxFileBytes) return;
  if (!QDir().mkpath(cacheFolder_)) return;
  // Written beside its place and renamed over it, so that a reader sees the
  // old file or the new one; one cut short by a crash fails its hash.
  ReplaceFileUnsynced(path, bytes);
}

}  // namespace jz
