/*
 * Checks the cache of prepared covers on real temporary folders: what is stored comes back under
 * its own key, and anything else found at that place is refused. The tests reach entries directly
 * on the disk, where the file name is the key in hex, to copy, replace or date them between calls
 * to Store and Find. Dating them by hand fixes the order in which the size limit drops entries.
 */
#include "covers/cover_cache.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace jz {
namespace {

using test::TTempDir;

TPreparedCover Cover(int size, char fill) { return {"image/jpg", QByteArray(size, fill), 30, 20}; }

QByteArray KeyOf(char c) { return TCoverCache::Key(QByteArray(100, c), 300, "image/jpg"); }

// Counts plain files directly in the folder; hidden files and subfolders are left out.
qint64 FolderBytes(const QString& folder) {
  qint64 total = 0;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) total += info.size();
  return total;
}

// Sets access and modification time alike. The ASSERT leaves only this helper, not the calling
// test, and needs it to return void.
void SetUsed(const QString& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Each unequal key differs from the first in one input only: size, picture type, no type, or one
// more picture byte.
TEST(CoverCacheTest, KeysTellInputsApart) {
  const QByteArray bytes(100, 'a');
  const QByteArray key = TCoverCache::Key(bytes, 300, "image/jpg");
  EXPECT_EQ(key.size(), 32);
  EXPECT_EQ(TCoverCache::Key(bytes, 300, "image/jpg"), key);
  EXPECT_NE(TCoverCache::Key(bytes, 240, "image/jpg"), key);
  EXPECT_NE(TCoverCache::Key(bytes, 300, "image/png"), key);
  EXPECT_NE(TCoverCache::Key(bytes, 300, ""), key);
  EXPECT_NE(TCoverCache::Key(QByteArray(101, 'a'), 300, "image/jpg"), key);
}

TEST(CoverCacheTest, StoresAndFindsWhatWasStored) {
  const TTempDir dir;
  // Neither "c" nor "covers" exists yet, so the first Find meets a missing folder and Store has to
  // create both levels.
  const TCoverCache cache(dir.File("c/covers"));
  EXPECT_FALSE(cache.Find(KeyOf('a')));
  cache.Store(KeyOf('a'), {"image/png", "PNG BYTES", 7, 5});
  const auto found = cache.Find(KeyOf('a'));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->MimeType, "image/png");
  EXPECT_EQ(found->Bytes, "PNG BYTES");
  EXPECT_EQ(found->Width, 7);
  EXPECT_EQ(found->Height, 5);
  EXPECT_FALSE(cache.Find(KeyOf('b')));
  // Only the entry remains: no temporary file is left behind.
  EXPECT_EQ(QDir(dir.File("c/covers")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An entry is found only under its own key: one copied under another key's
// name, or anything else there, is ignored.
TEST(CoverCacheTest, AnEntryUnderAnotherNameOrNotAFileIsIgnored) {
  const TTempDir dir;
  const QString folder = dir.File("covers");
  const TCoverCache cache(folder);
  cache.Store(KeyOf('a'), Cover(50, 'x'));
  const QString a = folder + "/" + QString::fromLatin1(KeyOf('a').toHex());
  const QString b = folder + "/" + QString::fromLatin1(KeyOf('b').toHex());
  // The copy is intact down to its hash; only the key inside it disagrees with the name.
  ASSERT_TRUE(QFile::copy(a, b));
  EXPECT_FALSE(cache.Find(KeyOf('b')));
  ASSERT_TRUE(QFile::remove(a));
  ASSERT_TRUE(QDir().mkpath(a));
  EXPECT_FALSE(cache.Find(KeyOf('a')));
  ASSERT_TRUE(QDir(a).removeRecursively());
  // The link leads to a valid entry that holds the key of a, so a refusal can only come from its
  // being a link.
  ASSERT_TRUE(QFile::link(b, a));
  EXPECT_FALSE(cache.Find(KeyOf('a')));  // a symbolic link is not followed
}

TEST(CoverCacheTest, NoFolderFindsAndStoresNothing) {
  // Braces, because with parentheses this would declare a function.
  const TCoverCache cache{QString()};
  cache.Store(KeyOf('a'), Cover(10, 'x'));
  EXPECT_FALSE(cache.Find(KeyOf('a')));
}

// The folder stays within its limit; the entries used least recently go
// first, and a find counts as a use.
TEST(CoverCacheTest, StaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
  const TTempDir dir;
  const QString folder = dir.File("covers");
  // An entry takes 97 bytes besides its picture, so three of 3097 bytes make 9291 and fit, while a
  // fourth would make 12388. Dropping one is enough.
  const qint64 limit = 10000;
  const TCoverCache cache(folder, limit);
  const auto path = [&](char c) { return folder + "/" + QString::fromLatin1(KeyOf(c).toHex()); };
  time_t when = 1000000000;
  for (char c : {'a', 'b', 'c'}) {
    cache.Store(KeyOf(c), Cover(3000, c));
    // Stores in quick succession could get the same time. These fixed times lie far in the past,
    // so the Find below makes a the newest and leaves b as the oldest.
    SetUsed(path(c), when += 100);
  }
  ASSERT_TRUE(cache.Find(KeyOf('a')));  // a is now the most recently used
  cache.Store(KeyOf('d'), Cover(3000, 'd'));
  EXPECT_LE(FolderBytes(folder), limit);
  EXPECT_TRUE(cache.Find(KeyOf('a')));
  EXPECT_FALSE(cache.Find(KeyOf('b')));
  EXPECT_TRUE(cache.Find(KeyOf('d')));
  // A cover larger than the whole limit is not kept at all.
  cache.Store(KeyOf('e'), Cover(20000, 'e'));
  EXPECT_FALSE(cache.Find(KeyOf('e')));
  EXPECT_LE(FolderBytes(folder), limit);
}

// Only an absolute XDG_CACHE_HOME counts; a relative or empty one falls back to .cache under HOME.
// HOME is set too, so the result does not depend on who runs the test.
TEST(CoverCacheTest, DefaultFolderFollowsXdgCacheHome) {
  const test::TScopedEnv home("HOME", "/home/someone");
  {
    const test::TScopedEnv cache("XDG_CACHE_HOME", "/var/cache/me");
    EXPECT_EQ(TCoverCache::DefaultFolder(), "/var/cache/me/jacketizer/covers");
  }
  {
    const test::TScopedEnv cache("XDG_CACHE_HOME", "relative/ignored");
    EXPECT_EQ(TCoverCache::DefaultFolder(), "/home/someone/.cache/jacketizer/covers");
  }
  const test::TScopedEnv cache("XDG_CACHE_HOME", "");
  EXPECT_EQ(TCoverCache::DefaultFolder(), "/home/someone/.cache/jacketizer/covers");
}

}  // namespace
}  // namespace jz
