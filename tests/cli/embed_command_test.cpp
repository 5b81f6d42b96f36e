/*
 * Runs the embed command on small generated albums and checks the exit status, the text or JSON it
 * prints, and the pictures that a separate tag reader finds afterwards. The fixture remembers the
 * bytes each song started with, so a test can show that a refused or dry run changed nothing. The
 * cover choice tests build their own folders, because there the names of folders and pictures
 * decide the result. Runs go through a child process, except where settings must be read twice
 * within one process.
 */
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "cli/cli_fixtures.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::PictureContent;
// A lambda keeps the two weights at their defaults; a plain function pointer to GradientPng would
// demand all four arguments.
constexpr auto Png = [](int w, int h) { return test::GradientPng(w, h); };
constexpr auto Jpeg = [](int w, int h) { return test::GradientJpeg(w, h); };
using test::TID3Builder;
using test::TTempDir;

test::TCliRun Embed(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, QStringList{"embed"} + args); }

using test::TagLibPictures;
using test::TTagLibPicture;

// Two songs carry an ID3v2 tag with a back cover plus an ID3v1 tag, and plain.mp3 is built without
// either. A front cover therefore joins an existing picture in the first two and needs a new tag
// in the third.
class EmbedCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.mp3", "b.mp3"}) {
      original_[name] = test::Mp3Bytes(TID3Builder(3)
                                           .Text("TPE1", "Nova")
                                           .Text("TALB", "Gold")
                                           .Text("TIT2", name)
                                           .Frame("APIC", PictureContent(3, "image/jpeg", 4, "back", "BACK"))
                                           .Build(),
                                       test::Id3v1Bytes({.title = "v1"}));
      dir_.Write(name, original_[name]);
    }
    original_["plain.mp3"] = test::Mp3Bytes();
    dir_.Write("plain.mp3", original_["plain.mp3"]);
  }
  // Covers the songs written by SetUp. A test that adds a song of its own has to compare that one
  // itself, as is done for broken.mp3.
  void ExpectUntouched() {
    for (const auto& [name, bytes] : original_) {
      EXPECT_EQ(TTempDir::Read(dir_.File(QString::fromStdString(name))), bytes) << name;
    }
  }
  TTempDir dir_;
  std::map<std::string, QByteArray> original_;
};

TEST_F(EmbedCommandTest, PreferredCandidateAt300ByDefault) {
  // Both names are candidates, but the shapes differ: a result of 300x200 can come from front.png
  // alone, since the other picture is square.
  dir_.Write("cover.png", Png(50, 50));
  dir_.Write("front.png", Png(600, 400));
  const auto run = Embed({dir_.Path(), "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Json().object()["changed"].toArray().size(), 3);
  QByteArray first;
  for (const char* name : {"a.mp3", "b.mp3", "plain.mp3"}) {
    const auto pictures = TagLibPictures(dir_.File(name));
    const bool tagged = QByteArray(name) != "plain.mp3";
    // The tagged songs end up with the old back cover and the new front cover, plain.mp3 with the
    // new one alone.
    ASSERT_EQ(pictures.size(), tagged ? 2u : 1u) << name;
    const TTagLibPicture& front = pictures.back();
    EXPECT_EQ(front.Type, 3);
    EXPECT_EQ(front.Mime, "image/png");
    if (tagged) {
      // The description is built from the song's artist and album frames, so it is checked only
      // where the fixture wrote them.
      EXPECT_EQ(front.Description, "Nova : Gold");
      EXPECT_EQ(pictures.front().Bytes, "BACK");  // the back cover stays
    }
    // Every file gets the same prepared buffer: the picture scaled to fit 300.
    if (first.isEmpty()) first = front.Bytes;
    EXPECT_EQ(front.Bytes, first) << name;
    // The tag grows, but what follows it, the audio and the ID3v1 tag, must stay the same byte for
    // byte.
    EXPECT_EQ(test::BytesBehindTag(TTempDir::Read(dir_.File(name))), test::BytesBehindTag(original_[name]));
  }
  const auto decoded = DecodePng(first);
  ASSERT_TRUE(decoded.Ok());
  // The longer side becomes 300 and the other follows: 400 * 300 / 600 = 200.
  EXPECT_EQ(decoded.Value().Width, 300);
  EXPECT_EQ(decoded.Value().Height, 200);
}

TEST_F(EmbedCommandTest, GivenCoverAtOriginalSizeIsEmbeddedUnchanged) {
  TTempDir elsewhere;
  const QByteArray jpeg = Jpeg(64, 48);
  const QString cover = elsewhere.Write("Picked.JPG", jpeg);
  const auto run = Embed({dir_.Path(), "--cover", cover, "--size", "original", "--only", "a.mp3"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const auto pictures = TagLibPictures(dir_.File("a.mp3"));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[1].Mime, "image/jpg");
  // At the original size the picture is not encoded again, so the very bytes of the given file
  // must be in the tag.
  EXPECT_EQ(pictures[1].Bytes, jpeg);
  EXPECT_EQ(TTempDir::Read(dir_.File("b.mp3")), original_["b.mp3"]);
}

TEST_F(EmbedCommandTest, UnusableCoverTouchesNoFile) {
  const QString broken = dir_.Write("front.png", "not a png at all");
  // Both sizes are tried because scaling has to decode the picture anyway, while the original size
  // could copy the bytes through without noticing that they are no PNG.
  for (const char* size : {"original", "300"}) {
    const auto run = Embed({dir_.Path(), "--size", size});
    EXPECT_EQ(run.Exit, 1) << size;
    EXPECT_TRUE(run.Err.contains("front.png")) << run.Err.toStdString();
  }
  EXPECT_EQ(Embed({dir_.Path(), "--cover", dir_.File("missing.jpg")}).Exit, 1);
  ExpectUntouched();
}

TEST_F(EmbedCommandTest, NoCoverIsAnError) {
  const auto run = Embed({dir_.Path()});
  EXPECT_EQ(run.Exit, 1);
  // The message has to mention --cover, the option that helps when the folder offers no picture.
  EXPECT_TRUE(run.Err.contains("--cover"));
  ExpectUntouched();
}

TEST_F(EmbedCommandTest, FilesThatCannotBeChangedAreNamed) {
  dir_.Write("front.png", Png(20, 20));
  // The tag claims 100000 bytes, far more than the file holds, so its end cannot be found and the
  // file has to be left alone.
  const QByteArray broken = TID3Builder(3).Text("TIT2", "x").DeclaredSize(100000).Build();
  const QString path = dir_.Write("broken.mp3", broken);
  const auto run = Embed({dir_.Path(), "--json"});
  EXPECT_EQ(run.Exit, 1);
  const QJsonObject summary = run.Json().object();
  ASSERT_EQ(summary["failed"].toArray().size(), 1);
  const QJsonObject failure = summary["failed"].toArray()[0].toObject();
  EXPECT_EQ(failure["path"].toString(), path);
  // The whole of stderr is compared: one line for the one failure, with the same reason as in the
  // JSON summary.
  EXPECT_EQ(run.Err, path + ": " + failure["reason"].toString() + "\n");
  // One bad file turns the exit status to 1 but does not stop the run; the three good songs are
  // still written.
  EXPECT_EQ(summary["changed"].toArray().size(), 3);
  EXPECT_EQ(TTempDir::Read(path), broken);
}

// A file named .mp3 that holds no MP3 audio gets no tag; the summary says why.
TEST_F(EmbedCommandTest, FilesWithoutAudioAreNamedWithTheReason) {
  dir_.Write("front.png", Png(20, 20));
  // This makes 30 * 11 = 330 bytes of text, so the file is refused for its content and not for
  // being empty.
  const QByteArray text = QByteArray("track list\n").repeated(30);
  const QString notes = dir_.Write("notes.mp3", text);
  const QString empty = dir_.Write("empty.mp3", {});
  const auto run = Embed({dir_.Path(), "--size", "original", "--json"});
  EXPECT_EQ(run.Exit, 1);
  const QJsonObject summary = run.Json().object();
  EXPECT_EQ(summary["changed"].toArray().size(), 3);
  QStringList failures;
  for (const QJsonValue& f : summary["failed"].toArray()) {
    failures << QStringLiteral("%1 %2 %3").arg(f["path"].toString()).arg(f["code"].toInt()).arg(f["reason"].toString());
  }
  // Sorting makes the comparison independent of the order in which failures are reported; both
  // paths share a folder, so "empty.mp3" comes before "notes.mp3".
  failures.sort();
  EXPECT_EQ(failures, (QStringList{empty + " 19 empty file, no MP3 audio", notes + " 18 no MP3 audio found"}));
  EXPECT_TRUE(run.Err.contains(notes + ": no MP3 audio found\n")) << run.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(notes), text);
  EXPECT_EQ(TTempDir::Read(empty), QByteArray());
}

// A PNG saved under a .jpg name is embedded as the PNG it is.
TEST_F(EmbedCommandTest, APngNamedJpgIsEmbeddedAsPng) {
  const QByteArray png = Png(30, 20);
  dir_.Write("folder.jpg", png);
  const auto run = Embed({dir_.Path(), "--size", "original", "--only", "a.mp3"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const auto pictures = TagLibPictures(dir_.File("a.mp3"));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[1].Mime, "image/png");
  EXPECT_EQ(pictures[1].Bytes, png);
}

TEST_F(EmbedCommandTest, Usage) {
  // With a usable cover in place, the runs below can fail only because of their arguments. A wrong
  // argument exits with 2, unlike an unusable cover, which exits with 1. An --only name that
  // matches no song counts as a wrong argument.
  dir_.Write("front.png", Png(20, 20));
  EXPECT_EQ(Embed({}).Exit, 2);
  EXPECT_EQ(Embed({dir_.Path(), "--size", "100"}).Exit, 2);
  EXPECT_EQ(Embed({dir_.Path(), "--cover"}).Exit, 2);
  EXPECT_EQ(Embed({dir_.Path(), "--only", "none.mp3"}).Exit, 2);
  ExpectUntouched();
}

// --dry-run says which cover (and why), at which size, and what would happen
// to each file, and writes nothing.
TEST_F(EmbedCommandTest, DryRunSaysWhatWouldChangeAndWritesNothing) {
  const QString front = dir_.Write("front.png", Png(600, 400));
  dir_.Write("back.jpg", Jpeg(20, 20));
  const QDateTime before = QFileInfo(dir_.File("a.mp3")).lastModified();
  const auto run = Embed({"--dry-run", dir_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QStringList lines = QString::fromUtf8(run.Out).split('\n', Qt::SkipEmptyParts);
  // Three lines describe the folder, the cover and the prepared picture, and one more follows for
  // each of the three songs.
  ASSERT_EQ(lines.size(), 6) << run.Out.toStdString();
  EXPECT_EQ(lines[0], "folder\t" + dir_.Path() + "/");
  EXPECT_EQ(lines[1], "cover\t" + front + "\tits name holds \"front\"");
  // The dry run reports the size after scaling, 300x200 for the 600x400 source. The number of
  // bytes is left open because it depends on the encoder.
  EXPECT_TRUE(QRegularExpression("^picture\timage/png\t300x200\t[0-9]+ bytes\tsize 300$").match(lines[2]).hasMatch())
      << lines[2].toStdString();
  // contains compares whole lines, so this also proves that no remark follows the path, unlike the
  // line for plain.mp3.
  EXPECT_TRUE(lines.contains("add\t" + dir_.File("a.mp3")));
  EXPECT_TRUE(lines.contains("add\t" + dir_.File("plain.mp3") + "\ta new tag"));
  ExpectUntouched();
  // Rewriting a file with equal bytes would pass the comparison above; the time stamp would give
  // it away.
  EXPECT_EQ(QFileInfo(dir_.File("a.mp3")).lastModified(), before);

  // After the embed every file holds that cover: nothing would change.
  ASSERT_EQ(Embed({dir_.Path()}).Exit, 0);
  const auto again = Embed({"--dry-run", "--json", dir_.Path()});
  ASSERT_EQ(again.Exit, 0) << again.Err.toStdString();
  const QJsonObject root = again.Json().object();
  // QJsonObject gives its keys in sorted order. The full list is compared, so a key added to the
  // output fails here until the test knows it.
  EXPECT_EQ(root.keys(), (QStringList{"cover", "dryRun", "files", "folder"}));
  const QJsonObject cover = root["cover"].toObject();
  EXPECT_EQ(cover["path"].toString(), front);
  EXPECT_EQ(cover["size"].toString(), "300");
  EXPECT_EQ(cover["mime"].toString(), "image/png");
  EXPECT_EQ(cover["width"].toInt(), 300);
  EXPECT_EQ(cover["height"].toInt(), 200);
  // The size announced by the dry run must be that of the picture really embedded, which ties the
  // two modes together.
  EXPECT_EQ(cover["bytes"].toInt(), TagLibPictures(dir_.File("a.mp3")).back().Bytes.size());
  const QJsonArray files = root["files"].toArray();
  ASSERT_EQ(files.size(), 3);
  // The picture prepared for this run has to match the one embedded before, so scaling and
  // encoding must give the same bytes each time.
  for (const QJsonValue& file : files) EXPECT_EQ(file.toObject()["action"].toString(), "keep");

  // A different size would replace the front cover.
  const auto other = Embed({"-n", "--json", "--size=64", "--only", "a.mp3", "--", dir_.Path()});
  ASSERT_EQ(other.Exit, 0) << other.Err.toStdString();
  const QJsonArray one = other.Json().object()["files"].toArray();
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].toObject()["action"].toString(), "replace");
  EXPECT_EQ(one[0].toObject()["path"].toString(), dir_.File("a.mp3"));
}

// --if-missing writes only into files that hold no front cover yet; the
// others are reported as unchanged and keep their cover byte for byte.
TEST_F(EmbedCommandTest, IfMissingLeavesFilesWithAFrontCover) {
  TTempDir elsewhere;
  const QString first = elsewhere.Write("first.jpg", Jpeg(30, 30));
  const QString second = elsewhere.Write("second.jpg", Jpeg(40, 40));
  // Gives a.mp3 a front cover to protect, while b.mp3 and plain.mp3 stay without one.
  ASSERT_EQ(Embed({dir_.Path(), "--cover", first, "--size", "original", "--only", "a.mp3"}).Exit, 0);
  const QByteArray withCover = TTempDir::Read(dir_.File("a.mp3"));

  // The second cover differs from the embedded one, so "keep" can come only from --if-missing and
  // not from equal pictures.
  const auto dry = Embed({dir_.Path(), "--cover", second, "--if-missing", "-n"});
  ASSERT_EQ(dry.Exit, 0) << dry.Err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(dry.Out).contains("keep\t" + dir_.File("a.mp3") + "\tholds a front cover already"))
      << dry.Out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(dry.Out).contains("add\t" + dir_.File("b.mp3"))) << dry.Out.toStdString();

  const auto run = Embed({dir_.Path(), "--cover", second, "--size", "original", "--if-missing", "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonObject summary = run.Json().object();
  EXPECT_EQ(summary["unchanged"].toArray(), QJsonArray{dir_.File("a.mp3")});
  // b.mp3 is among the changed files although it holds a picture: a back cover does not count as a
  // front cover.
  EXPECT_EQ(summary["changed"].toArray().size(), 2);
  EXPECT_EQ(TTempDir::Read(dir_.File("a.mp3")), withCover);
  for (const char* name : {"b.mp3", "plain.mp3"}) {
    EXPECT_EQ(TagLibPictures(dir_.File(name)).back().Bytes, Jpeg(40, 40)) << name;
  }
}

// The cover is chosen by the picture's own file name, never by the names of
// the folders above it; a picture of another side never wins.
TEST(EmbedCoverChoiceTest, ByThePicturesFileNameOnly) {
  // Some folders contain "front" or "album" in their names, which must not influence the choice.
  // Upper and lower case are treated alike, and folder.jpg goes before cover.jpg. Where no name is
  // preferred, a neutral one such as zz.jpg wins because back, cd and Inlay stand for other sides.
  struct TCase {
    const char* Folder;
    QStringList Pictures;
    const char* Chosen;  // nullptr: no front cover, nothing written
  } cases[] = {
      {"my_albums/Album", {"back.jpg", "x.jpg"}, "x.jpg"},
      {"Front 242/Tyranny", {"back.jpg", "scan.jpg"}, "scan.jpg"},
      {"Frontline", {"back.jpg", "folder.jpg"}, "folder.jpg"},
      {"Album", {"a.jpg", "Cover.jpg"}, "Cover.jpg"},
      {"Album", {"COVER.JPG", "back.jpg"}, "COVER.JPG"},
      {"Album", {"back.jpg", "cover.jpg", "folder.jpg"}, "folder.jpg"},
      {"Album", {"zz.jpg", "back.jpg", "cd.jpg", "Inlay.jpg"}, "zz.jpg"},
      {"Album", {"back.jpg", "rear.jpg"}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Folder) + ": " + c.Pictures.join(',').toStdString());
    TTempDir root;
    const QString folder = root.File(c.Folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray song = test::Mp3Bytes(TID3Builder(3).Text("TIT2", "x").Build());
    root.Write(QString(c.Folder) + "/01.mp3", song);
    std::map<QString, QByteArray> bytes;
    int width = 10;
    for (const QString& name : c.Pictures) {
      // Each picture is 3 pixels wider than the one before (13, 16, 19 and so on), so their bytes
      // differ and the embedded bytes tell which file was taken.
      bytes[name] = Jpeg(width += 3, 10);
      root.Write(QString(c.Folder) + "/" + name, bytes[name]);
    }
    const auto run = Embed({"--size", "original", folder});
    if (c.Chosen == nullptr) {
      EXPECT_EQ(run.Exit, 1);
      EXPECT_TRUE(run.Err.contains(folder + "/: no front cover picture")) << run.Err.toStdString();
      // Without a front cover the command must fail before it touches the song.
      EXPECT_EQ(TTempDir::Read(folder + "/01.mp3"), song);
      continue;
    }
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    const auto pictures = TagLibPictures(folder + "/01.mp3");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Bytes, bytes[c.Chosen]);
    // The dry run names the same picture.
    const auto dry = Embed({"--dry-run", "--json", folder});
    EXPECT_EQ(dry.Json().object()["cover"].toObject()["path"].toString(), folder + "/" + c.Chosen);
  }
}

// The preference words come from JACKETIZER_COVER_NAMES, else from the
// settings file's [covers] names; list and embed choose alike.
TEST(EmbedCoverChoiceTest, PreferenceWordsFromTheSettings) {
  TTempDir home;
  const test::TScopedEnv homeEnv("HOME", home.Path().toUtf8());
  // The settings must come from this temporary folder; otherwise the words in the user's own file
  // could change the outcome.
  const test::TScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config").toUtf8());
  ASSERT_TRUE(QDir().mkpath(home.File("config/jacketizer")));
  home.Write("config/jacketizer/jacketizer.ini", "[covers]\nnames=scan, folder\n");
  TTempDir dir;
  dir.Write("01.mp3", test::Mp3Bytes(TID3Builder(3).Text("TIT2", "x").Build()));
  // All four files hold the same picture, so nothing but the name can decide, and the checks
  // compare paths instead of bytes.
  for (const char* name : {"folder.jpg", "scan.jpg", "art.jpg", "front.jpg"}) dir.Write(name, Jpeg(12, 12));
  struct TCase {
    QByteArray Env;  // JACKETIZER_COVER_NAMES
    const char* Chosen;
  } cases[] = {{"", "scan.jpg"}, {"art,front", "art.jpg"}, {" , ", "scan.jpg"}};
  // The order of the words counts: "scan, folder" picks scan.jpg although folder.jpg is there too,
  // and "art,front" picks art.jpg before front.jpg. A value of " , " contains no word, so the
  // settings file decides.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Env.toStdString());
    const test::TScopedEnv names("JACKETIZER_COVER_NAMES", c.Env);
    const auto list = test::RunCli(JZ_CLI_PATH, {"list", "--json", dir.Path()});
    const QJsonObject root = list.Json().object();
    // preferredCover is an index into the covers array of the same answer.
    EXPECT_EQ(root["covers"].toArray()[root["preferredCover"].toInt()].toString(), c.Chosen);
    const auto dry = Embed({"--dry-run", "--json", dir.Path()});
    const QJsonObject cover = dry.Json().object()["cover"].toObject();
    EXPECT_EQ(cover["path"].toString(), dir.File(c.Chosen));
    // Cutting the four characters of ".jpg" leaves the matching word, so scan.jpg must be
    // explained with "scan".
    EXPECT_EQ(cover["reason"].toString(), QStringLiteral("its name holds \"%1\"").arg(QString(c.Chosen).chopped(4)));
  }
  // In one process the words are read again when the file has changed, even
  // to another text of the same length within the same second.
  const auto inProcess = [&dir] {
    // A child process would start with nothing remembered and read the file anew, so it could not
    // show words kept from an earlier run.
    const test::TCliRun run = test::RunInProcess({"embed", "--dry-run", "--json", dir.Path()});
    return run.Json().object()["cover"].toObject()["path"].toString();
  };
  EXPECT_EQ(inProcess(), dir.File("scan.jpg"));
  // The extra blank makes both lists 12 characters long, so the file's size does not reveal the
  // change.
  home.Write("config/jacketizer/jacketizer.ini", "[covers]\nnames=art,  folder\n");
  EXPECT_EQ(inProcess(), dir.File("art.jpg"));
}

// With several folders each is an album of its own and a failure names it.
TEST(EmbedCoverChoiceTest, NoCoverNamesTheFolder) {
  TTempDir root;
  const QByteArray song = test::Mp3Bytes();
  root.Write("01.mp3", song);
  const auto run = Embed({root.Path()});
  EXPECT_EQ(run.Exit, 1);
  // A folder without pictures gets its own wording; one that holds only other sides is told that
  // it has no front cover picture.
  EXPECT_TRUE(run.Err.contains(root.Path() + "/: the folder has no cover picture")) << run.Err.toStdString();
}

}  // namespace
}  // namespace jz
