#include "covers/cover_cache.h"

#include "support/temp_dir.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::TTempDir;

QByteArray U32(quint32 v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(bytes, 4);
}

// An entry as the cache lays it out, closed by Qt's SHA-256 of the rest: the
// entries written by earlier runs.
QByteArray EntryBytes(const QByteArray& key, const TPreparedCover& cover) {
  QByteArray entry = "JZCOVER1" + key + U32(quint32(cover.Width)) + U32(quint32(cover.Height)) +
                     U32(quint32(cover.MimeType.size())) + cover.MimeType + U32(quint32(cover.Bytes.size())) +
                     cover.Bytes;
  return entry + QCryptographicHash::hash(entry, QCryptographicHash::Sha256);
}

// Entries stay readable across the hash's implementations: the cache writes
// exactly the bytes above, finds an entry written so, and ignores one whose
// hash does not match.
TEST(CoverCacheEntryTest, EntriesCarryTheSha256OfTheirBytes) {
  const TTempDir dir;
  const QString folder = dir.File("covers");
  const TCoverCache cache(folder);
  const QByteArray key = TCoverCache::Key(QByteArray(70000, 'p'), 300, "image/jpg");
  const TPreparedCover cover{"image/jpg", QByteArray(3000, 'j'), 300, 280};
  const QString path = folder + "/" + QString::fromLatin1(key.toHex());

  cache.Store(key, cover);
  EXPECT_EQ(TTempDir::Read(path), EntryBytes(key, cover));

  ASSERT_TRUE(QFile::remove(path));
  QByteArray entry = EntryBytes(key, cover);
  dir.Write("covers/" + QString::fromLatin1(key.toHex()), entry);
  const auto found = cache.Find(key);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Bytes, cover.Bytes);
  EXPECT_EQ(found->Width, 300);

  entry[entry.size() - 40] = 'x';  // a byte of the cover
  dir.Write("covers/" + QString::fromLatin1(key.toHex()), entry);
  EXPECT_FALSE(cache.Find(key));
}

}  // namespace
}  // namespace jz
