// jacketizer-cli on file-system entries that are not what their name says
// (FIFOs, devices, folders, links), on names that are not UTF-8 and on
// names that hold line breaks: nothing blocks, nothing is skipped silently,
// and a target that is not a regular file is left as it is.

#include "base/file_names.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/unusual_files.h"
#include "support/temp_dir.h"
#include "tags/result_codes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

// What a byte that is not valid UTF-8 turns into when a name is shown.
const QString kReplacement = QString(QChar(QChar::ReplacementCharacter));

// Takes the subcommand as the first argument, since these tests go across several subcommands.
test::TCliRun Cli(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, args); }

// 40 frames last about one second, which gives the 0:01 and #EXTINF:1 expected further down.
QByteArray Song(const QString& artist, const QString& title) {
  return test::Mp3Bytes(TID3Builder(3).Text("TPE1", artist).Text("TIT2", title).Build(), {}, 40);
}

const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0jpeg-bytes", 14);

// Makes an entry that is not a regular file at path; empty when made, else
// why not (the case is skipped).
struct TNodeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters and digits. The pictures test also compares it with "Folder".
  const char* Label;
  std::function<QString(const QString& path)> Make;
};

// The kinds of entry that each node test runs through. Opening a FIFO for reading normally waits
// for a writer, so a program that opened one without looking first would hang instead of failing.
const TNodeCase kNodes[] = {
    {"Fifo", [](const QString& p) { return test::MakeFifo(p) ? QString() : QString("no mkfifo"); }},
    {"CharacterDevice", [](const QString& p) { return test::MakeNullDevice(p); }},
    {"Folder", [](const QString& p) { return QDir().mkdir(p) ? QString() : QString("no mkdir"); }},
    {"LinkToAFifo",
     [](const QString& p) {
       // The FIFO gets a name ending in .pipe, so it does not count as an MP3 when the folder is
       // listed; the link alone has the tested name. Both steps must succeed for the case to run.
       return test::MakeFifo(p + ".pipe") && test::MakeSymlink(p + ".pipe", p) ? QString() : QString("no link");
     }},
};

// Shared by the suites below through aliases. gtest takes the suite name from the alias, so each
// suite has its own tests and its own instantiation while the fixture code exists once.
class NodeTest : public ::testing::TestWithParam<TNodeCase> {
 protected:
  // Makes the node at path, or skips the test.
  bool Make(const QString& path) {
    // An empty answer means that the node exists; otherwise the text is the reason and goes into
    // the skip message.
    const QString why = GetParam().Make(path);
    if (!why.isEmpty()) {
      skip_ = why;
      return false;
    }
    return true;
  }
  QString skip_;
};

// A macro and not a method, because GTEST_SKIP returns from the function it stands in and so has
// to stand in the test body itself.
#define MAKE_OR_SKIP(path) \
  if (!Make(path)) GTEST_SKIP() << skip_.toStdString()

using InfoNodeTest = NodeTest;

TEST_P(InfoNodeTest, NotARegularFileAndTheOtherFilesStillRead) {
  TTempDir dir;
  const QString good = dir.Write("good.mp3", Song("A", "T"));
  const QString node = dir.File("x.mp3");
  MAKE_OR_SKIP(node);
  // The node comes first, so reading the good file shows that the failure did not end the run. The
  // status is still 1.
  const auto text = Cli({"info", node, good});
  EXPECT_EQ(text.Exit, 1);
  EXPECT_TRUE(text.Err.contains(node + ": not a regular file")) << text.Err.toStdString();
  EXPECT_TRUE(text.Out.contains("good.mp3"));

  const auto json = Cli({"info", "--json", node, good});
  EXPECT_EQ(json.Exit, 1);
  const QJsonArray all = json.Json().array();
  // The failed file keeps its place in the array, so results can be matched to the arguments by
  // position.
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0]["id3v2"]["result"].toInt(), rc::NotRegularFile);
  EXPECT_TRUE(all[0]["mpeg"].isNull());
  EXPECT_EQ(all[1]["record"]["title"].toString(), "T");
}

// Each case is named by its label, so a failure reads as Fifo or Folder and not as a number.
INSTANTIATE_TEST_SUITE_P(Kinds, InfoNodeTest, ::testing::ValuesIn(kNodes),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Label); });

using PicturesNodeTest = NodeTest;

TEST_P(PicturesNodeTest, ListingRefusesItAndExtractionLeavesItAsItIs) {
  TTempDir dir;
  const QString node = dir.File("x.mp3");
  MAKE_OR_SKIP(node);
  const auto listed = Cli({"pictures", node});
  EXPECT_EQ(listed.Exit, 1);
  EXPECT_TRUE(listed.Err.contains(node + ": not a regular file")) << listed.Err.toStdString();
  EXPECT_TRUE(listed.Out.isEmpty());

  // A node where the first picture would go: refused, left as it is; the
  // other picture is written.
  const QString song = dir.Write(
      "song.mp3", TID3Builder(3)
                      .Frame("APIC", test::PictureContent(3, "image/jpeg", 3, "", kJpeg))
                      .Frame("APIC", test::PictureContent(3, "image/png", 4, "", "png"))
                      .Build() +
                      test::FakeAudio());
  ASSERT_TRUE(QDir().mkdir(dir.File("out")));
  const QString first = dir.File("out/0.jpg");
  // A plain assertion, not a skip: this kind of node was already made once above, so failing now
  // is an error.
  ASSERT_TRUE(GetParam().Make(first).isEmpty());
  // The kind is taken before the run and compared after it, which shows that the entry was not
  // replaced by a regular file.
  const unsigned kind = test::EntryKind(first);
  const auto extracted = Cli({"pictures", song, "--extract", dir.File("out")});
  EXPECT_EQ(extracted.Exit, 1);
  // For extraction it is enough that the name is taken, whatever the kind of entry, so the message
  // differs from the one for reading.
  EXPECT_TRUE(extracted.Err.contains("0.jpg: exists")) << extracted.Err.toStdString();
  EXPECT_EQ(test::EntryKind(first), kind);
  EXPECT_EQ(TTempDir::Read(dir.File("out/1.png")), "png");

  // A node as the extraction folder: nothing extracted (a folder is what
  // the option asks for).
  const QString target = dir.File("target");
  ASSERT_TRUE(GetParam().Make(target).isEmpty());
  const auto refused = Cli({"pictures", song, "--extract", target});
  if (std::string(GetParam().Label) != "Folder") {
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_TRUE(refused.Err.contains("not a folder")) << refused.Err.toStdString();
    EXPECT_TRUE(refused.Out.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PicturesNodeTest, ::testing::ValuesIn(kNodes),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Label); });

using PlaylistNodeTest = NodeTest;

TEST_P(PlaylistNodeTest, TargetRefusedAndLeftAsItIs) {
  TTempDir dir;
  dir.Write("a.mp3", Song("A", "T"));
  // Both formats are tried, so the refusal has to hold for each of the two extensions.
  for (const char* name : {"list.m3u", "list.m3u8"}) {
    const QString target = dir.File(name);
    MAKE_OR_SKIP(target);
    const unsigned kind = test::EntryKind(target);
    const auto run = Cli({"playlist", dir.Path(), target});
    EXPECT_EQ(run.Exit, 1) << name;
    EXPECT_TRUE(run.Err.contains(target)) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("not a regular file")) << run.Err.toStdString();
    EXPECT_EQ(test::EntryKind(target), kind);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlaylistNodeTest, ::testing::ValuesIn(kNodes),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Label); });

using ListNodeTest = NodeTest;

TEST_P(ListNodeTest, ARowWithFallbackValuesThatSaysWhy) {
  TTempDir dir;
  dir.Write("a.mp3", Song("A", "First"));
  dir.Write("c.mp3", Song("C", "Last"));
  // The name sorts between the two songs, so the third row shows that the listing went on behind
  // the failure.
  const QString node = dir.File("b.mp3");
  MAKE_OR_SKIP(node);
  const auto json = Cli({"list", "--json", dir.Path()});
  EXPECT_EQ(json.Exit, 1);
  EXPECT_TRUE(json.Err.contains(node + ": not a regular file")) << json.Err.toStdString();
  const QJsonArray rows = json.Json().object()["rows"].toArray();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]["title"].toString(), "First");
  EXPECT_TRUE(rows[0]["failure"].isNull());
  EXPECT_EQ(rows[1]["fileName"].toString(), "b.mp3");
  // The title falls back to the file name, and the reason stands in the row as well as in the
  // error output.
  EXPECT_EQ(rows[1]["title"].toString(), "b.mp3");
  EXPECT_EQ(rows[1]["failure"].toString(), "not a regular file");
  EXPECT_EQ(rows[2]["title"].toString(), "Last");

  const auto text = Cli({"list", dir.Path()});
  EXPECT_EQ(text.Exit, 1);
  // The row keeps its five columns: empty artist, the name as title, empty album, file name, and a
  // duration of zero.
  EXPECT_TRUE(QString::fromUtf8(text.Out).split(u'\n').contains("\tb.mp3\t\tb.mp3\t0:00")) << text.Out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListNodeTest, ::testing::ValuesIn(kNodes),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Label); });

TEST(LinkedFiles, ALinkToAnMp3IsReadLikeTheFile) {
  TTempDir dir;
  ASSERT_TRUE(QDir().mkdir(dir.File("library")));
  dir.Write("library/real.mp3", Song("A", "Linked"));
  ASSERT_TRUE(QDir().mkdir(dir.File("album")));
  // The target is relative to the folder that holds the link, so it leads from album up and into
  // library. Unlike the link to a FIFO in kNodes, this one ends at a regular file and must be
  // followed.
  ASSERT_TRUE(test::MakeSymlink("../library/real.mp3", dir.File("album/01.mp3")));
  const auto info = Cli({"info", "--json", dir.File("album/01.mp3")});
  EXPECT_EQ(info.Exit, 0) << info.Err.toStdString();
  EXPECT_EQ(info.Json().array().at(0).toObject().value("record").toObject().value("title").toString(), "Linked");
  const auto list = Cli({"list", "--json", dir.File("album")});
  EXPECT_EQ(list.Exit, 0) << list.Err.toStdString();
  EXPECT_EQ(list.Json().object()["rows"].toArray().at(0).toObject()["title"].toString(), "Linked");
}

// Names that are not UTF-8, and names that hold a line break.
class OddNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.mp3", Song("A", "Plain"));
    // Written through raw_ by its bytes, E9 being é in Latin-1 but no valid UTF-8 when a dot
    // follows it.
    raw_.Write(dir_.Path(), "caf\xe9.mp3", Song("B", "Latin-1"));
    // The tag has a line break too. Copied as it is into a text playlist, the part behind it would
    // become an entry of its own.
    dir_.Write("line\nbreak.mp3", Song("C", "Title\r\nhttp://injected/"));
  }
  TTempDir dir_;
  // Declared after dir_ and therefore destroyed before it, while the folder still exists.
  test::TRawNames raw_;
};

TEST_F(OddNamesTest, ListReadsThemAndShowsReplacementCharacters) {
  const auto json = Cli({"list", "--json", dir_.Path()});
  // An odd name is no failure for list: the files are read, and just the display of the name
  // differs.
  EXPECT_EQ(json.Exit, 0) << json.Err.toStdString();
  const QJsonArray rows = json.Json().object()["rows"].toArray();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]["title"].toString(), "Plain");
  EXPECT_EQ(rows[1]["fileName"].toString(), "caf" + kReplacement + ".mp3");
  EXPECT_EQ(rows[1]["path"].toString(), dir_.Path() + "/caf" + kReplacement + ".mp3");
  EXPECT_EQ(rows[1]["title"].toString(), "Latin-1");
  EXPECT_EQ(rows[1]["artist"].toString(), "B");
  // JSON can escape a line break, so the name is kept exactly; the text form below has to replace
  // it by a blank.
  EXPECT_EQ(rows[2]["fileName"].toString(), "line\nbreak.mp3");

  const auto text = Cli({"list", dir_.Path()});
  EXPECT_EQ(text.Exit, 0);
  const QStringList lines = QString::fromUtf8(text.Out).split(u'\n');
  EXPECT_TRUE(lines.contains("B\tLatin-1\t\tcaf" + kReplacement + ".mp3\t0:01")) << text.Out.toStdString();
  // CR and LF are replaced one by one, which gives the two blanks after Title.
  EXPECT_TRUE(lines.contains("C\tTitle  http://injected/\t\tline break.mp3\t0:01")) << text.Out.toStdString();
}

TEST_F(OddNamesTest, M3uHoldsTheRawBytesAndLeavesOutOnlyTheLineBreak) {
  const QString out = dir_.File("list.m3u");
  const auto run = Cli({"playlist", dir_.Path(), out});
  // The status is 1 because one file was left out, though the playlist is written with the other
  // two.
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("line break.mp3: the path holds a line break")) << run.Err.toStdString();
  // The one reported name contains a newline itself, so a count of one shows that the message
  // replaced it.
  EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
  // The .m3u form has no fixed Unicode encoding to keep to, so the name's byte E9 goes in
  // unchanged and the entry still finds its file.
  EXPECT_EQ(TTempDir::Read(out), QByteArray("#EXTM3U\r\n"
                                            "#EXTINF:1,A - Plain\r\na.mp3\r\n"
                                            "#EXTINF:1,B - Latin-1\r\ncaf\xe9.mp3\r\n"));
}

TEST_F(OddNamesTest, M3u8NamesWhatItCannotHold) {
  const QString out = dir_.File("list.m3u8");
  const auto run = Cli({"playlist", dir_.Path(), out});
  // A .m3u8 file must be UTF-8, so the name that .m3u could hold is left out here as well. Both
  // files are reported, and the one entry that fits is still written.
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("caf" + kReplacement + ".mp3: the file name is not valid UTF-8"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("line break.mp3: the path holds a line break")) << run.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(out), QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,A - Plain\r\na.mp3\r\n"));
}

TEST_F(OddNamesTest, InfoLinesStayOneLine) {
  // Takes away the name that cannot be written, so that status 0 depends on the title alone. The
  // remaining odd name is no obstacle in a .m3u file.
  QFile::remove(dir_.File("line\nbreak.mp3"));
  dir_.Write("b.mp3", Song("C", "Title\r\nhttp://injected/"));
  const QString out = dir_.File("list.m3u");
  const auto run = Cli({"playlist", dir_.Path(), out});
  EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
  // The searched text runs from the line end before the info line to the one behind the file name,
  // so a title broken over two lines would not match.
  EXPECT_TRUE(TTempDir::Read(out).contains("\r\n#EXTINF:1,C - Title  http://injected/\r\nb.mp3\r\n"));
}

}  // namespace
}  // namespace jz
