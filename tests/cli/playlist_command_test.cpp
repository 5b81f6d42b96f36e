/*
 * Runs the playlist subcommand on a folder of two tagged MP3s and compares the written file byte
 * for byte with what Expected builds. The extension of the target chooses the encoding, and the
 * place of the target relative to the album decides how entries are written, so the tests vary
 * these two. The rest check that failing calls give the right status and leave no file behind.
 */
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

test::TCliRun Playlist(const QStringList& args) {
  return test::RunCli(JZ_CLI_PATH, QStringList{"playlist"} + args);
}

class PlaylistCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on a half-made folder.
    ASSERT_TRUE(QDir(root_.Path()).mkpath("Album"));
    album_ = root_.File("Album");
    root_.Write("Album/01.mp3",
                test::Mp3Bytes(TID3Builder(3).Text("TPE1", QString::fromUtf8("Björk")).Text("TIT2", "Joga").Build()));
    // Ł is not in Latin-1, so this frame is given encoding 1. The file has no artist, which is why
    // its info line starts with an empty one: ", - Ł".
    root_.Write("Album/02.mp3", test::Mp3Bytes(TID3Builder(3).Text("TIT2", QString::fromUtf8("Ł"), 1).Build()));
  }
  // The expected entry lines in listing order (by name), with the info lines.
  QString Expected(const QString& prefix) const {
    // The prefix is what stands before each file name, so one text serves for all three places of
    // the target. Lines end in CR LF on every platform.
    QString text = "#EXTM3U\r\n";
    for (const QString name : {"01.mp3", "02.mp3"}) {
      text += name == "01.mp3" ? QString::fromUtf8("#EXTINF:10,Björk - Joga\r\n") : QString::fromUtf8("#EXTINF:10, - Ł\r\n");
      text += prefix + name + "\r\n";
    }
    return text;
  }
  TTempDir root_;
  QString album_;
};

TEST_F(PlaylistCommandTest, M3uInWindows1252) {
  // The upper-case extension must be recognised too. ö has the same byte in Latin-1 and
  // Windows-1252, so toLatin1 gives the expected bytes once Ł is replaced.
  const QString out = album_ + "/list.M3U";
  const auto run = Playlist({album_, out});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  // Ł has no Windows-1252 byte and becomes '?'.
  EXPECT_EQ(TTempDir::Read(out), Expected("").replace(QString::fromUtf8("Ł"), "?").toLatin1());
}

TEST_F(PlaylistCommandTest, M3u8InUtf8WithBomRelativeToItsFolder) {
  // The target lies one level above the songs, so entries start with "Album/".
  const QString out = root_.File("all.m3u8");
  const auto run = Playlist({album_, out});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(out), "\xEF\xBB\xBF" + Expected("Album/").toUtf8());
}

TEST_F(PlaylistCommandTest, BesideTheFolderGivesPathsWithoutDrive) {
  ASSERT_TRUE(QDir(root_.Path()).mkpath("lists"));
  // The album is not below the playlist's folder, so the entries are full paths rather than ones
  // that climb with "..".
  const QString out = root_.File("lists/x.m3u8");
  ASSERT_EQ(Playlist({album_, out}).Exit, 0);
  EXPECT_EQ(TTempDir::Read(out), "\xEF\xBB\xBF" + Expected(album_ + "/").toUtf8());
}

// The extension counts as part of the command line, hence status 2 and not 1.
TEST_F(PlaylistCommandTest, OtherExtensionWritesNothing) {
  const auto run = Playlist({album_, album_ + "/list.txt"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_FALSE(run.Err.isEmpty());
  EXPECT_FALSE(QFile::exists(album_ + "/list.txt"));
}

TEST_F(PlaylistCommandTest, WriteFailureIsAnError) {
  // The target's parent folder does not exist and is not created for it.
  const auto run = Playlist({album_, root_.File("missing/list.m3u")});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("missing/list.m3u")) << run.Err.toStdString();
}

TEST_F(PlaylistCommandTest, Usage) {
  EXPECT_EQ(Playlist({album_}).Exit, 2);
  EXPECT_EQ(Playlist({}).Exit, 2);
  EXPECT_EQ(Playlist({root_.File("absent"), root_.File("x.m3u")}).Exit, 1);
  // A failed read of the source must not leave an empty playlist.
  EXPECT_FALSE(QFile::exists(root_.File("x.m3u")));
}

}  // namespace
}  // namespace jz
