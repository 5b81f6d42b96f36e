#include "covers/cover_cache.h"

#include "base/file_names.h"
#include "base/io_util.h"
#include "base/sha256.h"
#include "covers/picture_file.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

constexpr char kMagic[8] = {'J', 'Z', 'C', 'O', 'V', 'E', 'R', '1'};
constexpr qsizetype kHashSize = 32;
// An entry is a prepared cover: anything larger is not one of ours.
constexpr qint64 kMaxEntryBytes = 64ll << 20;
// Raised whenever the preparation gives other bytes for the same input (the
// resampler, the encoder settings, the choice of size or MIME type).
constexpr int kPreparationVersion = 1;

QByteArray EncoderVersion() {
  return QByteArray("prep ") + QByteArray::number(kPreparationVersion) + " jpeg " +
         QByteArray::number(LIBJPEG_TURBO_VERSION_NUMBER) + "/" + QByteArray::number(JPEG_LIB_VERSION) + " q" +
         QByteArray::number(kCoverJpegQuality) + " png " + QByteArray(PNG_LIBPNG_VER_STRING);
}

void PutU32(QByteArray& out, quint32 value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

bool GetU32(const QByteArray& in, qsizetype& at, quint32& value) {
  if (in.size() - at < 4) return false;
  const auto b = [&](qsizetype i) { return quint32(static_cast<quint8>(in[at + i])); };
  value = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
  at += 4;
  return true;
}

bool IsEntryName(const char* name) {
  if (std::strlen(name) != 2 * kHashSize) return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
  return true;
}

}  // namespace

TCoverCache::TCoverCache(QString folder, qint64 limit) : folder_(std::move(folder)), limit_(limit) {}

QString TCoverCache::DefaultFolder() {
  const QString base = UserCacheFolder();
  return base.isEmpty() ? QString() : base + QStringLiteral("/covers");
}

QByteArray TCoverCache::Key(const QByteArray& sourceBytes, int coverSize, const QByteArray& extensionMimeType) {
  TSha256 hash;
  hash.Add(QByteArrayView("jacketizer prepared cover\n"));
  hash.Add(EncoderVersion() + "\nsize " + QByteArray::number(coverSize) + "\nmime " + extensionMimeType + "\n");
  hash.Add(sourceBytes);
  return hash.Result();
}

QString TCoverCache::EntryPath(const QByteArray& key) const {
  return folder_ + u'/' + QString::fromLatin1(key.toHex());
}

std::optional<TPreparedCover> TCoverCache::Find(const QByteArray& key) const {
  if (folder_.isEmpty() || key.size() != kHashSize) return std::nullopt;
  const QByteArray path = EncodeFileName(EntryPath(key));
  struct stat info {};
  const QByteArray entry = ReadWholeRegularFile(path, kMaxEntryBytes, &info);
  const time_t used = info.st_mtime;
  // magic, key, width, height, MIME length, MIME, bytes length, bytes, hash
  if (entry.size() < qsizetype(sizeof kMagic) + 2 * kHashSize + 16) return std::nullopt;
  const qsizetype body = entry.size() - kHashSize;
  if (std::memcmp(entry.constData(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (std::memcmp(entry.constData() + sizeof kMagic, key.constData(), kHashSize) != 0) return std::nullopt;
  if (std::memcmp(Sha256(QByteArrayView(entry.constData(), body)).constData(), entry.constData() + body, kHashSize) !=
      0)
    return std::nullopt;
  qsizetype at = qsizetype(sizeof kMagic) + kHashSize;
  quint32 width = 0, height = 0, mimeSize = 0, size = 0;
  if (!GetU32(entry, at, width) || !GetU32(entry, at, height) || !GetU32(entry, at, mimeSize)) return std::nullopt;
  if (mimeSize > 255 || body - at < qsizetype(mimeSize)) return std::nullopt;
  TPreparedCover cover;
  cover.MimeType = entry.mid(at, mimeSize);
  at += mimeSize;
  if (!GetU32(entry, at, size) || body - at != qsizetype(size) || size == 0 || width > 0x7FFFFFFF ||
      height > 0x7FFFFFFF || cover.MimeType.isEmpty())
    return std::nullopt;
  cover.Bytes = entry.mid(at, size);
  cover.Width = static_cast<int>(width);
  cover.Height = static_cast<int>(height);
  // Marks the entry as used now, for trimming, which removes the least
  // recently used; to the hour, so that a run over a library does not
  // rewrite the entries' inodes again and again.
  if (used + 3600 < ::time(nullptr)) ::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
  return cover;
}

void TCoverCache::Store(const QByteArray& key, const TPreparedCover& cover) const {
  if (folder_.isEmpty() || key.size() != kHashSize || cover.MimeType.isEmpty() || cover.MimeType.size() > 255)
    return;
  QByteArray entry(kMagic, sizeof kMagic);
  entry += key;
  PutU32(entry, static_cast<quint32>(qMax(0, cover.Width)));
  PutU32(entry, static_cast<quint32>(qMax(0, cover.Height)));
  PutU32(entry, static_cast<quint32>(cover.MimeType.size()));
  entry += cover.MimeType;
  PutU32(entry, static_cast<quint32>(cover.Bytes.size()));
  entry += cover.Bytes;
  entry += Sha256(entry);
  if (entry.size() > kMaxEntryBytes || entry.size() > limit_) return;

  if (!QDir().mkpath(folder_)) return;
  // Written beside its place and renamed over it, so that a reader sees the
  // old entry or the new one; not synced: an entry cut short by a crash
  // fails its hash and is ignored.
  if (!ReplaceFileUnsynced(EncodeFileName(EntryPath(key)), entry)) return;
  const std::lock_guard<std::mutex> guard(lock_);
  if (scanned_) bytes_ += entry.size();
  if (!scanned_ || bytes_ > limit_) Trim();
}

void TCoverCache::Trim() const {
  struct TEntry {
    QByteArray Name;
    qint64 Bytes = 0;
    struct timespec Used {};
  };
  DIR* dir = ::opendir(EncodeFileName(folder_).constData());
  if (dir == nullptr) return;
  std::vector<TEntry> entries;
  qint64 total = 0;
  while (const dirent* d = ::readdir(dir)) {
    struct stat st {};
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool entry = IsEntryName(d->d_name);
    // A temporary file left by a process that was killed while writing.
    if (!entry && std::strstr(d->d_name, ".tmp-") != nullptr && st.st_mtime + 3600 < ::time(nullptr)) {
      ::unlinkat(::dirfd(dir), d->d_name, 0);
      continue;
    }
    if (!entry) continue;
    entries.push_back({QByteArray(d->d_name), static_cast<qint64>(st.st_size), st.st_mtim});
    total += st.st_size;
  }
  if (total > limit_) {
    // The least recently used go first, until a quarter of the room is free.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
      return a.Used.tv_sec != b.Used.tv_sec ? a.Used.tv_sec < b.Used.tv_sec : a.Used.tv_nsec < b.Used.tv_nsec;
    });
    for (const TEntry& e : entries) {
      if (total <= limit_ - limit_ / 4) break;
      if (::unlinkat(::dirfd(dir), e.Name.constData(), 0) == 0) total -= e.Bytes;
    }
  }
  ::closedir(dir);
  bytes_ = total;
  scanned_ = true;
}

}  // namespace jz
