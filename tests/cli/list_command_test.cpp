/*
 * Runs the command-line program's list subcommand and checks its exit status, its JSON and its
 * tab-separated text. The fixture fills a fresh temporary folder with three tagged MP3s and two
 * pictures before each test; List starts the program, and the assertions compare what it printed
 * with the known tags and with the order that ListingOrder works out on its own. Two tests do
 * without the fixture: one builds a folder whose name is not UTF-8, the other copies corpus files
 * and takes TagLib's reading as the reference.
 */
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "base/file_names.h"
#include "support/corpus.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

// Puts the subcommand before the arguments, so List({}) is a bare "list" with no folder.
test::TCliRun List(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, QStringList{"list"} + args); }

// The frame count sets the playing time, at about 26 ms a frame: 2000 frames are expected to read
// as 52 seconds.
QByteArray Song(const QString& artist, const QString& title, const QString& album, int frames = 384) {
  return test::Mp3Bytes(TID3Builder(3).Text("TPE1", artist).Text("TIT2", title).Text("TALB", album).Build(), {},
                        frames);
}

// The folder's entries matching the pattern in listing order: by name,
// letter case ignored (the fixtures' names differ in more than case).
QStringList ListingOrder(const QString& folder, const QString& pattern) {
  QStringList names;
  // The filter is wide so that an entry of another kind with a matching name is counted here too
  // and a row missing for it shows up as a size mismatch. The iterator promises no order, hence
  // the sort below.
  QDirIterator it(folder, {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) names.append(QFileInfo(it.next()).fileName());
  names.sort(Qt::CaseInsensitive);
  return names;
}

class ListCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("01.mp3", Song("Nova", "One", "Gold CD1"));
    // The one longer file, so that its duration cannot be mistaken for that of a neighbouring row.
    dir_.Write("02.mp3", Song("Nova", "Two", "Gold CD2", 2000));
    dir_.Write("03.mp3", Song("Orbit", "Three", "Gold CD1"));
    // One byte is no image, yet both files are expected among the covers, so the tests depend on
    // the names and not on picture content. The names differ in the case of their first letter:
    // ignoring case, cover.jpg comes before Front.png, while a plain byte order would turn them
    // round.
    dir_.Write("cover.jpg", "x");
    dir_.Write("Front.png", "x");
  }
  TTempDir dir_;
};

TEST_F(ListCommandTest, JsonRowsInListingOrder) {
  const auto run = List({"--json", dir_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonObject root = run.Json().object();
  EXPECT_EQ(root["folder"].toString(), dir_.Path() + "/");
  const QJsonArray rows = root["rows"].toArray();
  const QStringList order = ListingOrder(dir_.Path(), "*.mp3");
  // Fatal on a mismatch, because the loop uses the row index for order as well.
  ASSERT_EQ(rows.size(), order.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonObject row = rows[i].toObject();
    // QJsonObject::keys() returns the keys sorted, so this fixes the set of keys but not the order
    // in which they were written. JsonKeysInTheirOrder checks that on the raw output.
    EXPECT_EQ(row.keys(),
              (QStringList{"album", "artist", "duration", "durationText", "failure", "fileName", "path", "title"}));
    EXPECT_TRUE(row["failure"].isNull());
    EXPECT_EQ(row["fileName"].toString(), order[i]);
    EXPECT_EQ(row["path"].toString(), dir_.File(order[i]));
    if (order[i] == "02.mp3") {
      EXPECT_EQ(row["artist"].toString(), "Nova");
      EXPECT_EQ(row["title"].toString(), "Two");
      EXPECT_EQ(row["album"].toString(), "Gold CD2");
      EXPECT_EQ(row["duration"].toInt(), 52);
      EXPECT_EQ(row["durationText"].toString(), "0:52");
    }
  }
  // Two artists agree and one may differ; the albums differ in their last letter.
  EXPECT_EQ(root["albumArtist"].toString(), "Nova");
  // The common start of "Gold CD1" and "Gold CD2" is "Gold CD", and " ... " with its blank at the
  // end stands for the part that differs.
  EXPECT_EQ(root["album"].toString(), "Gold CD ... ");
  const QJsonArray covers = root["covers"].toArray();
  // The pattern takes names with a dot that end in g, so it finds cover.jpg and Front.png and
  // passes over the MP3s.
  const QStringList pictures = ListingOrder(dir_.Path(), "*.*g");
  ASSERT_EQ(covers.size(), 2);
  EXPECT_EQ(covers[0].toString(), pictures[0]);
  // preferredCover is an index into covers, not a name, so it has to be looked up there.
  EXPECT_EQ(covers[root["preferredCover"].toInt()].toString(), "Front.png");
}

// Works on the output bytes, since a parsed QJsonObject has lost the written order. The search
// goes forward from the previous hit, so the row keys are found in the first row. The quotes
// belong to the search text: without them "album" would also match inside "albumArtist".
TEST_F(ListCommandTest, JsonKeysInTheirOrder) {
  const auto run = List({"--json", dir_.Path()});
  ASSERT_EQ(run.Exit, 0);
  const QByteArray& out = run.Out;
  qsizetype last = -1;
  for (const char* key : {"\"folder\"", "\"rows\"", "\"artist\"", "\"title\"", "\"album\"", "\"fileName\"",
                          "\"path\"", "\"duration\"", "\"durationText\"", "\"failure\"", "\"albumArtist\"", "\"covers\"",
                          "\"preferredCover\""}) {
    const qsizetype at = out.indexOf(key, last + 1);
    // A missing key gives -1, which is never greater than last, so absence fails here as well as a
    // wrong order.
    EXPECT_GT(at, last) << key;
    last = at;
  }
}

TEST_F(ListCommandTest, TextRowsAsTheWindowShowsThem) {
  const auto run = List({dir_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QStringList lines = QString::fromUtf8(run.Out).split('\n');
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], "Artist\tTitle\tAlbum\tFile\tDuration");
  EXPECT_TRUE(lines.contains("Nova\tTwo\tGold CD2\t02.mp3\t0:52"));
  EXPECT_TRUE(lines.contains("albumArtist\tNova"));
  EXPECT_TRUE(lines.contains("album\tGold CD ... "));
  // The mark column is a star for the preferred cover and a blank for the other, so the name stays
  // in the third column either way.
  EXPECT_TRUE(lines.contains("cover\t*\tFront.png"));
  EXPECT_TRUE(lines.contains("cover\t \tcover.jpg"));
}

TEST_F(ListCommandTest, EmptyFolder) {
  TTempDir empty;
  // The path is given with its slash, and the expected folder still ends in one slash rather than
  // two.
  const auto run = List({"--json", empty.Path() + "/"});
  ASSERT_EQ(run.Exit, 0);
  const QJsonObject root = run.Json().object();
  EXPECT_EQ(root["folder"].toString(), empty.Path() + "/");
  EXPECT_TRUE(root["rows"].toArray().isEmpty());
  EXPECT_EQ(root["albumArtist"].toString(), "Various artists");
  EXPECT_EQ(root["album"].toString(), "Unknown compilation");
  // With no covers there is no valid index, so -1 stands for none; a reader must test for it
  // before indexing covers.
  EXPECT_EQ(root["preferredCover"].toInt(), -1);
}

TEST_F(ListCommandTest, UsageAndMissingFolder) {
  // Status 2 is for a wrong command line, such as no folder or an unknown option; status 1 is for
  // a well-formed call whose folder does not exist.
  EXPECT_EQ(List({}).Exit, 2);
  // Several folders are allowed; the same folder twice is listed once.
  const auto twice = List({"--json", dir_.Path(), dir_.Path()});
  EXPECT_EQ(twice.Exit, 0);
  // The JSON comes as a single line, so one newline shows that the repeated folder added nothing.
  EXPECT_EQ(twice.Out.count('\n'), 1);
  EXPECT_EQ(List({"--xml", dir_.Path()}).Exit, 2);
  const auto run = List({dir_.File("absent")});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("absent"));
}

// Real encoder and tagger files: artist, title and album as TagLib reads them
// (ID3v2 first, then ID3v1), and the title falls back to the full path.
// A folder whose name is not UTF-8, given as a relative path, is listed by its
// bytes: Qt's own path handling would turn the name into U+FFFD and find nothing.
TEST(ListCommandRawNames, ARelativeFolderNameThatIsNotUtf8IsListed) {
  TTempDir dir;
  // The folder name is put together as bytes and made with POSIX calls, because a QString cannot
  // carry the lone byte E9 through to the file system.
  const QByteArray folder = EncodeFileName(dir.Path()) + "/alb\xe9";
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  const QByteArray file = folder + "/01.mp3";
  const QByteArray bytes = test::Mp3Bytes(TID3Builder(3).Text("TIT2", "Raw").Padding(64).Build());
  const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
  ::close(fd);
  // The child inherits the working directory, which is what makes the relative name resolve. The
  // old directory is kept, as the change affects the whole test process.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.Path()));
  // Through the shell, which makes the name's bytes itself: QProcess would
  // encode an argument that is not UTF-8 lossily.
  const auto run = test::RunCli(QStringLiteral("/bin/sh"),
                                {"-c", "exec \"$0\" list --json \"$(printf 'alb\\351')\"", JZ_CLI_PATH});
  // Restored and cleaned up before the next ASSERT, which would return from the function on
  // failure and leave the process inside a folder about to go. The entries are removed by their
  // bytes, as they were made.
  QDir::setCurrent(before);
  ::unlink(file.constData());
  ::rmdir(folder.constData());
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonArray rows = run.Json().object()["rows"].toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toObject()["title"].toString(), QStringLiteral("Raw"));
}

TEST(ListCommandRealFiles, AgreesWithTagLib) {
  const QDir corpus(JZ_CORPUS_DIR);
  JZ_SKIP_WITHOUT_CORPUS();
  TTempDir dir;
  // Files with MPEG audio (a file without any gets the fallback record) and
  // their tags where the window reads them (not behind leading garbage).
  const QStringList names{"ape-id3v1.mp3", "ape-id3v2.mp3",  "bladeenc.mp3", "itunes10.mp3",
                          "lame_cbr.mp3",  "lame_vbr.mp3",   "rare_frames.mp3", "xing.mp3",
                          "id3v22-tda.mp3", "mpeg2.mp3"};
  // Counts the copies that worked, so a corpus holding just some of the names still gives a valid
  // test: the row count is compared with this and not with the length of the list.
  int copied = 0;
  for (const QString& name : names) {
    if (QFile::copy(corpus.filePath(name), dir.File(name))) ++copied;
  }
  if (copied == 0) JZ_CORPUS_MISSING("none of the listed files in the peer corpus at " + test::CorpusDir().toStdString());
  const auto run = List({"--json", dir.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonArray rows = run.Json().object()["rows"].toArray();
  ASSERT_EQ(rows.size(), copied);
  for (const QJsonValue& value : rows) {
    const QJsonObject row = value.toObject();
    const QString path = row["path"].toString();
    // The false leaves out the audio properties; just the tag is needed here.
    TagLib::FileRef file(path.toUtf8().constData(), false);
    ASSERT_FALSE(file.isNull()) << path.toStdString();
    // to8Bit(true) yields UTF-8, which fromStdString expects. Both sides are compared without
    // outer blanks, so a title of blanks alone counts as empty and the row must then show the
    // path.
    const QString title = QString::fromStdString(file.tag()->title().to8Bit(true)).trimmed();
    EXPECT_EQ(row["artist"].toString(), QString::fromStdString(file.tag()->artist().to8Bit(true)).trimmed())
        << path.toStdString();
    EXPECT_EQ(row["title"].toString(), title.isEmpty() ? path : title) << path.toStdString();
    EXPECT_EQ(row["album"].toString(), QString::fromStdString(file.tag()->album().to8Bit(true)).trimmed())
        << path.toStdString();
  }
}

}  // namespace
}  // namespace jz
