// Runs over whole libraries: several folders, -r, -j, the order of the
// output, the folder named in a folder's failures, and the 101-file limit.

#include "covers/jpeg_codec.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

test::TCliRun Cli(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, args); }

QByteArray Jpeg(int width, int height, int shade) {
  TPicture picture;
  picture.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(shade);
      p[1] = static_cast<std::uint8_t>(x);
      p[2] = static_cast<std::uint8_t>(y);
    }
  QByteArray out;
  EXPECT_TRUE(EncodeJpeg(picture, 90, out).Ok());
  return out;
}

QByteArray Song(const QString& title) {
  return test::Mp3Bytes(TID3Builder(3).Text("TPE1", "Artist").Text("TALB", "Album").Text("TIT2", title).Build());
}

// The front cover bytes of a file as TagLib reads them; empty without one.
QByteArray FrontCover(const QString& path) {
  const std::optional<test::TTagLibPicture> front = test::TagLibFrontCover(path);
  return front ? front->Bytes : QByteArray();
}

std::vector<QJsonObject> JsonLines(const QByteArray& out) {
  std::vector<QJsonObject> lines;
  for (const QByteArray& line : out.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    lines.push_back(doc.object());
  }
  return lines;
}

// A folder's files in the order the CLI lists them.
struct TFolderFiles {
  explicit TFolderFiles(const QString& folder) {
    const auto run = Cli({"list", "--json", "--all", folder});
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    for (const QJsonValue& row : run.Json().object()["rows"].toArray()) Paths.append(row.toObject()["path"].toString());
  }
  QStringList Paths;
};

// A small library: albums at two depths, names that sort differently with
// and without letter case, a folder without MP3 files, and an album inside
// an album folder. Each album has a cover of its own.
class LibraryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      env_.push_back(std::make_unique<test::TScopedEnv>(name, home_.Path().toUtf8()));
    }
    root_ = lib_.File("my_albums");
    int shade = 10;
    for (const QString& album : AlbumsInOrder()) {
      ASSERT_TRUE(QDir().mkpath(root_ + "/" + album));
      for (const char* track : {"02 Two.mp3", "01 One.mp3"})
        lib_.Write("my_albums/" + album + "/" + track, Song(track));
      covers_[album] = Jpeg(40, 30, shade += 40);
      lib_.Write("my_albums/" + album + "/folder.jpg", covers_[album]);
    }
    ASSERT_TRUE(QDir().mkpath(root_ + "/Empty/Scans"));
    lib_.Write("my_albums/Empty/Scans/back.jpg", Jpeg(8, 8, 1));
  }
  // The album folders below my_albums in the order a recursive run takes
  // them: name order at every level, case ignored first, a folder before
  // its sub-folders.
  static QStringList AlbumsInOrder() { return {"Abba/Arrival", "abba/Gold", "abba/Gold/Bonus", "Beta/X"}; }
  QString Album(const QString& name) const { return root_ + "/" + name + "/"; }

  TTempDir home_;
  std::vector<std::unique_ptr<test::TScopedEnv>> env_;
  TTempDir lib_;
  QString root_;
  std::map<QString, QByteArray> covers_;
};

TEST_F(LibraryRunTest, RecursiveListTakesEveryAlbumInNameOrder) {
  const auto run = Cli({"list", "--json", "-r", root_});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const auto lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Out.toStdString();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["folder"].toString(), Album(AlbumsInOrder()[static_cast<qsizetype>(i)]));
    EXPECT_EQ(lines[i]["rows"].toArray().size(), 2);
  }
  // One JSON document per line.
  EXPECT_EQ(run.Out.count('\n'), 4);
}

// Links to folders are not followed (no album twice, no loops); a FOLDER
// that holds MP3 files itself is an album too; a root without any gives a note.
TEST_F(LibraryRunTest, RecursionSkipsLinksAndTakesTheRootItself) {
  ASSERT_TRUE(QFile::link(Album("Abba/Arrival"), root_ + "/Link"));
  ASSERT_TRUE(QFile::link(root_, root_ + "/Beta/Loop"));
  const auto linked = Cli({"list", "--json", "-r", root_});
  ASSERT_EQ(linked.Exit, 0) << linked.Err.toStdString();
  EXPECT_EQ(JsonLines(linked.Out).size(), 4u);

  const auto album = Cli({"list", "--json", "-r", Album("abba/Gold")});
  ASSERT_EQ(album.Exit, 0) << album.Err.toStdString();
  const auto lines = JsonLines(album.Out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["folder"].toString(), Album("abba/Gold"));
  EXPECT_EQ(lines[1]["folder"].toString(), Album("abba/Gold/Bonus"));

  const auto none = Cli({"list", "-r", root_ + "/Empty"});
  EXPECT_EQ(none.Exit, 0);
  EXPECT_TRUE(none.Out.isEmpty());
  EXPECT_TRUE(none.Err.contains("no folder with MP3 files found")) << none.Err.toStdString();
}

TEST_F(LibraryRunTest, RecursiveEmbedGivesEachAlbumItsOwnCover) {
  const auto run = Cli({"embed", "-r", "--size", "original", root_});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  for (const QString& album : AlbumsInOrder()) {
    for (const char* track : {"01 One.mp3", "02 Two.mp3"}) {
      EXPECT_EQ(FrontCover(Album(album) + track), covers_[album]) << album.toStdString() << " " << track;
    }
  }
  EXPECT_EQ(TTempDir::Read(root_ + "/Empty/Scans/back.jpg"), Jpeg(8, 8, 1));
}

// The output is the same whatever the number of jobs: by folder, then by
// file. Each run works on its own copy of the library.
TEST_F(LibraryRunTest, OutputOrderDoesNotDependOnTheJobs) {
  for (const QStringList& command : {QStringList{"embed", "--json"}, QStringList{"strip", "--json"},
                                     QStringList{"list"}, QStringList{"embed", "--dry-run"}}) {
    QByteArray first;
    for (const char* jobs : {"1", "3", "16"}) {
      SCOPED_TRACE(command.join(' ').toStdString() + " -j " + jobs);
      TTempDir copy;
      for (const QString& album : AlbumsInOrder()) {
        ASSERT_TRUE(QDir().mkpath(copy.File("lib/" + album)));
        for (const char* name : {"02 Two.mp3", "01 One.mp3", "folder.jpg"}) {
          ASSERT_TRUE(QFile::copy(Album(album) + name, copy.File("lib/" + album + "/" + name)));
        }
      }
      const auto run = Cli(command + QStringList{"-r", "-j", jobs, copy.File("lib")});
      ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
      QByteArray out = run.Out;
      out.replace(copy.File("lib").toUtf8(), "LIB");
      if (first.isEmpty()) {
        first = out;
        ASSERT_FALSE(first.isEmpty());
      } else {
        EXPECT_EQ(out, first);
      }
    }
  }
}

TEST_F(LibraryRunTest, JsonLinesOfEmbedByFolderThenByFile) {
  const auto run = Cli({"embed", "--json", "-j", "4", Album("Beta/X"), Album("Abba/Arrival"), Album("Beta/X")});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const auto lines = JsonLines(run.Out);
  struct TLine {
    QString Folder;
    QString Event;
    QString Path;
  };
  // The folders as given (each once), the files in listing order of each.
  std::vector<TLine> expected;
  for (const char* album : {"Beta/X", "Abba/Arrival"}) {
    TFolderFiles files(Album(album));
    for (const QString& path : files.Paths) expected.push_back({Album(album), "changed", path});
    expected.push_back({Album(album), "", ""});
  }
  ASSERT_EQ(lines.size(), expected.size()) << run.Out.toStdString();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["folder"].toString(), expected[i].Folder);
    if (expected[i].Event.isEmpty()) {
      const QJsonObject summary = lines[i]["summary"].toObject();
      EXPECT_EQ(summary.keys(), (QStringList{"changed", "failed", "unchanged"}));
      EXPECT_EQ(summary["changed"].toInt(), 2);
    } else {
      EXPECT_EQ(lines[i]["event"].toString(), expected[i].Event);
      EXPECT_EQ(lines[i]["path"].toString(), expected[i].Path);
    }
  }
}

TEST_F(LibraryRunTest, AFolderThatFailsIsNamedAndTheOthersAreDone) {
  // An album without any picture, and an argument that is no folder.
  ASSERT_TRUE(QDir().mkpath(root_ + "/Bare"));
  lib_.Write("my_albums/Bare/01.mp3", Song("bare"));
  const QByteArray bare = TTempDir::Read(root_ + "/Bare/01.mp3");
  const auto run = Cli({"embed", "-r", root_, lib_.File("absent")});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains(root_ + "/Bare/: the folder has no cover picture")) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("not a folder: " + lib_.File("absent"))) << run.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(root_ + "/Bare/01.mp3"), bare);
  for (const QString& album : AlbumsInOrder()) EXPECT_FALSE(FrontCover(Album(album) + "01 One.mp3").isEmpty());
}

// The summary at the end (several folders or -v), a line per folder with -v,
// nothing of either with -q; none of it on stdout.
TEST_F(LibraryRunTest, SummaryAndFolderLines) {
  ASSERT_TRUE(QDir().mkpath(root_ + "/Bare"));
  lib_.Write("my_albums/Bare/01.mp3", Song("bare"));
  const QString prefix = "jacketizer-cli ";
  struct TCase {
    QStringList Args;
    QString Err;  // the whole of stderr
  } cases[] = {
      {{"list", "-r", root_}, prefix + "list: 5 folder(s), 9 file(s)\n"},
      {{"list", "-q", "-r", root_}, ""},
      {{"embed", "-n", "-r", root_},
       prefix + "embed: " + root_ + "/Bare/: the folder has no cover picture; choose one with --cover PATH\n" + prefix +
           "embed: 5 folder(s) (1 with failures), 9 file(s)\n"},
      {{"embed", "-v", Album("Beta/X")},
       prefix + "embed: " + Album("Beta/X") + ": 2 file(s): 2 changed, 0 unchanged, 0 failed, 0 skipped\n" + prefix +
           "embed: 1 folder(s), 2 file(s): 2 changed, 0 unchanged, 0 failed, 0 skipped\n"},
      // Beta/X holds the cover from the run before: its two files are unchanged.
      {{"embed", "-r", "-j", "3", root_},
       prefix + "embed: " + root_ + "/Bare/: the folder has no cover picture; choose one with --cover PATH\n" + prefix +
           "embed: 5 folder(s) (1 with failures), 9 file(s): 6 changed, 2 unchanged, 0 failed, 1 skipped\n"},
      {{"strip", "-q", "-r", root_}, ""},
      {{"strip", Album("Beta/X")}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const auto run = Cli(c.Args);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_FALSE(run.Out.contains("folder(s)"));
  }
}

// On a terminal a progress line is drawn on stderr and cleared at the end;
// the summary stays.
TEST_F(LibraryRunTest, ProgressOnATerminal) {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const test::TTerminalRun run = test::RunOnTerminal(JZ_CLI_PATH, {"strip", "-r", "-j", "2", root_}, env, {}, {});
  EXPECT_EQ(run.Exit, 0) << run.Output.toStdString();
  EXPECT_TRUE(run.Output.contains("\r\033[Kjacketizer-cli strip: folders ")) << run.Output.toStdString();
  EXPECT_TRUE(run.Output.contains("jacketizer-cli strip: 4 folder(s), 8 file(s)")) << run.Output.toStdString();
  const test::TTerminalRun quiet = test::RunOnTerminal(JZ_CLI_PATH, {"strip", "-q", "-r", root_}, env, {}, {});
  EXPECT_EQ(quiet.Exit, 0);
  EXPECT_FALSE(quiet.Output.contains("folders ")) << quiet.Output.toStdString();
}

TEST_F(LibraryRunTest, OnlyOverSeveralFolders) {
  const auto run = Cli({"strip", "--json", "-r", root_, "--only", "01 One.mp3", "99 None.mp3"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("no listed file in any folder is named 99 None.mp3")) << run.Err.toStdString();
  int changed = 0;
  for (const QJsonObject& line : JsonLines(run.Out)) {
    if (line.contains("event")) {
      EXPECT_TRUE(line["path"].toString().endsWith("/01 One.mp3"));
      ++changed;
    }
  }
  EXPECT_EQ(changed, 4);
}

TEST_F(LibraryRunTest, PlaylistOfSeveralFoldersInFolderOrder) {
  const QString out = lib_.File("all.m3u8");
  const auto run = Cli({"playlist", "-r", root_, out});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  QStringList entries;
  for (const QString& line : QString::fromUtf8(TTempDir::Read(out)).split("\r\n")) {
    if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith(QChar(0xFEFF))) entries.append(line);
  }
  QStringList expected;
  for (const QString& album : AlbumsInOrder()) {
    for (const QString& path : TFolderFiles(Album(album)).Paths)
      expected.append("my_albums/" + album + "/" + path.mid(path.lastIndexOf('/') + 1));
  }
  EXPECT_EQ(entries, expected);
}

// The window lists 101 files of a folder; the CLI keeps that and says so
// when a folder holds more, and --all takes every file.
TEST(FileLimitTest, MoreThan101FilesAreNamedOrAllTaken) {
  TTempDir home;
  const test::TScopedEnv homeEnv("HOME", home.Path().toUtf8());
  const test::TScopedEnv stateEnv("XDG_STATE_HOME", home.Path().toUtf8());
  TTempDir dir;
  for (int i = 1; i <= 103; ++i) dir.Write(QStringLiteral("%1.mp3").arg(i, 3, 10, QChar('0')), Song("x"));
  dir.Write("front.jpg", Jpeg(20, 20, 5));
  const QString warning = dir.Path() + "/: 103 MP3 files, only the first 101 are ";
  struct TCase {
    QStringList Args;
    int Files;
    QString Warning;
  } cases[] = {
      {{"list", "--json"}, 101, warning + "listed"},
      {{"list", "--json", "--all"}, 103, {}},
      {{"strip", "--json", "--dry-run"}, 101, warning + "handled"},
      {{"embed", "--json", "--dry-run", "--all"}, 103, {}},
      {{"embed", "--json"}, 101, warning + "handled"},
      {{"embed", "--json", "--all"}, 103, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const auto run = Cli(c.Args + QStringList{dir.Path()});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonObject root = run.Json().object();
    const char* key = root.contains("rows") ? "rows" : root.contains("files") ? "files" : "changed";
    // A file that already holds the cover is unchanged, not written again.
    const qsizetype handled =
        root[key].toArray().size() + (QLatin1String(key) == "changed" ? root["unchanged"].toArray().size() : 0);
    EXPECT_EQ(handled, c.Files);
    if (c.Warning.isEmpty()) {
      EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    } else {
      EXPECT_TRUE(run.Err.contains(c.Warning)) << run.Err.toStdString();
    }
  }
}

}  // namespace
}  // namespace jz
