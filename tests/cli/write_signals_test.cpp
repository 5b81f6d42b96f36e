// A writing command that is told to stop, or that may not grow a file:
// SIGINT, SIGTERM and SIGHUP end an embed between files (the file in hand is
// finished first, the files not reached are named, exit status 1), and a
// file size limit below the new size gives a clear error. Nothing is left
// behind in either case, and every file is complete.

#include "covers/png_codec.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>

#include <sys/resource.h>

namespace jz {
namespace {

using test::Sha256;
using test::TID3Builder;
using test::TTempDir;

QByteArray Cover() {
  TPicture picture;
  picture.Allocate(64, 64);
  std::mt19937 random(7);
  for (auto& p : picture.Pixels) p = static_cast<std::uint8_t>(random());
  QByteArray bytes;
  EXPECT_TRUE(EncodePng(picture, bytes).Ok());
  return bytes;
}

// Files without room in the tag, each rewritten through a temporary copy of a
// few hundred kilobytes, so that the job takes a while.
std::map<QString, QByteArray> MakeAlbum(const TTempDir& dir, int count, int frames) {
  std::map<QString, QByteArray> hashes;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("%1.mp3").arg(i, 3, 10, QChar('0'));
    const QByteArray bytes =
        test::Mp3Bytes(TID3Builder(3).Text("TIT2", name.toUtf8()).Text("TALB", "Album").Build(), {}, frames);
    hashes[dir.Write(name, bytes)] = Sha256(bytes);
  }
  return hashes;
}

QStringList Leftovers(const TTempDir& dir) {
  QStringList out;
  for (const QString& name : dir.Entries()) {
    if (!name.endsWith(".mp3") && name != "cover.png") out << name;
  }
  return out;
}

TEST(StopSignals, EndTheJobBetweenFilesAndNameTheFilesNotDone) {
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
    const char* name = signo == SIGINT ? "SIGINT" : signo == SIGTERM ? "SIGTERM" : "SIGHUP";
    SCOPED_TRACE(name);
    TTempDir dir;
    TTempDir state;
    const std::map<QString, QByteArray> before = MakeAlbum(dir, 80, 2000);
    const QString cover = dir.Write("cover.png", Cover());
    const QString first = before.begin()->first;

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", state.Path());
    env.insert("HOME", state.Path());
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(JZ_CLI_PATH, {"embed", dir.Path(), "--cover", cover, "--size", "original"});
    ASSERT_TRUE(p.waitForStarted());
    // Once the first file is done, the job is under way.
    QElapsedTimer timer;
    timer.start();
    while (Sha256(TTempDir::Read(first)) == before.at(first) && timer.elapsed() < 20000) QThread::usleep(200);
    ::kill(static_cast<pid_t>(p.processId()), signo);
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "the signal ended the process instead of the job";
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());

    int done = 0;
    int notDone = 0;
    for (const auto& [path, hash] : before) {
      const QByteArray now = Sha256(TTempDir::Read(path));
      if (now == hash) {
        ++notDone;
        EXPECT_TRUE(err.contains(path + ": not done: the job was stopped by " + name)) << path.toStdString();
      } else {
        ++done;
      }
    }
    EXPECT_GE(done, 1);
    EXPECT_GE(notDone, 1) << "the job ended before the signal came; make it longer";
    EXPECT_EQ(err.count(QStringLiteral("not done")), notDone) << err.toStdString();
    EXPECT_TRUE(Leftovers(dir).isEmpty()) << Leftovers(dir).join(", ").toStdString();
  }
}

TEST(FileSizeLimit, RewriteBeyondTheLimitNamesTheLimitAndLeavesNothing) {
  TTempDir dir;
  TTempDir state;
  const std::map<QString, QByteArray> before = MakeAlbum(dir, 2, 200);
  const QString cover = dir.Write("cover.png", Cover());
  const qint64 size = QFileInfo(before.begin()->first).size();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_STATE_HOME", state.Path());
  env.insert("HOME", state.Path());
  p.setProcessEnvironment(env);
  p.setStandardInputFile(QProcess::nullDevice());
  p.setChildProcessModifier([size] {
    // Room for the old file, not for the new one with its picture.
    const rlim_t limit = rlim_t(size + 1000);
    const struct rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
  });
  p.start(JZ_CLI_PATH, {"embed", dir.Path(), "--cover", cover, "--size", "original"});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "SIGXFSZ ended the process";
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(err.count("file too large (file size limit)"), 2) << err.toStdString();
  for (const auto& [path, hash] : before) EXPECT_EQ(Sha256(TTempDir::Read(path)), hash) << path.toStdString();
  EXPECT_TRUE(Leftovers(dir).isEmpty()) << Leftovers(dir).join(", ").toStdString();
}

}  // namespace
}  // namespace jz
