#include "audio/folder_scan.h"

#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace jz {
namespace {

QStringList Names(const TAudioFileList& files) {
  QStringList names;
  for (const auto& f : files) names.append(f->FileNamePart());
  return names;
}

TEST(ScanAudioFiles, AtMost101Entries) {
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes({}, {}, 4);
  QStringList all;
  for (int i = 0; i < 150; ++i) all.append(QFileInfo(dir.Write(QString("%1.mp3").arg(i, 3, 10, QChar('0')), bytes)).fileName());
  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  ASSERT_EQ(files.size(), 101u);
  // The first 101 by name, each once.
  EXPECT_EQ(Names(files), all.mid(0, 101));
}

TEST(ScanAudioFiles, MatchesTheExtensionInAnyCaseAndEveryKindOfEntry) {
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes(test::TID3Builder(3).Text("TIT2", "T").Build(), {}, 4);
  for (const char* name : {"SONG.MP3", "Song.Mp3", ".hidden.mp3", "song.mp2", "song.wav", "song.mp3.txt", "mp3"}) {
    dir.Write(name, bytes);
  }
  ASSERT_TRUE(QDir(dir.Path()).mkdir("live.mp3"));
  ASSERT_TRUE(QDir(dir.Path()).mkdir("sub"));
  dir.Write("sub/inner.mp3", bytes);

  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  QStringList names = Names(files);
  names.sort();
  EXPECT_EQ(names, (QStringList{".hidden.mp3", "SONG.MP3", "Song.Mp3", "live.mp3"}));
  for (const auto& f : files) {
    EXPECT_EQ(f->FileName, dir.Path() + PathDelimiter() + f->FileNamePart());
    if (f->FileNamePart() == "live.mp3") {
      EXPECT_EQ(f->Title, "live.mp3");  // a folder gets the fallback values
      EXPECT_EQ(DurationText(f->Duration), "0:00");
    } else {
      EXPECT_EQ(f->Title, "T");
    }
  }
}

TEST(ScanAudioFiles, SortedByNameIgnoringCaseThenByBytes) {
  // Created in an order that is not the listing's, and more than a hash
  // order would keep by chance.
  const QStringList sorted = {"01 Intro.mp3", "02 B.MP3", "02 b.mp3", "02 C.mp3", "10 x.mp3", "9 y.mp3",
                              "a.mp3",        "B.mp3",    "c.mp3",    "Z.mp3",    QString::fromUtf8("é.mp3")};
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes({}, {}, 4);
  for (qsizetype i = sorted.size() - 1; i >= 0; --i) dir.Write(sorted[(i * 7) % sorted.size()], bytes);
  EXPECT_EQ(Names(ScanAudioFiles(dir.Path() + PathDelimiter())), sorted);
}

TEST(ScanAudioFiles, MissingFolderGivesNoRecords) {
  test::TTempDir dir;
  EXPECT_TRUE(ScanAudioFiles(dir.File("absent") + PathDelimiter()).empty());
}

TEST(DurationText, MinutesAndTwoDigitSeconds) {
  const std::pair<int, const char*> cases[] = {{0, "0:00"}, {9, "0:09"}, {61, "1:01"}, {3725, "62:05"},
                                               {6000, "100:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace jz
