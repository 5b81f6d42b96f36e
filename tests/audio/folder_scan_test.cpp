#include "audio/folder_scan.h"

#include "support/audio_fixture.h"
#include "support/child_process.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace jz {
namespace {

QStringList Names(const TAudioFileList& files) {
  QStringList names;
  for (const auto& f : files) names.append(f->FileNamePart());
  return names;
}

TEST(ScanAudioFiles, AtMost101Entries) {
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes({}, {}, 4);
  QStringList all;
  for (int i = 0; i < 150; ++i) all.append(QFileInfo(dir.Write(QString("%1.mp3").arg(i, 3, 10, QChar('0')), bytes)).fileName());
  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  ASSERT_EQ(files.size(), 101u);
  // The first 101 by name, each once.
  EXPECT_EQ(Names(files), all.mid(0, 101));
}

TEST(ScanAudioFiles, MatchesTheExtensionInAnyCaseAndEveryKindOfEntry) {
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes(test::TID3Builder(3).Text("TIT2", "T").Build(), {}, 4);
  for (const char* name : {"SONG.MP3", "Song.Mp3", ".hidden.mp3", "song.mp2", "song.wav", "song.mp3.txt", "mp3"}) {
    dir.Write(name, bytes);
  }
  ASSERT_TRUE(QDir(dir.Path()).mkdir("live.mp3"));
  ASSERT_TRUE(QDir(dir.Path()).mkdir("sub"));
  dir.Write("sub/inner.mp3", bytes);

  const TAudioFileList files = ScanAudioFiles(dir.Path() + PathDelimiter());
  QStringList names = Names(files);
  names.sort();
  EXPECT_EQ(names, (QStringList{".hidden.mp3", "SONG.MP3", "Song.Mp3", "live.mp3"}));
  for (const auto& f : files) {
    EXPECT_EQ(f->FileName, dir.Path() + PathDelimiter() + f->FileNamePart());
    if (f->FileNamePart() == "live.mp3") {
      EXPECT_EQ(f->Title, "live.mp3");  // a folder gets the fallback values
      EXPECT_EQ(DurationText(f->Duration), "0:00");
    } else {
      EXPECT_EQ(f->Title, "T");
    }
  }
}

TEST(ScanAudioFiles, SortedByNameIgnoringCaseThenByBytes) {
  // Created in an order that is not the listing's, and more than a hash
  // order would keep by chance.
  const QStringList sorted = {"01 Intro.mp3", "02 B.MP3", "02 b.mp3", "02 C.mp3", "10 x.mp3", "9 y.mp3",
                              "a.mp3",        "B.mp3",    "c.mp3",    "Z.mp3",    QString::fromUtf8("é.mp3")};
  test::TTempDir dir;
  const QByteArray bytes = test::Mp3Bytes({}, {}, 4);
  for (qsizetype i = sorted.size() - 1; i >= 0; --i) dir.Write(sorted[(i * 7) % sorted.size()], bytes);
  EXPECT_EQ(Names(ScanAudioFiles(dir.Path() + PathDelimiter())), sorted);
}

TEST(ScanAudioFiles, MissingFolderGivesNoRecords) {
  test::TTempDir dir;
  EXPECT_TRUE(ScanAudioFiles(dir.File("absent") + PathDelimiter()).empty());
}

// What a record holds, as one comparable text.
QString RecordText(const TAudioFile& f) {
  return QStringList{f.FileName, f.Title, f.Artist, f.Album, f.Genre, f.Year, f.Comment, QString::number(f.Track),
                     QString::number(f.Duration), QString::fromStdString(f.LoadFailure.DebugString())}
      .join(u'|');
}

QStringList RecordTexts(const TAudioFileList& files) {
  QStringList texts;
  for (const auto& f : files) texts.append(RecordText(*f));
  return texts;
}

// A folder of count MP3 entries of every kind a folder holds: tagged files
// (by version, with ID3v1 beside), untagged ones, damaged and empty files, a
// sub-folder named like an MP3 file.
void FillMixedFolder(const test::TTempDir& dir, int count) {
  for (int i = 0; i < count; ++i) {
    const QString name = QString("%1 track.mp3").arg(i, 3, 10, QChar('0'));
    switch (i % 6) {
      case 0:
        dir.Write(name, test::Mp3Bytes(test::TID3Builder(3).Text("TIT2", QString("Title %1").arg(i)).Build(), {}, 4 + i));
        break;
      case 1:
        dir.Write(name, test::Mp3Bytes(test::TID3Builder(4).Text("TPE1", QString("Artist %1").arg(i), 3).Padding(i * 40).Build(),
                                       test::Id3v1Bytes({.title = QByteArray("v1 ") + QByteArray::number(i)}), 6));
        break;
      case 2: dir.Write(name, test::Mp3Bytes({}, {}, 2 + i)); break;
      case 3: dir.Write(name, QByteArray("ID3\x03\0\0\0\x7f\x7f broken", 16)); break;
      case 4: dir.Write(name, {}); break;
      default: ASSERT_TRUE(QDir(dir.Path()).mkdir(name)); break;
    }
  }
}

TEST(ScanAudioFilesOnThreads, SameRecordsInTheSameOrderOnAnyNumberOfThreads) {
  test::TTempDir dir;
  FillMixedFolder(dir, 90);
  const QString folder = dir.Path() + PathDelimiter();
  const QStringList expected = RecordTexts(ScanAudioFilesOnThreads(folder, -1, {}, 1));
  ASSERT_EQ(expected.size(), 90);
  EXPECT_EQ(RecordTexts(ScanAudioFiles(folder, -1)), expected);
  for (int threads : {2, 3, 8}) {
    EXPECT_EQ(RecordTexts(ScanAudioFilesOnThreads(folder, -1, {}, threads)), expected) << threads;
    // With a step that lets every record load.
    const TScanStep always = [](int, int, const QString&) { return true; };
    EXPECT_EQ(RecordTexts(ScanAudioFilesOnThreads(folder, -1, always, threads)), expected) << threads;
    EXPECT_EQ(RecordTexts(ScanAudioFilesOnThreads(folder, 41, always, threads)), expected.mid(0, 41)) << threads;
  }
}

// The step runs on the calling thread, for index 0, 1, 2, ... in turn, each
// before its record is loaded (it rewrites the file, and the record shows the
// new title); false at an index stops there with exactly the records before
// it.
TEST(ScanAudioFilesOnThreads, EachStepRunsInOrderOnTheCallingThreadBeforeItsRecord) {
  constexpr int kFiles = 48;
  const auto tagged = [](const QString& title) {
    return test::Mp3Bytes(test::TID3Builder(3).Text("TIT2", title).Build(), {}, 4);
  };
  for (int threads : {1, 2, 4}) {
    for (int stopAt : {0, 1, 17, kFiles - 1, -1}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << ", stop at " << stopAt);
      test::TTempDir dir;
      QStringList paths;
      for (int i = 0; i < kFiles; ++i) paths.append(dir.Write(QString("%1.mp3").arg(i, 2, 10, QChar('0')), tagged("old")));
      std::vector<int> indexes;
      bool otherThread = false;
      const std::thread::id caller = std::this_thread::get_id();
      const TScanStep step = [&](int index, int total, const QString& path) {
        otherThread = otherThread || std::this_thread::get_id() != caller;
        indexes.push_back(index);
        EXPECT_EQ(total, kFiles);
        EXPECT_EQ(path, paths[index]);
        if (index == stopAt) return false;
        dir.Write(QFileInfo(path).fileName(), tagged(QString("new %1").arg(index)));
        return true;
      };
      const TAudioFileList files = ScanAudioFilesOnThreads(dir.Path() + PathDelimiter(), -1, step, threads);
      const int kept = stopAt < 0 ? kFiles : stopAt;
      ASSERT_EQ(static_cast<int>(files.size()), kept);
      for (int i = 0; i < kept; ++i) {
        EXPECT_EQ(files[static_cast<size_t>(i)]->FileName, paths[i]);
        EXPECT_EQ(files[static_cast<size_t>(i)]->Title, QString("new %1").arg(i));
      }
      std::vector<int> inOrder;
      for (int i = 0; i < (stopAt < 0 ? kFiles : stopAt + 1); ++i) inOrder.push_back(i);
      EXPECT_EQ(indexes, inOrder);
      EXPECT_FALSE(otherThread);
    }
  }
}

TEST(ScanAudioFilesOnThreads, AStepThatThrowsStopsTheScanAndThrowsToTheCaller) {
  test::TTempDir dir;
  for (int i = 0; i < 40; ++i) dir.Write(QString("%1.mp3").arg(i, 2, 10, QChar('0')), test::Mp3Bytes({}, {}, 4));
  for (int threads : {1, 3}) {
    int calls = 0;
    const TScanStep step = [&](int index, int, const QString&) {
      ++calls;
      if (index == 25) throw std::runtime_error("stop");
      return true;
    };
    EXPECT_THROW(ScanAudioFilesOnThreads(dir.Path() + PathDelimiter(), -1, step, threads), std::runtime_error)
        << threads;
    EXPECT_EQ(calls, 26) << threads;
  }
}

// What the tag library reports while the records load reaches the reporter
// from the calling thread, in the records' order, as a scan on one thread
// reports it.
TEST(ScanAudioFilesOnThreads, ReportsOfTheLoadsArriveInTheRecordsOrderFromTheCallingThread) {
  test::TTempDir dir;
  const QByteArray ids[] = {"TIT2", "TPE1", "TALB", "TCON", "TYER", "COMM", "TRCK"};
  for (int i = 0; i < 70; ++i) {
    const QString name = QString("%1.mp3").arg(i, 2, 10, QChar('0'));
    if (i % 3 == 2) {
      dir.Write(name, test::Mp3Bytes({}, {}, 4));
      continue;
    }
    // A 2.4 frame with a data length indicator but fewer than its 4 bytes.
    const QByteArray tooSmall = test::TID3Builder(4).Frame(ids[i % 7], QByteArray(i % 4, 'x'), 0, 0x01).Build();
    dir.Write(name, test::Mp3Bytes(tooSmall, {}, 4));
  }
  const QString folder = dir.Path() + PathDelimiter();
  const auto reports = [&](int threads) {
    std::vector<std::string> seen;
    bool otherThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    const TErrorReporter previous = SetErrorReporter([&](const TCoreError& error) {
      otherThread = otherThread || std::this_thread::get_id() != caller;
      seen.push_back(error.DebugString());
    });
    const TAudioFileList files = ScanAudioFilesOnThreads(folder, -1, {}, threads);
    SetErrorReporter(previous);
    EXPECT_EQ(files.size(), 70u);
    EXPECT_FALSE(otherThread) << threads;
    return seen;
  };
  const std::vector<std::string> expected = reports(1);
  ASSERT_GE(expected.size(), 40u);
  for (int threads : {2, 5}) EXPECT_EQ(reports(threads), expected) << threads;
}

// A child forked after the helpers started has none of them: its scans load
// on its own thread and still finish.
TEST(ScanAudioFilesOnThreads, AForkedChildScansWithoutTheParentsHelpers) {
  test::TTempDir dir;
  for (int i = 0; i < 40; ++i) dir.Write(QString("%1.mp3").arg(i, 2, 10, QChar('0')), test::Mp3Bytes({}, {}, 4));
  const QString folder = dir.Path() + PathDelimiter();
  ASSERT_EQ(ScanAudioFilesOnThreads(folder, -1, {}, 3).size(), 40u);  // the helpers are there now
  const int status = test::RunInChild([&] {
    ::alarm(20);  // a scan waiting for helpers that are not there ends the child
    return ScanAudioFilesOnThreads(folder, -1, {}, 3).size() == 40u && ScanAudioFiles(folder, -1).size() == 40u ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(DurationText, MinutesAndTwoDigitSeconds) {
  const std::pair<int, const char*> cases[] = {{0, "0:00"}, {9, "0:09"}, {61, "1:01"}, {3725, "62:05"},
                                               {6000, "100:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace jz
