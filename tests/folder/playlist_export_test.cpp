/*
 * Checks the name proposed for a playlist and the exact bytes of an exported one, written from
 * records that TFolderState loaded.
 */
#include "folder/playlist_export.h"

#include "folder/folder_state.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

TEST(PlaylistExport, ProposedNameFromTheFirstRecord) {
  TAudioFileList files;
  // An empty list must give an empty name, not a lone " - ".
  EXPECT_EQ(ProposedPlaylistName(files), "");
  files.push_back(std::make_unique<TAudioFile>());
  files.back()->Artist = "Artist";
  files.back()->Title = "Song";
  files.push_back(std::make_unique<TAudioFile>());
  files.back()->Artist = "Other";
  EXPECT_EQ(ProposedPlaylistName(files), "Artist - Song");
}

TEST(PlaylistExport, IntoTheOpenFolderGivesPlainNames) {
  test::TTempDir dir;
  dir.Write("one.mp3", test::Mp3Bytes(test::TID3Builder(3).Text("TPE1", "A").Text("TIT2", "T").Build()));
  TFolderState state;
  state.LoadFolder(dir.Path());
  const QString path = state.CurrentFolder() + "list.m3u";
  ASSERT_TRUE(ExportPlaylist(state.AudioFiles(), path).Ok());
  // The song lies beside the playlist, so its entry has no directory; lines end in CRLF.
  EXPECT_EQ(test::TTempDir::Read(path), QByteArray("#EXTM3U\r\n#EXTINF:10,A - T\r\none.mp3\r\n"));
  // The .txt ending is refused before a file is created.
  EXPECT_FALSE(ExportPlaylist(state.AudioFiles(), state.CurrentFolder() + "list.txt").Ok());
  EXPECT_FALSE(QFile::exists(state.CurrentFolder() + "list.txt"));
}

}  // namespace
}  // namespace jz
