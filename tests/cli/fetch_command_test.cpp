/*
 * Runs the fetch command as a separate process against local servers and checks its exit status,
 * its two output streams, the requests it made and the files it left. The fixture first writes an
 * album of tagged songs and sets up a last.fm answer that points back to the same server for the
 * picture. A test then calls Fetch, which builds a clean environment around those servers, and
 * compares the result with the request logs and the folder. A parameterized suite reuses the
 * fixture for output targets that are not plain files. Request counts matter as much as the
 * messages, since several rules say that nothing may be asked or downloaded.
 */
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/fake_cover_services.h"
#include "support/http_server.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;
using test::TTempDir;

// Serves both as the default key of Fetch and as part of the expected request address, so the two
// cannot drift apart.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
// The 8 bytes of the PNG signature and 9 bytes of text make the 17 given as length. Tests compare
// whole files with it, so the rest need not be a decodable image.
const QByteArray kPicture("\x89PNG\r\n\x1A\n fake png", 17);

using TRun = test::TCliRun;

// jacketizer-cli fetch against a loopback last.fm and the keyless stand-ins,
// with an empty home and settings folder.
class FetchCommandTest : public ::testing::Test {
 protected:
  // Three songs that share artist and album make the folder pass as an album; the empty folder in
  // a later test is turned down.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      music_.Write(QStringLiteral("%1.mp3").arg(i),
                   test::Mp3Bytes(test::TID3Builder(3)
                                      .Text("TPE1", "Cher")
                                      .Text("TALB", "Believe")
                                      .Text("TIT2", QStringLiteral("Song %1").arg(i))
                                      .Build()));
    }
    // The extralarge entry comes second and holds the one usable address, while large holds just
    // "x". A run that took the first image would therefore not reach /covers/big.png.
    const QByteArray answer = "<lfm status=\"ok\"><album><image size=\"large\">x</image><image size=\"extralarge\">" +
                              server_.BaseUrl().toLatin1() + "/covers/big.png</image></album></lfm>";
    // The handler outlives SetUp, so it captures the local answer by value. Anything but the two
    // known paths gets a 404, which makes an unexpected request show up as a warning in the
    // output.
    server_.SetHandler([answer](const THttpRequest& r) {
      if (r.Target.startsWith("/2.0/")) return THttpReply::Ok(answer);
      if (r.Target == "/covers/big.png") return THttpReply::Ok(kPicture, "image/png");
      return THttpReply::Status(404, "Not Found");
    });
  }

  // sources empty: the default list.
  TRun Fetch(const QStringList& args, const QString& key = kKey, const QString& sources = "lastfm") {
    // Starts from the real environment so that the program still finds what it needs to run, then
    // drops the JACKETIZER_ settings of the developer's shell, which could change the outcome.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries from env inside the loop does not
    // disturb the iteration.
    for (const QString& name : env.keys()) {
      if (name.startsWith("JACKETIZER_")) env.remove(name);
    }
    // Both variables point at an empty folder, so settings or a key stored for the real user
    // cannot reach the run.
    env.insert("HOME", config_.Path());
    env.insert("XDG_CONFIG_HOME", config_.Path());
    env.insert("JACKETIZER_LASTFM_ENDPOINT", server_.BaseUrl());
    // An empty key leaves the variable unset rather than set to an empty text; together with the
    // removal above this is the state of a user without a key.
    if (!key.isEmpty()) env.insert("JACKETIZER_LASTFM_API_KEY", key);
    env.insert("JACKETIZER_HTTP_DEADLINE_MS", "5000");
    if (!sources.isEmpty()) env.insert("JACKETIZER_COVER_SOURCES", sources);
    for (const auto& [name, value] : services_.Environment()) env.insert(name, value);
    return test::RunCli(QStringLiteral(JZ_CLI_PATH), QStringList{"fetch"} + args, env);
  }

  // The name the program picks for a PNG when no --output is given. A JPEG gets the same name with
  // .jpg, as the keyless test shows.
  QString Saved() const { return music_.File("front (JacketizerDownload).png"); }

  int PictureRequests() const {
    int n = services_.Pictures.RequestCount();
    for (const auto& r : server_.Requests()) n += r.Target.startsWith("/covers/") ? 1 : 0;
    return n;
  }

  test::TFakeCoverServices services_;
  THttpServer server_;
  TTempDir music_;
  TTempDir config_;
};

// Standard output carries just the saved path, so that a script can use it, while the progress
// lines go to standard error.
TEST_F(FetchCommandTest, WritesTheCoverAndReportsInOrder) {
  const TRun run = Fetch({music_.Path(), "--yes"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(QString::fromUtf8(run.Out), Saved() + "\n");
  EXPECT_EQ(run.Err,
            "Suche bei last.fm ...\nXML-Daten geladen ...\nCover gefunden. Download startet ...\n"
            "Cover geladen. Speichere ...\n");
  EXPECT_EQ(TTempDir::Read(Saved()), kPicture);
  const auto requests = server_.Requests();
  // An assertion that stops the test, because the next lines index both entries.
  ASSERT_EQ(requests.size(), 2u);
  // The search words arrive in lower case with each byte percent-encoded: "Cher" becomes "cher"
  // and then %63%68%65%72.
  EXPECT_EQ(requests[0].Target,
            QByteArray("/2.0/?method=album.getinfo&api_key=") + kKey + "&artist=%63%68%65%72&album=%62%65%6C%69%65%76%65");
  EXPECT_EQ(requests[1].Target, "/covers/big.png");
}

TEST_F(FetchCommandTest, AnExistingFileIsKeptWithoutATerminalAndReplacedWithYes) {
  music_.Write("front (JacketizerDownload).png", "old");
  const TRun kept = Fetch({music_.Path()});
  EXPECT_EQ(kept.Exit, 1);
  // Without a terminal nothing is confirmed: the picture is not even downloaded.
  EXPECT_TRUE(kept.Err.contains("not downloaded: not confirmed (without a terminal, pass --yes)"))
      << kept.Err.toStdString();
  // No path is printed when nothing was saved, so a caller cannot mistake the old file for a new
  // one.
  EXPECT_TRUE(kept.Out.isEmpty());
  EXPECT_EQ(TTempDir::Read(Saved()), "old");
  EXPECT_EQ(PictureRequests(), 0);

  // Here --yes stands before the folder, in the first test after it; both orders have to work.
  const TRun replaced = Fetch({"--yes", music_.Path()});
  ASSERT_EQ(replaced.Exit, 0) << replaced.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(Saved()), kPicture);
}

// The value of --output may be a file or an existing folder. A file is written under exactly that
// name, and a folder receives the usual download name.
TEST_F(FetchCommandTest, OutputChoosesAnotherPlace) {
  TTempDir other;
  const QString target = other.File("cover.png");
  const TRun run = Fetch({music_.Path(), "--yes", "--output", target});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(QString::fromUtf8(run.Out), target + "\n");
  EXPECT_EQ(TTempDir::Read(target), kPicture);
  // Has to be checked before anything is saved to the music folder: the chosen target replaces the
  // usual place and is not an additional copy.
  EXPECT_FALSE(QFile::exists(Saved()));

  const TRun intoFolder = Fetch({music_.Path(), "--yes", "--output", other.Path()});
  ASSERT_EQ(intoFolder.Exit, 0) << intoFolder.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(other.File("front (JacketizerDownload).png")), kPicture);
}

// An empty folder holds no songs to take artist and album from, so the run ends before the first
// request.
TEST_F(FetchCommandTest, NoRealAlbumIsRefusedWithoutARequest) {
  TTempDir empty;
  const TRun run = Fetch({empty.Path()});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "Sorry, aber das sieht nicht nach einem richtigem Album aus...\n");
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(FetchCommandTest, FailuresArePrintedAsWarningsInOrder) {
  // Replaces the handler from SetUp, so the search request itself fails.
  server_.SetHandler([](const THttpRequest&) { return THttpReply::Status(404, "Not Found"); });
  const TRun run = Fetch({music_.Path()});
  EXPECT_EQ(run.Exit, 1);
  // The failed request does not end the run at once: the next progress line still follows, and the
  // missing cover address gives a second warning. The exact comparison pins this order.
  EXPECT_EQ(run.Err,
            "Suche bei last.fm ...\nwarning: HTTP/1.1 404 Not Found\nXML-Daten geladen ...\n"
            "warning: Keine Cover-URL gefunden.\n");
  EXPECT_TRUE(music_.Entries().filter(".png").isEmpty());
}

// last.fm is the sole source here, as Fetch names it by default. With other sources to choose
// from, a missing key is no failure, as the keyless test shows.
TEST_F(FetchCommandTest, WithoutAKeyOneWarningAndNoRequest) {
  const TRun run = Fetch({music_.Path()}, "");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err.count("warning: "), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("JACKETIZER_LASTFM_API_KEY"));
  EXPECT_EQ(server_.RequestCount(), 0);
}

// Status 2 is for a command line that makes no sense, status 1 for a sensible one that fails. The
// missing folder at the end belongs to the second kind.
TEST_F(FetchCommandTest, UsageErrors) {
  EXPECT_EQ(Fetch({}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--bogus"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--output"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), music_.Path()}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--source"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--source", "discogs"}).Exit, 2);
  // Both names are valid on their own, but --source takes one source and not a list.
  EXPECT_EQ(Fetch({music_.Path(), "--source", "itunes,lastfm"}).Exit, 2);
  // --json is tied to --list, and --list in turn excludes --output, because listing saves nothing.
  EXPECT_EQ(Fetch({music_.Path(), "--json"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--list", "--output", music_.Path()}).Exit, 2);
  const TRun missing = Fetch({music_.File("nope")});
  EXPECT_EQ(missing.Exit, 1);
  // Counts over the whole test, so it covers the runs above together: not one of them got as far
  // as last.fm, although a key was set.
  EXPECT_EQ(server_.RequestCount(), 0);
}

// Empty key and empty sources leave both variables unset, so the program falls back to its own
// default list.
TEST_F(FetchCommandTest, AFreshInstallFindsACoverThroughTheKeylessSources) {
  const TRun run = Fetch({music_.Path(), "--yes"}, "", "");
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QString saved = music_.File("front (JacketizerDownload).jpg");
  EXPECT_EQ(QString::fromUtf8(run.Out), saved + "\n");
  EXPECT_EQ(TTempDir::Read(saved), services_.ArchivePicture);
  EXPECT_EQ(run.Err,
            "Suche bei MusicBrainz ...\nSuche bei Cover Art Archive ...\nCover gefunden. Download startet ...\n"
            "Cover geladen. Speichere ...\n");
  EXPECT_EQ(server_.RequestCount(), 0);  // last.fm is left out without a key
}

TEST_F(FetchCommandTest, SourceChoosesOneSource) {
  // The empty third argument leaves the sources variable unset, so the choice comes from --source
  // alone. The key is set, yet last.fm is not asked.
  const TRun run = Fetch({music_.Path(), "--yes", "--source", "itunes"}, kKey, "");
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  // The picture is saved as .png although its address, shown in the list test, ends in .jpg, so
  // the ending of the address does not decide the file name.
  EXPECT_EQ(TTempDir::Read(Saved()), services_.ItunesPicture);
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_EQ(services_.MusicBrainz.RequestCount(), 0);
}

TEST_F(FetchCommandTest, ListAsksEverySourceAndDownloadsNothing) {
  const TRun run = Fetch({music_.Path(), "--list", "--json"}, kKey, "");
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(run.Out).object();
  EXPECT_EQ(doc["albumArtist"].toString(), "Cher");
  EXPECT_EQ(doc["album"].toString(), "Believe");
  // The candidates come in the order lastfm, musicbrainz, itunes, and the checks below rely on it
  // by index.
  const QJsonArray candidates = doc["candidates"].toArray();
  ASSERT_EQ(candidates.size(), 3) << run.Out.toStdString();
  const QString pictures = services_.Pictures.BaseUrl();
  const QJsonObject lastFm = candidates[0].toObject();
  EXPECT_EQ(lastFm["source"].toString(), "lastfm");
  EXPECT_EQ(lastFm["address"].toString(), server_.BaseUrl() + "/covers/big.png");
  // last.fm gives no dimensions in its answer, so the width is null and not 0, which could be read
  // as a real size.
  EXPECT_TRUE(lastFm["width"].isNull());
  EXPECT_EQ(candidates[1].toObject()["source"].toString(), "musicbrainz");
  EXPECT_EQ(candidates[1].toObject()["address"].toString(), pictures + "/archive/front-500.jpg");
  const QJsonObject itunes = candidates[2].toObject();
  EXPECT_EQ(itunes["source"].toString(), "itunes");
  EXPECT_EQ(itunes["address"].toString(), pictures + "/itunes/believe/1200x1200bb.jpg");
  EXPECT_EQ(itunes["width"].toInt(), 1200);
  EXPECT_EQ(itunes["height"].toInt(), 1200);
  // The addresses come from the search answers alone; listing must not fetch the pictures behind
  // them. It also needs no --yes.
  EXPECT_EQ(PictureRequests(), 0);
  EXPECT_TRUE(music_.Entries().filter("Jacketizer").isEmpty());

  const TRun text = Fetch({music_.Path(), "--list", "--source", "itunes"}, kKey, "");
  ASSERT_EQ(text.Exit, 0) << text.Err.toStdString();
  // Without --json a candidate is one line of source, address and size with tabs between them.
  EXPECT_EQ(QString::fromUtf8(text.Out), "itunes\t" + pictures + "/itunes/believe/1200x1200bb.jpg\t1200x1200\n");
}

// Unlike the test with an existing file, the folder holds no cover yet. Confirmation is needed
// even when nothing would be overwritten.
TEST_F(FetchCommandTest, WithoutConfirmationNothingIsDownloaded) {
  const TRun run = Fetch({music_.Path()}, "", "");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("not downloaded")) << run.Err.toStdString();
  EXPECT_EQ(PictureRequests(), 0);
  EXPECT_TRUE(music_.Entries().filter("Jacketizer").isEmpty());
}

// The two kinds of link are separate because following them does different harm: Link would
// overwrite an existing file, DanglingLink would create a new one.
enum class TOutputEntry { Fifo, Device, Link, DanglingLink };

// The name becomes the suffix of the test name, so it has to be unique and made of letters and
// digits. The reason is the part of the error message that differs between the cases.
struct TOutputCase {
  const char* name;
  TOutputEntry entry;
  const char* reason;
};

// Takes SetUp and Fetch from the plain fixture and adds GetParam, so the cases run against the
// same servers and album.
class FetchOutputTest : public FetchCommandTest, public ::testing::WithParamInterface<TOutputCase> {};

TEST_P(FetchOutputTest, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
  TTempDir other;
  const QString target = other.File("target");
  const QByteArray path = QFile::encodeName(target);
  const QString pointed = other.File("pointed.png");
  switch (GetParam().entry) {
    // Opening a pipe for writing waits until a reader appears, so a program that opened the target
    // before looking at its type would hang here.
    case TOutputEntry::Fifo:
      ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
      break;
    // Making a device node usually needs privileges, so a refusal by the system skips the case
    // instead of failing it.
    case TOutputEntry::Device:
      // A node with the numbers of /dev/full, in the test's own folder.
      if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << std::strerror(errno);
      break;
    case TOutputEntry::Link:
      other.Write("pointed.png", "kept");
      ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), path.constData()), 0);
      break;
    case TOutputEntry::DanglingLink:
      ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), path.constData()), 0);
      break;
  }
  // The word struct is needed, as the function stat hides the type of the same name.
  struct stat before {};
  // lstat describes the link itself. stat would follow it and would fail on the dangling one.
  ASSERT_EQ(::lstat(path.constData(), &before), 0);
  const TRun run = Fetch({music_.Path(), "--yes", "--output", target});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "jacketizer-cli fetch: --output " + target + ": " + GetParam().reason + "; left as it is\n");
  // The target is checked before the search starts, so a bad --output costs no request.
  EXPECT_EQ(server_.RequestCount(), 0);
  struct stat after {};
  ASSERT_EQ(::lstat(path.constData(), &after), 0);
  // The mode includes the file type, and the inode number shows that the entry was not deleted and
  // made again under the same name.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  if (GetParam().entry == TOutputEntry::Link) {
    EXPECT_EQ(TTempDir::Read(pointed), "kept");
  }
  if (GetParam().entry == TOutputEntry::DanglingLink) {
    EXPECT_FALSE(QFileInfo::exists(pointed));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FetchOutputTest,
                         ::testing::Values(TOutputCase{"Fifo", TOutputEntry::Fifo, "not a regular file"},
                                           TOutputCase{"Device", TOutputEntry::Device, "not a regular file"},
                                           TOutputCase{"Link", TOutputEntry::Link, "a symbolic link"},
                                           TOutputCase{"DanglingLink", TOutputEntry::DanglingLink, "a symbolic link"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The same rule without --output: the link sits at the name the program chooses itself. Even
// --yes, which allows replacing an existing file, does not allow writing through it.
TEST_F(FetchCommandTest, ALinkPlantedAtTheDownloadNameIsNeverWrittenThrough) {
  TTempDir outside;
  const QString pointed = outside.File("created-outside.png");
  ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(Saved()).constData()), 0);
  const TRun run = Fetch({music_.Path(), "--yes"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("not written: " + Saved() + ": a symbolic link; left as it is")) << run.Err.toStdString();
  // Opening a dangling link for writing with creation would make this file outside the music
  // folder.
  EXPECT_FALSE(QFileInfo::exists(pointed));
  EXPECT_TRUE(QFileInfo(Saved()).isSymLink());
  EXPECT_TRUE(run.Out.isEmpty());
}

}  // namespace
}  // namespace jz
