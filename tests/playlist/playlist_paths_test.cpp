#include "playlist/playlist_paths.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TEntryCase {
  const char* playlist;
  const char* audio;
  const char* entry;
};

class PlaylistEntryPathTest : public ::testing::TestWithParam<TEntryCase> {};

TEST_P(PlaylistEntryPathTest, WithBackslashes) {
  const TEntryCase& c = GetParam();
  EXPECT_EQ(PlaylistEntryPath(QString::fromUtf8(c.playlist), QString::fromUtf8(c.audio), u'\\'),
            QString::fromUtf8(c.entry));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistEntryPathTest,
    ::testing::Values(
        // Same folder: just the name.
        TEntryCase{R"(D:\Music\Album\list.m3u)", R"(D:\Music\Album\01.mp3)", "01.mp3"},
        // Below the playlist's folder: relative with sub-folders.
        TEntryCase{R"(D:\Music\list.m3u8)", R"(D:\Music\Album\CD1\01.mp3)", R"(Album\CD1\01.mp3)"},
        // Beside it: drive removed, never a ".." part.
        TEntryCase{R"(D:\Music\Album\list.m3u)", R"(D:\Music\Other\01.mp3)", R"(\Music\Other\01.mp3)"},
        // The folder prefix compares with letter case.
        TEntryCase{R"(D:\music\list.m3u)", R"(D:\Music\Album\01.mp3)", R"(\Music\Album\01.mp3)"},
        // The drive letters compare without it.
        TEntryCase{R"(d:\Music\list.m3u)", R"(D:\Music\01.mp3)", "01.mp3"},
        // Another drive: the full path.
        TEntryCase{R"(E:\lists\x.m3u)", R"(D:\Music\01.mp3)", R"(D:\Music\01.mp3)"},
        // Network shares are drive parts too.
        TEntryCase{R"(\\nas\media\lists\a.m3u)", R"(\\nas\media\lists\b\01.mp3)", R"(b\01.mp3)"},
        TEntryCase{R"(\\nas\media\lists\a.m3u)", R"(\\NAS\Media\x\01.mp3)", R"(\x\01.mp3)"},
        TEntryCase{R"(\\nas\media\a.m3u)", R"(\\nas\other\01.mp3)", R"(\\nas\other\01.mp3)"},
        TEntryCase{R"(C:\a.m3u)", R"(\\nas\media\01.mp3)", R"(\\nas\media\01.mp3)"},
        // A prefix of a folder name is not its parent.
        TEntryCase{R"(D:\Mu\list.m3u)", R"(D:\Music\01.mp3)", R"(\Music\01.mp3)"}));

TEST(PlaylistEntryPath, PlatformDelimiterByDefault) {
  EXPECT_EQ(PlaylistEntryPath("/home/u/Music/list.m3u", "/home/u/Music/Album/01.mp3"), "Album/01.mp3");
  EXPECT_EQ(PlaylistEntryPath("/home/u/lists/list.m3u", "/home/u/Music/01.mp3"), "/home/u/Music/01.mp3");
}

struct TFolderCase {
  const char* path;
  const char* drive;
  const char* folder;
};

class FolderWithoutDriveTest : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(FolderWithoutDriveTest, WithBackslashes) {
  const TFolderCase& c = GetParam();
  EXPECT_EQ(DrivePart(QString::fromUtf8(c.path), u'\\'), QString::fromUtf8(c.drive));
  EXPECT_EQ(FolderWithoutDrive(QString::fromUtf8(c.path), u'\\'), QString::fromUtf8(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderWithoutDriveTest,
                         ::testing::Values(TFolderCase{R"(C:\Music\A\x.mp3)", "C:", R"(\Music\A\)"},
                                           TFolderCase{R"(c:\x.mp3)", "c:", R"(\)"},
                                           TFolderCase{R"(\\srv\share\A\x.mp3)", R"(\\srv\share)", R"(\A\)"},
                                           TFolderCase{R"(\Music\x.mp3)", "", R"(\Music\)"},
                                           TFolderCase{"x.mp3", "", ""},
                                           TFolderCase{R"(1:\x.mp3)", "", R"(1:\)"}));

}  // namespace
}  // namespace jz
