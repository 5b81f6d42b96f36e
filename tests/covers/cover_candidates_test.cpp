// Cover candidates of a folder and the preferred one.
#include "covers/cover_candidates.h"
#include "base/file_names.h"
#include "support/unusual_files.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::TTempDir;

TEST(IsPictureExtension, FiveExtensionsIgnoringCase) {
  struct TCase {
    const char* Extension;
    bool Picture;
  } cases[] = {{".jpg", true},  {".JPG", true},  {".Jpeg", true}, {".png", true},  {".bmp", true},
               {".JFIF", true}, {".gif", false}, {".tif", false}, {".ico", false}, {"jpg", false},
               {"", false},     {".", false},    {".jpg ", false}, {".jpe", false}, {".txt", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsPictureExtension(QString::fromLatin1(c.Extension)), c.Picture) << c.Extension;
}

TEST(FindCoverCandidates, PictureEntriesOfEveryKindSortedByName) {
  TTempDir dir;
  for (const char* name : {"back.jpg", "Front.PNG", "folder.jpg", "COVER.JPG", "cover.Jpeg", "scan.JFIF", ".png",
                           ".hidden.bmp", "cover.jpg.txt", "noext", "anim.gif", "notes.txt"})
    dir.Write(QString::fromLatin1(name), "x");
  ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("scans.jpg")));
  ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("plain")));
  dir.Write(QStringLiteral("plain/inner.jpg"), "x");  // not descended into
  // A file we may not read is still a candidate: only names count.
  const QString locked = dir.Write(QStringLiteral("locked.png"), "x");
  QFile::setPermissions(locked, QFileDevice::Permissions());

  const QStringList found = FindCoverCandidates(dir.Path());
  QStringList names;
  for (const QString& path : found) {
    EXPECT_TRUE(path.startsWith(dir.Path() + u'/')) << path.toStdString();
    names.append(path.mid(dir.Path().size() + 1));
  }
  // By name ignoring letter case, whatever order the file system keeps.
  const QStringList expected = {".hidden.bmp", ".png",       "back.jpg",   "cover.Jpeg", "COVER.JPG",
                                "folder.jpg",  "Front.PNG",  "locked.png", "scan.JFIF",  "scans.jpg"};
  EXPECT_EQ(names, expected);
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FindCoverCandidates, NamesThatAreNotUtf8KeepTheirBytes) {
  TTempDir dir;
  test::TRawNames raw;
  raw.Write(dir.Path(), "caf\xe9.jpg", "x");
  dir.Write(QStringLiteral("b.png"), "x");
  const QStringList found = FindCoverCandidates(dir.Path());
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0], dir.Path() + QStringLiteral("/b.png"));
  EXPECT_EQ(EncodeFileName(found[1]), EncodeFileName(dir.Path()) + "/caf\xe9.jpg");
}

TEST(FindCoverCandidates, DelimiterAndMissingOrEmptyFolders) {
  TTempDir dir;
  dir.Write(QStringLiteral("a.jpg"), "x");
  EXPECT_EQ(FindCoverCandidates(dir.Path() + u'/'), QStringList{dir.Path() + QStringLiteral("/a.jpg")});
  EXPECT_EQ(FindCoverCandidates(dir.Path()), QStringList{dir.Path() + QStringLiteral("/a.jpg")});
  EXPECT_TRUE(FindCoverCandidates(dir.File(QStringLiteral("missing"))).isEmpty());
  EXPECT_TRUE(FindCoverCandidates(QString()).isEmpty());
  TTempDir empty;
  empty.Write(QStringLiteral("song.mp3"), "x");
  EXPECT_TRUE(FindCoverCandidates(empty.Path()).isEmpty());
}

TEST(PreferredCoverIndex, WordsInPrecedenceInTheFileNameOnly) {
  struct TCase {
    QStringList Candidates;
    int Index;
  } cases[] = {
      {{}, -1},
      {{"/m/back.jpg", "/m/Front.PNG", "/m/folder.jpg"}, 1},
      {{"/m/folder.jpg", "/m/back.jpg", "/m/Front.PNG"}, 2},
      {{"/m/folder.jpg", "/m/album_a.jpg"}, 1},  // "_a" outranks "folder"
      {{"/m/x.jpg", "/m/y.png"}, 0},
      {{"/m/y.png", "/m/x.jpg"}, 1},  // without a word: the first by name, not by listing order
      {{"/m/x.jpg", "/m/FOLDER.jpg", "/m/Folder2.jpg"}, 1},
      {{"/m/b_front.jpg", "/m/a_front.jpg"}, 1},
      {{"/m/x.jpg", "/m/FRÖNT.jpg", "/m/\u00DFfront.jpg"}, 2},  // Unicode upper-casing, ß stays ß
      // The folder part never counts.
      {{"/music/Frontline/back.jpg", "/music/Frontline/folder.jpg"}, 1},
      {{"/music/Front 242/Tyranny/back.jpg", "/music/Front 242/Tyranny/scan.jpg"}, 1},
      {{"/music/my_albums/x.jpg", "/music/my_albums/folder.jpg"}, 1},
      {{"/music/my_albums/back.jpg", "/music/my_albums/x.jpg"}, 1},
      {{"/music/my_albums/x.jpg", "/music/my_albums/front.jpg"}, 1},
      // "cover" comes after the three words and before the neutral names.
      {{"/m/a.jpg", "/m/Cover.JPG"}, 1},
      {{"/m/COVER.jpeg", "/m/folder.jpg"}, 1},
      // A picture of another side never wins over a neutral or preferred name.
      {{"/m/back.jpg", "/m/scan.jpg"}, 1},
      {{"/m/Back Cover.jpg", "/m/cover.jpg"}, 1},
      {{"/m/cd_Art.jpg", "/m/folder.jpg"}, 1},
      {{"/m/disc 1.jpg", "/m/inlay.jpg", "/m/Rear.png", "/m/booklet-01.jpg", "/m/zz.jpg"}, 4},
      {{"/m/cd1.jpg", "/m/abcd.jpg"}, 1},  // "cd" counts as a word of its own only
      {{"/m/rear.jpg", "/m/back.jpg"}, 1},  // only other sides: the first by name
  };
  for (const TCase& c : cases) EXPECT_EQ(PreferredCoverIndex(c.Candidates), c.Index) << c.Candidates.join(u',').toStdString();
}

// The preference words may be replaced; the other sides stay refused.
TEST(PreferredCoverIndex, GivenWordsInTheirOrder) {
  struct TCase {
    QStringList Words;
    QStringList Candidates;
    int Index;
  } cases[] = {
      {{"scan", "front"}, {"/m/front.jpg", "/m/Scan.jpg"}, 1},
      {{"art"}, {"/m/folder.jpg", "/m/art.jpg", "/m/back_art.jpg"}, 1},
      {{"art"}, {"/m/front.jpg", "/m/b.jpg"}, 1},  // "front" is no preference word any more
      {{}, {"/m/zz.jpg", "/m/front.jpg", "/m/back.jpg"}, 1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PreferredCoverIndex(c.Candidates, c.Words), c.Index) << c.Words.join(u',').toStdString();
  }
}

TEST(IsOtherSideCoverName, LooksAtTheFileNameOnly) {
  struct TCase {
    const char* Path;
    bool Other;
  } cases[] = {
      {"/m/back.jpg", true},         {"/m/BackCover.png", true}, {"/m/cd.jpg", true},
      {"/m/Disc 2.jpg", true},       {"/m/tray.jpg", true},      {"/m/front.jpg", false},
      {"/m/abcd.jpg", false},        {"/back/cd/front.jpg", false}, {"/m/folder.jpg", false},
      // A name holding a backslash (unpacked from a Windows archive) is judged
      // by its part after the backslash.
      {"/m/Back\\front.jpg", false}, {"/m/front\\Back.jpg", true},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsOtherSideCoverName(QString::fromUtf8(c.Path)), c.Other) << c.Path;
}

}  // namespace
}  // namespace jz
