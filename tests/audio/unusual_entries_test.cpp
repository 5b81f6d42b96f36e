// Folder entries that are not what their name says: the scan lists each one,
// the record load never blocks on it and tells why it could not be read,
// and the folder's other files are read as ever.

#include "audio/folder_scan.h"

#include "base/file_names.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/unusual_files.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

QByteArray Song(const QString& title) { return test::Mp3Bytes(TID3Builder(3).Text("TIT2", title).Build()); }

const TAudioFile* Find(const TAudioFileList& files, const QString& name) {
  for (const auto& f : files)
    if (f->FileNamePart() == name) return f.get();
  return nullptr;
}

struct TEntryCase {
  const char* Label;
  const char* Name;
  // Makes the entry in the folder; an empty text when made, else why not
  // (the case is then skipped).
  std::function<QString(const TTempDir&)> Make;
  TErrorKind Failure;  // the kind of the record's LoadFailure
  const char* Title;
};

class UnusualEntryTest : public ::testing::TestWithParam<TEntryCase> {};

TEST_P(UnusualEntryTest, ListedReadWithoutBlockingAndTheOthersStillRead) {
  const TEntryCase& c = GetParam();
  TTempDir dir;
  dir.Write("a.mp3", Song("First"));
  dir.Write("z.mp3", Song("Last"));
  const QString skip = c.Make(dir);
  if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();

  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]->Title, "First");
  EXPECT_EQ(files[2]->Title, "Last");
  const TAudioFile* entry = Find(files, QString::fromUtf8(c.Name));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FileName, dir.File(QString::fromUtf8(c.Name)));
  EXPECT_EQ(entry->LoadFailure.Kind, c.Failure) << entry->LoadFailure.DebugString();
  if (entry->LoadFailure.IsError()) {
    EXPECT_EQ(entry->LoadFailure.Path, entry->FileName);
  }
  EXPECT_EQ(entry->Title, QString::fromUtf8(c.Title));
  if (c.Failure != TErrorKind::None) {
    EXPECT_EQ(entry->Duration, 0);
    EXPECT_TRUE(entry->Artist.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnusualEntryTest,
    ::testing::Values(
        TEntryCase{"Fifo", "m.mp3",
                   [](const TTempDir& d) { return test::MakeFifo(d.File("m.mp3")) ? QString() : QString("no mkfifo"); },
                   TErrorKind::FileNotRegular, "m.mp3"},
        TEntryCase{"CharacterDevice", "m.mp3", [](const TTempDir& d) { return test::MakeNullDevice(d.File("m.mp3")); },
                   TErrorKind::FileNotRegular, "m.mp3"},
        TEntryCase{"Folder", "m.mp3",
                   [](const TTempDir& d) { return QDir(d.Path()).mkdir("m.mp3") ? QString() : QString("no mkdir"); },
                   TErrorKind::FileNotRegular, "m.mp3"},
        TEntryCase{"LinkToAFifo", "m.mp3",
                   [](const TTempDir& d) {
                     return test::MakeFifo(d.File("pipe")) && test::MakeSymlink("pipe", d.File("m.mp3"))
                                ? QString()
                                : QString("no fifo or link");
                   },
                   TErrorKind::FileNotRegular, "m.mp3"},
        TEntryCase{"DanglingLink", "m.mp3",
                   [](const TTempDir& d) {
                     return test::MakeSymlink("absent.mp3", d.File("m.mp3")) ? QString() : QString("no link");
                   },
                   TErrorKind::FileNotFound, "m.mp3"},
        // A link to a real MP3 is read through (libraries kept behind links).
        TEntryCase{"LinkToAnMp3", "m.mp3",
                   [](const TTempDir& d) {
                     d.Write("real.bin", Song("Linked"));
                     return test::MakeSymlink("real.bin", d.File("m.mp3")) ? QString() : QString("no link");
                   },
                   TErrorKind::None, "Linked"}),
    [](const ::testing::TestParamInfo<TEntryCase>& paramInfo) { return std::string(paramInfo.param.Label); });

TEST(UnusualEntries, NamesThatAreNotUtf8AreListedReadAndKeptByTheirBytes) {
  TTempDir dir;
  test::TRawNames raw;
  dir.Write("b.mp3", Song("Plain"));
  const QString latin1 = raw.Write(dir.Path(), "caf\xe9.mp3", Song("Latin-1 name"));
  // No tag and no audio: the title falls back to the name, shown with U+FFFD.
  raw.Write(dir.Path(), "\xff\xfe.mp3", "not audio");

  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  ASSERT_EQ(files.size(), 3u);
  // By name: "b", "caf\xe9" (its undecodable byte sorts as the escape
  // U+DCE9, above every letter), then the name of two such bytes.
  EXPECT_EQ(files[0]->Title, "Plain");
  EXPECT_EQ(files[1]->FileName, latin1);
  EXPECT_EQ(EncodeFileName(files[1]->FileName), EncodeFileName(dir.Path()) + "/caf\xe9.mp3");
  EXPECT_EQ(files[1]->Title, "Latin-1 name");
  EXPECT_FALSE(files[1]->LoadFailure.IsError());
  EXPECT_EQ(DisplayFileName(files[1]->FileNamePart()), QString::fromUtf8("caf\xEF\xBF\xBD.mp3"));
  EXPECT_EQ(EncodeFileName(files[2]->FileNamePart()), QByteArray("\xff\xfe.mp3"));
  EXPECT_EQ(files[2]->Title, QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD.mp3"));
  EXPECT_FALSE(files[2]->LoadFailure.IsError());
}

TEST(UnusualEntries, ListFolderNamesKeepsEveryNameAndSortsThem) {
  TTempDir dir;
  test::TRawNames raw;
  raw.Write(dir.Path(), "caf\xe9", "");
  raw.Write(dir.Path(), "CAF\xe9", "");
  dir.Write("Cafe", "");
  ASSERT_TRUE(test::MakeFifo(dir.File("cafe")));
  const std::optional<QStringList> names = ListFolderNames(dir.Path());
  ASSERT_TRUE(names.has_value());
  QList<QByteArray> bytes;
  for (const QString& name : *names) bytes.append(EncodeFileName(name));
  // Equal but for letter case: by their bytes.
  EXPECT_EQ(bytes, (QList<QByteArray>{"Cafe", "cafe", "CAF\xe9", "caf\xe9"}));
  EXPECT_FALSE(ListFolderNames(dir.File("absent")).has_value());
}

}  // namespace
}  // namespace jz
