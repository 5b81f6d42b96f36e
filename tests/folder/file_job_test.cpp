/*
 * Runs the jobs that embed a cover into a list of audio files or remove their pictures, and checks
 * both the report and the files. The fixture writes four MP3 files and a PNG cover into a
 * temporary folder and loads that folder; the loaded list is what the jobs are given. Results are
 * read back through TagLib or compared byte for byte with what was on disk before. The list is
 * filled by LoadFolder, so a test that adds audio files has to load the folder again before it
 * runs a job. The tests at the end need no files and check the texts for result codes and
 * failures.
 */
#include "folder/file_job.h"

#include "base/file_names.h"
#include "cli/error_texts.h"
#include "covers/png_codec.h"
#include "folder/folder_state.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;

// The bytes of the first front cover that TagLib finds, or nothing.
QByteArray FrontCoverBytes(const QString& path, QByteArray* mime = nullptr) {
  const std::optional<test::TTagLibPicture> front = test::TagLibFrontCover(path);
  // Without a front cover the result is empty and the caller's mime stays as it was.
  if (!front) return {};
  if (mime) *mime = front->Mime;
  return front->Bytes;
}

// Counts pictures of every type, so that a cover added beside the old one shows up as 2.
int PictureCount(const QString& path) { return static_cast<int>(test::TagLibPictures(path).size()); }

QByteArray PngOf(int width, int height) {
  TPicture picture;
  picture.Allocate(width, height);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  QByteArray bytes;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_TRUE(EncodePng(picture, bytes).Ok());
  return bytes;
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own folder
// and unchanged files.
class FileJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three files with a tag holding an old front cover, one without a tag.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      // The old picture is just the text OLD, which lets a test see at once whether a file still
      // has its first cover.
      dir_.Write(name, test::Mp3Bytes(TID3Builder(3)
                                          .Text("TIT2", name)
                                          .Frame("APIC", PictureContent(3, "image/jpeg", 3, "", "OLD"))
                                          .Build()));
    }
    dir_.Write("plain.mp3", test::Mp3Bytes());
    cover_ = dir_.Write("front.png", PngOf(40, 30));
    // Loading comes after all the writes. The count of 4 also shows that front.png is not taken
    // for an audio file.
    state_.LoadFolder(dir_.Path());
    ASSERT_EQ(state_.AudioFileCount(), 4);
  }
  // Looks the record up by name, so the tests do not depend on the order of the list. An unknown
  // name marks the test as failed and returns -1, which is not a valid index.
  int IndexOf(const char* name) const {
    for (int i = 0; i < state_.AudioFileCount(); ++i) {
      if (state_.AudioFiles()[i]->FileNamePart() == name) return i;
    }
    ADD_FAILURE() << name;
    return -1;
  }
  QString PathOf(const char* name) const { return dir_.File(name); }

  test::TTempDir dir_;
  QString cover_;
  TFolderState state_;
};

// Size 0 keeps the cover at full size. One picture per file afterwards means that the old cover
// was replaced, and that plain.mp3 was given a tag of its own.
TEST_F(FileJobTest, EmbedsThePreparedCoverIntoEveryFile) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok()) << report.Error().DebugString();
  EXPECT_EQ(report.Value().Changed.size(), 4);
  EXPECT_TRUE(report.Value().Failed.empty());
  // At full size a .png is embedded byte for byte with image/png.
  const QByteArray png = test::TTempDir::Read(cover_);
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "plain.mp3"}) {
    QByteArray mime;
    EXPECT_EQ(FrontCoverBytes(PathOf(name), &mime), png) << name;
    EXPECT_EQ(mime, "image/png") << name;
    EXPECT_EQ(PictureCount(PathOf(name)), 1) << name;
  }
}

TEST_F(FileJobTest, ChangedFilesInListOrder) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok());
  QStringList listed;
  for (const auto& f : state_.AudioFiles()) listed.append(f->FileName);
  EXPECT_EQ(report.Value().Changed, listed);
}

TEST_F(FileJobTest, OnlyTheChosenRecords) {
  const int a = IndexOf("a.mp3");
  const int c = IndexOf("c.mp3");
  // The indexes are out of order, name one record twice and include two that do not exist. Two
  // changed files are expected, in list order and not in the order asked for.
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0, std::vector<int>{c, a, a, 99, -1});
  ASSERT_TRUE(report.Ok());
  EXPECT_EQ(report.Value().Changed.size(), 2);
  EXPECT_EQ(report.Value().Changed.first(), state_.AudioFiles()[std::min(a, c)]->FileName);
  EXPECT_EQ(FrontCoverBytes(PathOf("b.mp3")), QByteArray("OLD"));
  EXPECT_NE(FrontCoverBytes(PathOf("a.mp3")), QByteArray("OLD"));
  EXPECT_NE(FrontCoverBytes(PathOf("c.mp3")), QByteArray("OLD"));
}

TEST_F(FileJobTest, NoChosenRecordChangesNothing) {
  const QByteArray before = test::TTempDir::Read(PathOf("a.mp3"));
  // An empty choice means no record at all, unlike leaving the argument out, which takes the whole
  // list.
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 1, std::vector<int>{});
  ASSERT_TRUE(report.Ok());
  EXPECT_TRUE(report.Value().Changed.isEmpty());
  EXPECT_EQ(test::TTempDir::Read(PathOf("a.mp3")), before);
}

// The three jobs run on the same files and each replaces the cover of the one before, so every
// result has to be read before the next job starts.
TEST_F(FileJobTest, ScaledCoverIsTheSameForEveryFile) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 4);  // 64: not larger, so unscaled
  ASSERT_TRUE(report.Ok());
  const QByteArray first = FrontCoverBytes(PathOf("a.mp3"));
  EXPECT_EQ(first, test::TTempDir::Read(cover_));
  const QString big = dir_.Write("big.png", PngOf(200, 100));
  ASSERT_TRUE(EmbedCoverJob(state_.AudioFiles(), big, 3).Ok());  // 128 < 200 but not < 100: unscaled
  EXPECT_EQ(FrontCoverBytes(PathOf("b.mp3")), test::TTempDir::Read(big));
  const QString huge = dir_.Write("huge.png", PngOf(300, 200));
  ASSERT_TRUE(EmbedCoverJob(state_.AudioFiles(), huge, 3).Ok());  // scaled to fit 128
  // The scaled bytes are not known in advance. The test asks only that they differ from the source
  // file and are the same in all four files.
  const QByteArray scaled = FrontCoverBytes(PathOf("a.mp3"));
  EXPECT_NE(scaled, test::TTempDir::Read(huge));
  for (const char* name : {"b.mp3", "c.mp3", "plain.mp3"}) EXPECT_EQ(FrontCoverBytes(PathOf(name)), scaled) << name;
}

TEST_F(FileJobTest, UnreadableCoverTouchesNoFile) {
  const QString broken = dir_.Write("broken.png", "not a picture");
  QList<QByteArray> before;
  // The contents are kept in list order and matched by index at the end, so the folder must not be
  // loaded again in between.
  for (const auto& f : state_.AudioFiles()) before.append(test::TTempDir::Read(f->FileName));
  // Size 0 embeds the file's own bytes without scaling, yet a cover that cannot be decoded has to
  // be refused there too.
  for (int size : {0, 1}) {
    for (const QString& cover : {broken, dir_.File("missing.jpg"), dir_.Write("cover.gif", "GIF89a")}) {
      const auto report = EmbedCoverJob(state_.AudioFiles(), cover, size);
      EXPECT_FALSE(report.Ok()) << cover.toStdString() << " " << size;
      // The error is read only if there is one; an unexpected success compares an empty path and
      // fails.
      EXPECT_EQ(report.Ok() ? QString() : report.Error().Path, cover) << "the failure names the cover";
    }
  }
  for (std::size_t i = 0; i < state_.AudioFiles().size(); ++i) {
    EXPECT_EQ(test::TTempDir::Read(state_.AudioFiles()[i]->FileName), before[static_cast<qsizetype>(i)]);
  }
}

// The cover is prepared even when there is no file to put it into, so a missing cover is an error
// with an empty list as well.
TEST_F(FileJobTest, EmptyListStillPreparesTheCover) {
  TAudioFileList none;
  EXPECT_TRUE(EmbedCoverJob(none, cover_, 1).Ok());
  EXPECT_FALSE(EmbedCoverJob(none, dir_.File("missing.png"), 1).Ok());
}

TEST_F(FileJobTest, AFailingFileIsNamedAndTheOthersGoOn) {
  // The file is deleted after the folder was loaded, so its record is still in the list and the
  // job meets the gap itself.
  ASSERT_TRUE(QFile::remove(PathOf("b.mp3")));
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok());
  EXPECT_EQ(report.Value().Changed.size(), 3);
  ASSERT_EQ(report.Value().Failed.size(), 1u);
  EXPECT_EQ(report.Value().Failed[0].Path, PathOf("b.mp3"));
  EXPECT_EQ(report.Value().Failed[0].Code, rc::FileNotFound);
  EXPECT_FALSE(report.Value().Failed[0].Reason.IsError()) << "the code says it all";
  EXPECT_EQ(cli::FailureReason(report.Value().Failed[0]), DescribeResultCode(rc::FileNotFound));
  // A failed embed must not create the missing file anew.
  EXPECT_FALSE(QFile::exists(PathOf("b.mp3")));
  EXPECT_EQ(cli::DescribeFailures(report.Value()), PathOf("b.mp3") + ": " + DescribeResultCode(rc::FileNotFound));
}

// Each outcome has its file: a.mp3 and b.mp3 lose their picture, plain.mp3 has none to lose, and
// c.mp3 is gone from the disk.
TEST_F(FileJobTest, RemoveSortsOutChangedUnchangedAndFailed) {
  ASSERT_TRUE(QFile::remove(PathOf("c.mp3")));
  const QByteArray plainBefore = test::TTempDir::Read(PathOf("plain.mp3"));
  const TFileJobReport report = RemovePicturesJob(state_.AudioFiles());
  QStringList changed = report.Changed;
  // Sorted because this test is about which files changed and not about their order.
  changed.sort();
  EXPECT_EQ(changed, (QStringList{PathOf("a.mp3"), PathOf("b.mp3")}));
  EXPECT_EQ(report.Unchanged, QStringList{PathOf("plain.mp3")});
  ASSERT_EQ(report.Failed.size(), 1u);
  EXPECT_EQ(report.Failed[0].Path, PathOf("c.mp3"));
  EXPECT_EQ(PictureCount(PathOf("a.mp3")), 0);
  EXPECT_EQ(test::TTempDir::Read(PathOf("plain.mp3")), plainBefore);
}

TEST_F(FileJobTest, RemoveOnlyTheChosen) {
  const TFileJobReport report = RemovePicturesJob(state_.AudioFiles(), std::vector<int>{IndexOf("b.mp3")});
  EXPECT_EQ(report.Changed, QStringList{PathOf("b.mp3")});
  EXPECT_EQ(PictureCount(PathOf("b.mp3")), 0);
  EXPECT_EQ(PictureCount(PathOf("a.mp3")), 1);
}

// What a command cannot or need not change is named with its reason: no
// new tag where there is no MP3 audio, nothing written where there is nothing
// to remove.
TEST_F(FileJobTest, FilesWithoutAudioAndTagsWithoutPicturesAreLeftAlone) {
  const QByteArray text = QByteArray("a shopping list\n").repeated(40);
  dir_.Write("notes.mp3", text);
  dir_.Write("empty.mp3", {});
  const QByteArray bare = test::Mp3Bytes(TID3Builder(3).Text("TIT2", "bare").Padding(64).Build());
  dir_.Write("bare.mp3", bare);
  state_.LoadFolder(dir_.Path());
  // The four files of the fixture and the three written here.
  ASSERT_EQ(state_.AudioFileCount(), 7);

  const TFileJobReport removed = RemovePicturesJob(state_.AudioFiles());
  QStringList unchanged = removed.Unchanged;
  unchanged.sort();
  // notes.mp3 has no audio, but removing finds nothing to do there and reports it as unchanged.
  // Embedding below would have to write a tag, and so the same file fails.
  EXPECT_EQ(unchanged, (QStringList{PathOf("bare.mp3"), PathOf("notes.mp3"), PathOf("plain.mp3")}));
  EXPECT_EQ(cli::DescribeFailures(removed), PathOf("empty.mp3") + ": empty file, no MP3 audio");
  EXPECT_EQ(test::TTempDir::Read(PathOf("bare.mp3")), bare);

  const auto embedded = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(embedded.Ok());
  // Seven files less the two without audio; bare.mp3 has a tag and gets its first picture.
  EXPECT_EQ(embedded.Value().Changed.size(), 5);
  // Keyed by path, so the comparison does not depend on the order in which the failures were
  // reported.
  std::map<QString, std::pair<TResultCode, QString>> failed;
  for (const TFileFailure& f : embedded.Value().Failed) failed[f.Path] = {f.Code, cli::FailureReason(f)};
  EXPECT_EQ(failed, (std::map<QString, std::pair<TResultCode, QString>>{
                        {PathOf("notes.mp3"), {rc::NoAudio, "no MP3 audio found"}},
                        {PathOf("empty.mp3"), {rc::EmptyFile, "empty file, no MP3 audio"}}}));
  EXPECT_EQ(test::TTempDir::Read(PathOf("notes.mp3")), text);
  EXPECT_EQ(test::TTempDir::Read(PathOf("empty.mp3")), QByteArray());
  EXPECT_EQ(PictureCount(PathOf("bare.mp3")), 1);
}

// A refused write is named by the tag's own account of why, where it gives one.
TEST_F(FileJobTest, ARefusalCarriesTheTagsReason) {
  // The tag declares 100000 bytes while the file is far shorter.
  const QByteArray broken = TID3Builder(3).Text("TIT2", "x").DeclaredSize(100000).Build();
  const QString path = dir_.Write("broken.mp3", broken);
  // Reading and writing the file directly first gives the expected reason, with which the job's
  // own failure is compared below.
  TID3v2Tag probe;
  probe.ReadFromFile(path);
  const TResultCode code = probe.WriteToFile(path);
  ASSERT_EQ(code, rc::NotReadCleanly);
  // The read's own cause: the tag claims to reach beyond the end of the file.
  const TCoreError problem = probe.CleanReadProblem();
  ASSERT_EQ(problem.Kind, TErrorKind::TagEndBeyondFile) << problem.DebugString();
  const QString why = cli::EnglishError(problem);
  ASSERT_TRUE(why.contains(QStringLiteral("beyond the end of the file"))) << why.toStdString();
  // The list from SetUp does not know broken.mp3 yet.
  state_.LoadFolder(dir_.Path());
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok());
  ASSERT_EQ(report.Value().Failed.size(), 1u);
  EXPECT_EQ(report.Value().Failed[0].Path, path);
  EXPECT_EQ(report.Value().Failed[0].Reason, problem) << report.Value().Failed[0].Reason.DebugString();
  EXPECT_EQ(cli::DescribeFailures(report.Value()), path + ": " + why);
  // Holds for both refused writes, the probe's and the job's: neither left a trace in the file.
  EXPECT_EQ(test::TTempDir::Read(path), broken);
}

// A PNG saved as folder.jpg is embedded as what it is.
TEST_F(FileJobTest, ACoverIsEmbeddedAsWhatItIs) {
  // The name says JPEG and the content is PNG. The MIME type has to follow the content, at full
  // size as well as at size 1, where a 40 x 30 picture is still embedded unscaled.
  const QByteArray png = PngOf(40, 30);
  const QString cover = dir_.Write("folder.jpg", png);
  for (int size : {0, 1}) {
    const auto report = EmbedCoverJob(state_.AudioFiles(), cover, size);
    ASSERT_TRUE(report.Ok()) << size << ": " << report.Error().DebugString();
    QByteArray mime;
    EXPECT_EQ(FrontCoverBytes(PathOf("a.mp3"), &mime), png) << size;
    EXPECT_EQ(mime, "image/png") << size;
  }
}

#ifdef __linux__
// The cover file is read once, at every size: the bytes that were decoded to
// check it are the bytes embedded, so a file swapped in between is never
// embedded unchecked. Counted by the file system's open events.
TEST_F(FileJobTest, TheCoverFileIsOpenedOnce) {
  for (int size : {0, 1, 4}) {
    SCOPED_TRACE(size);
    // A new watcher for each size starts the count at zero. Non-blocking mode is what ends the
    // read loop below: with an empty queue the read returns -1 instead of waiting for ever.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) GTEST_SKIP() << "no inotify here";
    // Closes are watched too: the queue merges an event with an identical
    // unread one before it, so two opens in a row would count as one.
    ASSERT_GE(::inotify_add_watch(watcher, QFile::encodeName(cover_).constData(), IN_OPEN | IN_CLOSE), 0);
    // The kernel queues the events while the job runs, so they can be counted after it has
    // returned.
    ASSERT_TRUE(EmbedCoverJob(state_.AudioFiles(), cover_, size).Ok());
    int opens = 0;
    // The buffer is read as inotify_event records and needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++opens;
        // Records vary in length: a name of len bytes may follow the fixed part, and one read can
        // return several records.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watcher);
    EXPECT_EQ(opens, 1);
  }
}
#endif

TEST(DescribeResultCode, EveryCodeHasAText) {
  QStringList texts;
  for (int code = 0; code <= 19; ++code) {
    const QString text = DescribeResultCode(static_cast<TResultCode>(code));
    EXPECT_FALSE(text.isEmpty()) << code;
    texts.append(text);
  }
  // A number without a text of its own is shown as the bare code.
  EXPECT_EQ(DescribeResultCode(200), "error code 200");
}

}  // namespace
}  // namespace jz

namespace jz {
namespace {

TEST(DescribeFailures, NamesThatAreNotUtf8ShowReplacementCharacters) {
  TFileJobReport report;
  // The byte E9 would start a three-byte sequence in UTF-8, but a dot follows, so it cannot be
  // decoded. The message shows one replacement character for it and keeps the rest of the name.
  report.Failed.push_back({DecodeFileName("/m/caf\xe9.mp3"), rc::NotRegularFile, {}, {}});
  EXPECT_EQ(cli::DescribeFailures(report), QStringLiteral("/m/caf") + QChar(QChar::ReplacementCharacter) +
                                          QStringLiteral(".mp3: not a regular file"));
}

}  // namespace
}  // namespace jz
