#include "playlist/playlist_writer.h"

#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

std::unique_ptr<TAudioFile> Record(const QString& path, const QString& artist, const QString& title,
                                   qint32 duration) {
  auto r = std::make_unique<TAudioFile>();
  r->FileName = path;
  r->Artist = artist;
  r->Title = title;
  r->Duration = duration;
  return r;
}

TEST(PlaylistLines, InfoLinesAndEntries) {
  TAudioFileList files;
  files.push_back(Record(R"(D:\Music\Album\01.mp3)", "A", "T", 245));
  files.push_back(Record(R"(D:\Music\Album\CD2\02.mp3)", "", "", 245));
  files.push_back(Record(R"(D:\Music\Album\03.mp3)", " x ", "a - b, c", 0));
  const QStringList lines = PlaylistLines(files, R"(D:\Music\Album\list.m3u)", u'\\');
  EXPECT_EQ(lines, (QStringList{"#EXTM3U", "#EXTINF:245,A - T", "01.mp3", "#EXTINF:245, - ", R"(CD2\02.mp3)",
                                "#EXTINF:0, x  - a - b, c", "03.mp3"}));
}

TEST(PlaylistEncoding, ByExtensionIgnoringCase) {
  EXPECT_EQ(PlaylistEncodingFor("/a/list.m3u"), TPlaylistEncoding::Windows1252);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.M3U"), TPlaylistEncoding::Windows1252);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.m3u8"), TPlaylistEncoding::Utf8WithBom);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.M3U8"), TPlaylistEncoding::Utf8WithBom);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.txt"), TPlaylistEncoding::Unsupported);
  EXPECT_EQ(PlaylistEncodingFor("/a/list"), TPlaylistEncoding::Unsupported);
  EXPECT_EQ(PlaylistEncodingFor("/a/m3u"), TPlaylistEncoding::Unsupported);
}

class PlaylistFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.push_back(Record(dir_.File("Ä €.mp3"), QString::fromUtf8("Sigur Rós"), QString::fromUtf8("Ł €"), 61));
  }
  test::TTempDir dir_;
  TAudioFileList files_;
};

TEST_F(PlaylistFileTest, M3uIsWindows1252WithoutBom) {
  const QString path = dir_.File("list.M3U");
  ASSERT_TRUE(WritePlaylist(files_, path).Ok());
  // Ł is not in the code page and becomes '?'; € is 0x80 there.
  EXPECT_EQ(test::TTempDir::Read(path), QByteArray("#EXTM3U\r\n#EXTINF:61,Sigur R\xF3s - ? \x80\r\n\xC4 \x80.mp3\r\n"));
}

TEST_F(PlaylistFileTest, M3u8IsUtf8WithBom) {
  const QString path = dir_.File("list.m3u8");
  ASSERT_TRUE(WritePlaylist(files_, path).Ok());
  EXPECT_EQ(test::TTempDir::Read(path),
            QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,") +
                QString::fromUtf8("Sigur Rós - Ł €\r\nÄ €.mp3\r\n").toUtf8());
}

TEST_F(PlaylistFileTest, ReplacesTheWholeContent) {
  const QString path = dir_.Write("list.m3u", QByteArray(5000, 'x'));
  TAudioFileList none;
  ASSERT_TRUE(WritePlaylist(none, path).Ok());
  EXPECT_EQ(test::TTempDir::Read(path), QByteArray("#EXTM3U\r\n"));
}

TEST_F(PlaylistFileTest, OtherExtensionWritesNothing) {
  const auto status = WritePlaylist(files_, dir_.File("list.txt"));
  EXPECT_FALSE(status.Ok());
  EXPECT_FALSE(status.Error().isEmpty());
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

TEST_F(PlaylistFileTest, WriteFailureGivesTheSystemText) {
  const auto status = WritePlaylist(files_, dir_.File("missing/list.m3u"));
  ASSERT_FALSE(status.Ok());
  EXPECT_TRUE(status.Error().contains("missing/list.m3u")) << status.Error().toStdString();
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

}  // namespace
}  // namespace jz
