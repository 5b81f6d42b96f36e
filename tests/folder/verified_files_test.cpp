// What an embed learns about a folder's files for the next one: files that
// nobody changed since are neither read nor written again, and anything
// that changed a file, the cover or the record itself makes the files be
// read as before.

#include "folder/verified_files.h"

#include "base/file_names.h"
#include "covers/png_codec.h"
#include "folder/file_job.h"
#include "folder/folder_state.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/open_watch.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace jz {
namespace {

using test::TID3Builder;

QByteArray PngOf(int width, int height, int seed) {
  TPicture picture;
  picture.Allocate(width, height);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = static_cast<std::uint8_t>(i * seed);
  QByteArray bytes;
  EXPECT_TRUE(EncodePng(picture, bytes).Ok());
  return bytes;
}

struct timespec SecondsFromNow(int seconds) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += seconds;
  return now;
}

qint64 ChangeTimeNs(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(EncodeFileName(path).constData(), &st), 0);
  return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

class VerifiedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.Path() + PathDelimiter();
    dir_.Write("a.mp3", test::Mp3Bytes(TID3Builder(3)
                                           .Text("TPE1", "Nova")
                                           .Text("TALB", "Lights")
                                           .Text("TIT2", "First")
                                           .Text("TRCK", "1/3")
                                           .Padding(2048)
                                           .Build()));
    dir_.Write("b.mp3", test::Mp3Bytes(TID3Builder(4).Text("TIT2", "Second").Text("TCON", "Jazz").Build()));
    dir_.Write("c.mp3", test::Mp3Bytes(TID3Builder(3).Text("TPE1", "Nova").Text("TYER", "1999").Build()));
    cover_ = dir_.Write("front.png", PngOf(20, 10, 7));
  }

  // One embed of the cover at original size as the CLI runs it: the folder
  // loaded with what the last embed found, the job, the findings saved. The
  // listing "began" at listingStart.
  TFileJobReport Embed(const QString& cover, struct timespec listingStart, const TRecordChoice& choice = {},
                       TFolderState* loaded = nullptr) {
    TVerifiedFiles verified(cache_.Path(), folder_, listingStart);
    TFolderState state;
    state.LoadFolder(folder_, -1, nullptr, true, nullptr, &verified);
    auto report = EmbedCoverJob(state.AudioFiles(), cover, 0, choice, nullptr, nullptr, &verified);
    EXPECT_TRUE(report.Ok());
    verified.Save();
    if (loaded != nullptr) *loaded = std::move(state);
    return report.Ok() ? report.Value() : TFileJobReport();
  }

  // The names of the MP3 files that were opened while work ran.
  QStringList OpenedDuring(const std::function<void()>& work) {
    bool watched = false;
    const QStringList opened = test::OpenedDuring({{QString(), dir_.Path()}}, ".mp3", work, &watched);
    if (!watched) return {"(cannot watch the folder here)"};
    return opened;
  }

  int KeptCount() const { return TVerifiedFiles(cache_.Path(), folder_).KeptCount(); }

  test::TTempDir dir_;
  test::TTempDir cache_;
  QString folder_;
  QString cover_;
};

TEST_F(VerifiedFilesTest, AReRunLeavesFilesThatNobodyChangedUnopened) {
  EXPECT_EQ(Embed(cover_, SecondsFromNow(10)).Changed.size(), 3);
  EXPECT_EQ(KeptCount(), 0) << "a file just written is verified by the next run, not by its writer";
  // The next run reads every file, finds the cover there and keeps that.
  EXPECT_EQ(Embed(cover_, SecondsFromNow(10)).Unchanged.size(), 3);
  EXPECT_EQ(KeptCount(), 3);

  TFolderState plain;
  plain.LoadFolder(folder_, -1);
  std::map<QString, qint64> ctimes;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) ctimes[name] = ChangeTimeNs(dir_.File(name));
  TFolderState known;
  TFileJobReport report;
  EXPECT_EQ(OpenedDuring([&] { report = Embed(cover_, SecondsFromNow(10), {}, &known); }), QStringList());
  EXPECT_EQ(report.Unchanged.size(), 3);
  EXPECT_TRUE(report.Changed.isEmpty());
  EXPECT_TRUE(report.Failed.empty());
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) EXPECT_EQ(ChangeTimeNs(dir_.File(name)), ctimes[name]) << name;
  EXPECT_EQ(KeptCount(), 3);

  // The records taken from the findings are the records a read makes.
  ASSERT_EQ(known.AudioFileCount(), plain.AudioFileCount());
  for (int i = 0; i < plain.AudioFileCount(); ++i) {
    const TAudioFile& a = *plain.AudioFiles()[i];
    const TAudioFile& b = *known.AudioFiles()[i];
    SCOPED_TRACE(a.FileName.toStdString());
    EXPECT_FALSE(b.VerifiedCoverDigest.isEmpty());
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.Title, a.Title);
    EXPECT_EQ(b.Artist, a.Artist);
    EXPECT_EQ(b.Album, a.Album);
    EXPECT_EQ(b.Genre, a.Genre);
    EXPECT_EQ(b.Year, a.Year);
    EXPECT_EQ(b.Comment, a.Comment);
    EXPECT_EQ(b.Track, a.Track);
    EXPECT_EQ(b.Duration, a.Duration);
  }
}

TEST_F(VerifiedFilesTest, WhatChangedSinceIsReadAndWrittenAsBefore) {
  const QString other = dir_.Write("other.png", PngOf(20, 10, 3));
  struct TCase {
    const char* Name;
    std::function<void()> Change;  // what happens after the findings were kept
    QString Cover;                 // the cover of the next run
    QStringList Opened;            // the files that run reads
    int Changed;
  };
  const std::vector<TCase> cases = {
      // Another program puts another cover into b.mp3: only b is read, and
      // it gets the cover back.
      {"a file written since", [&] {
         TFolderState state;
         state.LoadFolder(folder_, -1);
         ASSERT_TRUE(EmbedCoverJob(state.AudioFiles(), other, 0, std::vector<int>{1}).Ok());
       },
       cover_, {"b.mp3"}, 1},
      // Touching a file changes its change time, even with its old mtime.
      {"a file touched since", [&] {
         const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(dir_.File("c.mp3")).constData(), times, 0), 0);
       },
       cover_, {"c.mp3"}, 0},
      // Another cover for the folder: every file is read and written.
      {"another cover", [] {}, other, {"a.mp3", "b.mp3", "c.mp3"}, 3},
      // A file renamed over another: same name, another file.
      {"a file replaced", [&] {
         ASSERT_TRUE(QFile::copy(dir_.File("a.mp3"), dir_.File("copy.tmp")));
         ASSERT_EQ(::rename(EncodeFileName(dir_.File("copy.tmp")).constData(),
                            EncodeFileName(dir_.File("a.mp3")).constData()),
                   0);
       },
       cover_, {"a.mp3"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Embed(cover_, SecondsFromNow(10));
    Embed(cover_, SecondsFromNow(10));
    ASSERT_EQ(KeptCount(), 3);
    c.Change();
    TFileJobReport report;
    EXPECT_EQ(OpenedDuring([&] { report = Embed(c.Cover, SecondsFromNow(10)); }), c.Opened);
    EXPECT_EQ(report.Changed.size(), c.Changed);
    EXPECT_EQ(report.Changed.size() + report.Unchanged.size(), 3);
    EXPECT_TRUE(report.Failed.empty());
    // Whatever happened, every file ends up holding the run's cover.
    TFolderState state;
    state.LoadFolder(folder_, -1);
    const auto again = EmbedCoverJob(state.AudioFiles(), c.Cover, 0);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.Value().Unchanged.size(), 3);
  }
}

TEST_F(VerifiedFilesTest, FilesChangedJustBeforeTheListingGetNoEntry) {
  Embed(cover_, SecondsFromNow(10));
  // The listing began now: the files written a moment ago could still be
  // written again within the same tick of the clock, with the same times.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  EXPECT_EQ(Embed(cover_, now).Unchanged.size(), 3);
  EXPECT_EQ(KeptCount(), 0);
}

TEST_F(VerifiedFilesTest, FilesLeftOutByTheChoiceKeepTheirEntries) {
  Embed(cover_, SecondsFromNow(10));
  Embed(cover_, SecondsFromNow(10));
  ASSERT_EQ(KeptCount(), 3);
  const TFileJobReport report = Embed(cover_, SecondsFromNow(10), std::vector<int>{0});
  EXPECT_EQ(report.Unchanged.size(), 1);
  EXPECT_EQ(KeptCount(), 3);
}

TEST_F(VerifiedFilesTest, AnUnsoundFileIsIgnored) {
  Embed(cover_, SecondsFromNow(10));
  Embed(cover_, SecondsFromNow(10));
  const QString path = TVerifiedFiles(cache_.Path(), folder_).FilePath();
  const QByteArray sound = test::TTempDir::Read(path);
  ASSERT_FALSE(sound.isEmpty());
  // Another folder's findings, put in this folder's place.
  test::TTempDir elsewhere;
  TVerifiedFiles foreign(cache_.Path(), elsewhere.Path() + PathDelimiter(), SecondsFromNow(10));
  {
    elsewhere.Write("x.mp3", test::TTempDir::Read(dir_.File("a.mp3")));
    TFolderState state;
    state.LoadFolder(elsewhere.Path() + PathDelimiter(), -1, nullptr, true, nullptr, &foreign);
    ASSERT_TRUE(EmbedCoverJob(state.AudioFiles(), cover_, 0, {}, nullptr, nullptr, &foreign).Ok());
    foreign.Save();
  }
  const QByteArray foreignBytes = test::TTempDir::Read(foreign.FilePath());
  ASSERT_FALSE(foreignBytes.isEmpty());
  QByteArray flipped = sound;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"a byte changed", flipped},
      {"cut short", sound.left(sound.size() - 1)},
      {"only the hash", sound.right(32)},
      {"empty", QByteArray()},
      {"another folder's", foreignBytes},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    EXPECT_EQ(KeptCount(), 0);
    // The run reads every file instead, and keeps sound findings again.
    TFileJobReport report;
    EXPECT_EQ(OpenedDuring([&] { report = Embed(cover_, SecondsFromNow(10)); }),
              QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(report.Unchanged.size(), 3);
    EXPECT_EQ(test::TTempDir::Read(path), sound);
  }
}

TEST(VerifiedFilesSettled, TimesMustLieAMarginBeforeTheMoment) {
  const struct timespec moment {1700000010, 500000000};
  const auto identity = [](std::int64_t mSec, std::int64_t mNsec, std::int64_t cSec, std::int64_t cNsec) {
    TFileIdentity id;
    id.Valid = true;
    id.MTimeSec = mSec;
    id.MTimeNsec = mNsec;
    id.CTimeSec = cSec;
    id.CTimeNsec = cNsec;
    return id;
  };
  struct TCase {
    const char* Name;
    TFileIdentity Identity;
    bool Settled;
  };
  const std::vector<TCase> cases = {
      {"both well before", identity(1700000000, 1, 1700000005, 7), true},
      {"change time 50 ms before", identity(1700000000, 1, 1700000010, 450000000), false},
      {"change time 150 ms before", identity(1700000000, 1, 1700000010, 350000000), true},
      {"modification time after the change time", identity(1700000010, 450000000, 1700000000, 1), false},
      {"whole seconds, 1.5 s before", identity(1700000009, 0, 1700000009, 0), false},
      {"whole seconds, 3.5 s before", identity(1700000007, 0, 1700000007, 0), true},
      {"after the moment", identity(1700000011, 1, 1700000011, 1), false},
      {"no identity", TFileIdentity(), false},
      {"times far beyond any clock", identity(std::int64_t(1) << 62, 0, std::int64_t(1) << 62, 0), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(TVerifiedFiles::Settled(c.Identity, moment), c.Settled) << c.Name;
}

}  // namespace
}  // namespace jz
