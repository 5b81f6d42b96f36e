/*
 * Checks how TFolderState takes in a folder: LoadFolder runs on temporary directories and fills
 * the audio records and the list of cover candidates, one of which is chosen by index. An index of
 * -1 stands for no choice. The later edits, DeleteRecord and AddCoverCandidate, are checked as
 * changes to the state in memory, which the next load throws away.
 */
#include "folder/folder_state.h"

#include "audio/folder_scan.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace jz {
namespace {

// The title is the only tag, so a test can tell from it which file a record came from.
QByteArray Song(const QString& title) { return test::Mp3Bytes(test::TID3Builder(3).Text("TIT2", title).Build(), {}, 4); }

TEST(FolderState, EmptyBeforeTheFirstLoad) {
  TFolderState state;
  EXPECT_TRUE(state.CurrentFolder().isEmpty());
  EXPECT_EQ(state.AudioFileCount(), 0);
  EXPECT_TRUE(state.Candidates().isEmpty());
  EXPECT_EQ(state.ChosenCandidate(), -1);
  EXPECT_TRUE(state.ChosenCandidatePath().isEmpty());
}

TEST(FolderState, LoadAppendsTheDelimiterOnce) {
  test::TTempDir dir;
  TFolderState state;
  state.LoadFolder(dir.Path());
  EXPECT_EQ(state.CurrentFolder(), dir.Path() + PathDelimiter());
  // A path that already ends in the delimiter must not get a second one.
  state.LoadFolder(dir.Path() + PathDelimiter());
  EXPECT_EQ(state.CurrentFolder(), dir.Path() + PathDelimiter());
}

TEST(FolderState, MissingFolderGivesNothing) {
  test::TTempDir dir;
  TFolderState state;
  state.LoadFolder(dir.File("absent"));
  // The name is taken over even though the directory does not exist, so a filled CurrentFolder
  // does not prove that there is a folder.
  EXPECT_EQ(state.CurrentFolder(), dir.File("absent") + PathDelimiter());
  EXPECT_EQ(state.AudioFileCount(), 0);
  EXPECT_TRUE(state.Candidates().isEmpty());
  EXPECT_EQ(state.ChosenCandidate(), -1);
}

TEST(FolderState, RecordsAndCandidatesOfTheFolder) {
  test::TTempDir dir;
  dir.Write("a.mp3", Song("A"));
  dir.Write("b.mp3", Song("B"));
  dir.Write("cover.jpg", "x");
  dir.Write("front.png", "x");
  dir.Write("notes.txt", "x");
  TFolderState state;
  state.LoadFolder(dir.Path());
  ASSERT_EQ(state.AudioFileCount(), 2);
  QStringList titles{state.AudioFiles()[0]->Title, state.AudioFiles()[1]->Title};
  // Sorting keeps the test free of the order in which the folder is listed.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{"A", "B"}));
  ASSERT_EQ(state.Candidates().size(), 2);
  // Both images are candidates despite their one-byte content, and front.png wins over cover.jpg.
  EXPECT_TRUE(state.ChosenCandidatePath().endsWith("front.png")) << state.ChosenCandidatePath().toStdString();
  EXPECT_EQ(state.Candidates()[state.ChosenCandidate()], state.ChosenCandidatePath());
}

TEST(FolderState, ASecondLoadReplacesEverything) {
  test::TTempDir first;
  test::TTempDir second;
  first.Write("a.mp3", Song("A"));
  first.Write("front.jpg", "x");
  second.Write("z.mp3", Song("Z"));
  TFolderState state;
  state.LoadFolder(first.Path());
  // This candidate lies outside both folders, and the second folder has no image, so anything left
  // over would show.
  state.AddCoverCandidate("/elsewhere/picked.png");
  state.LoadFolder(second.Path());
  ASSERT_EQ(state.AudioFileCount(), 1);
  EXPECT_EQ(state.AudioFiles()[0]->Title, "Z");
  EXPECT_TRUE(state.Candidates().isEmpty());
  EXPECT_EQ(state.ChosenCandidate(), -1);
}

TEST(FolderState, DeleteRecordRemovesOnlyThatOne) {
  test::TTempDir dir;
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) dir.Write(name, Song(name));
  TFolderState state;
  state.LoadFolder(dir.Path());
  ASSERT_EQ(state.AudioFileCount(), 3);
  // The names are copied first because deleting shifts the indices: the record at 2 moves to 1.
  const QString kept0 = state.AudioFiles()[0]->FileName;
  const QString kept2 = state.AudioFiles()[2]->FileName;
  EXPECT_FALSE(state.DeleteRecord(3));
  EXPECT_FALSE(state.DeleteRecord(-1));
  EXPECT_TRUE(state.DeleteRecord(1));
  ASSERT_EQ(state.AudioFileCount(), 2);
  EXPECT_EQ(state.AudioFiles()[0]->FileName, kept0);
  EXPECT_EQ(state.AudioFiles()[1]->FileName, kept2);
  EXPECT_EQ(QDir(dir.Path()).entryList({"*.mp3"}).size(), 3);  // the file stays on disk
}

TEST(FolderState, AddedCandidatesAreChosenAndMayRepeat) {
  TFolderState state;
  EXPECT_EQ(state.AddCoverCandidate("/x/p.png"), 0);
  EXPECT_EQ(state.AddCoverCandidate("/x/p.png"), 1);
  EXPECT_EQ(state.Candidates(), (QStringList{"/x/p.png", "/x/p.png"}));
  EXPECT_EQ(state.ChosenCandidate(), 1);
  EXPECT_TRUE(state.ChooseCandidate(0));
  // With two candidates the valid indices are 0 and 1; the refused 2 leaves the choice at 0.
  EXPECT_FALSE(state.ChooseCandidate(2));
  EXPECT_EQ(state.ChosenCandidate(), 0);
}

}  // namespace
}  // namespace jz
