// Jobs killed at random moments: a child process runs embed and strip jobs
// over a folder whose files are written in place (room in the tag), through
// a temporary file (no room) and in place with their complete new content
// (a hard-linked file), and is killed with SIGKILL. After each kill the next
// start's recovery runs; then every file is byte for byte one that a whole
// job leaves, and no temporary file or journal remains.

#include "base/safe_file.h"
#include "base/write_journal.h"
#include "covers/png_codec.h"
#include "folder/file_job.h"
#include "folder/folder_state.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <map>
#include <random>
#include <set>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace jz {
namespace {

using test::Sha256;
using test::TID3Builder;
using test::TTempDir;

// A photo-sized PNG of noise: large enough that a write takes a while.
QByteArray NoisyPng(int size, quint32 seed) {
  TPicture picture;
  picture.Allocate(size, size);
  std::mt19937 random(seed);
  for (auto& p : picture.Pixels) p = static_cast<std::uint8_t>(random());
  QByteArray bytes;
  EXPECT_TRUE(EncodePng(picture, bytes).Ok());
  return bytes;
}

const char* const kNames[] = {"in_place_1.mp3", "in_place_2.mp3", "rewrite_1.mp3", "rewrite_2.mp3", "linked.mp3"};

// The folder as every round starts it; the hard link's second name lives in
// another folder, so that the job sees the file once.
void MakeFolder(const QString& folder, const QString& linkFolder) {
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  };
  const QByteArray roomy = TID3Builder(3).Text("TIT2", "Song").Text("TPE1", "Artist").Text("TALB", "Album")
                               .Padding(400000).Build();
  const QByteArray tight = TID3Builder(3).Text("TIT2", "Song").Text("TPE1", "Artist").Text("TALB", "Album").Build();
  write(kNames[0], test::Mp3Bytes(roomy, test::Id3v1Bytes({.title = "One"})));
  write(kNames[1], test::Mp3Bytes(roomy));
  write(kNames[2], test::Mp3Bytes(tight, test::Id3v1Bytes({.title = "Two"})));
  write(kNames[3], test::Mp3Bytes(tight));
  write(kNames[4], test::Mp3Bytes(tight));
  const QString other = linkFolder + "/" + kNames[4];
  QFile::remove(other);
  ASSERT_EQ(::link(QFile::encodeName(folder + "/" + kNames[4]).constData(), QFile::encodeName(other).constData()), 0);
}

// The jobs a child runs, in this order, once each.
void RunJobs(const QString& folder, const QString& coverA, const QString& coverB, int rounds,
             const std::function<void()>& afterEach) {
  for (int i = 0; i < rounds; ++i) {
    TFolderState state;
    state.LoadFolder(folder);
    switch (i % 3) {
      case 0: EmbedCoverJob(state.AudioFiles(), coverA, 0); break;
      case 1: EmbedCoverJob(state.AudioFiles(), coverB, 0); break;
      default: RemovePicturesJob(state.AudioFiles()); break;
    }
    afterEach();
  }
}

std::map<QString, QByteArray> Hashes(const QString& folder) {
  std::map<QString, QByteArray> out;
  for (const char* name : kNames) out[name] = Sha256(TTempDir::Read(folder + "/" + name));
  return out;
}

TEST(KilledJobs, EveryFileIsACompleteOldOrNewOneAfterRecovery) {
  TTempDir work;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QString coverA = work.Write("a.png", NoisyPng(300, 1));
  const QString coverB = work.Write("b.png", NoisyPng(260, 2));
  const QString folder = work.Path() + "/album";
  const QString linkFolder = work.Path() + "/links";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(linkFolder));
  constexpr int kJobs = 6;

  // Every state a whole job leaves, per file, and how long the jobs take.
  std::map<QString, std::set<QByteArray>> valid;
  MakeFolder(folder, linkFolder);
  for (const auto& [name, hash] : Hashes(folder)) valid[name].insert(hash);
  QElapsedTimer timer;
  timer.start();
  RunJobs(folder, coverA, coverB, kJobs, [&] {
    for (const auto& [name, hash] : Hashes(folder)) {
      valid[name].insert(hash);
      // What a whole job leaves is a file that TagLib reads too.
      TagLib::MPEG::File file(QFile::encodeName(folder + "/" + name).constData(), false);
      EXPECT_TRUE(file.isValid() && file.ID3v2Tag() != nullptr) << name.toStdString();
    }
  });
  const qint64 allJobsMicros = qMax<qint64>(2000, timer.nsecsElapsed() / 1000);
  for (const char* name : kNames) ASSERT_GE(valid[name].size(), 3u) << name << ": the jobs should change it";

  std::mt19937 random(20261221);
  std::map<QString, std::set<QByteArray>> seen;
  int recovered = 0;
  int rounds = 0;
  QElapsedTimer budget;
  budget.start();
  // Some hundreds of kills, bounded in time (slow machines and sanitizers do fewer).
  while (rounds < 250 && (rounds < 40 || budget.elapsed() < 15000)) {
    ++rounds;
    MakeFolder(folder, linkFolder);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RunJobs(folder, coverA, coverB, kJobs, [] {});
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(random() % static_cast<quint32>(allJobsMicros)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // The next start.
    const TRecoveryReport report = RecoverInterruptedJobs(folder);
    recovered += static_cast<int>(report.Recovered.size());
    EXPECT_TRUE(report.LeftAlone.isEmpty()) << report.LeftAlone.join("; ").toStdString();
    EXPECT_TRUE(report.Problems.isEmpty()) << report.Problems.join("; ").toStdString();
    TFolderState reopened;
    reopened.LoadFolder(folder);

    for (const auto& [name, hash] : Hashes(folder)) {
      EXPECT_TRUE(valid[name].count(hash)) << "round " << rounds << ": " << name.toStdString()
                                           << " is neither an old nor a new file";
      seen[name].insert(hash);
    }
    EXPECT_EQ(TTempDir::Read(linkFolder + "/" + kNames[4]), TTempDir::Read(folder + "/" + kNames[4]))
        << "round " << rounds << ": the hard link's names differ";
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    QStringList expected;
    for (const char* name : kNames) expected << name;
    expected.sort();
    EXPECT_EQ(names, expected) << "round " << rounds << ": a temporary file or journal was left";
    EXPECT_TRUE(QDir(state.Path() + "/jacketizer").entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "round " << rounds;
    if (HasFailure()) break;
  }
  std::printf("%d kills, %d files recovered from a journal\n", rounds, recovered);
  for (const char* name : kNames) EXPECT_GE(seen[name].size(), 2u) << name << ": the kills never let a job finish it";
}

}  // namespace
}  // namespace jz
