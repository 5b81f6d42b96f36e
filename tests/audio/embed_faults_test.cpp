// Rewrites that are cut off: a process killed with SIGKILL at random moments
// while it rewrites the files of a folder, and a disk that fills up (a file
// size limit, and a small tmpfs where the machine allows mounting one). The
// files are always complete old or new files, a cut-off write leaves no
// temporary file that the folder listing would show, and a full disk gives a
// clear result code with the original unchanged.

#include "audio/audio_file.h"
#include "audio/cover_embedding.h"
#include "audio/folder_scan.h"
#include "support/child_process.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jz {
namespace {

using test::RunInChild;
using test::Sha256;
using test::TID3Builder;
using test::TTempDir;

QByteArray UnpaddedFile(int seed, qsizetype audioBytes) {
  return TID3Builder(3).Text("TIT2", "Title").Text("TPE1", "Artist").Text("TALB", "Album").Build() +
         test::NoisyBytes(audioBytes, static_cast<quint32>(seed)) + test::Id3v1Bytes();
}

// Replaces the file's front cover (or adds one) and writes the tag without
// padding, so that every write rewrites the whole file.
bool RewriteWith(const QString& path, const QByteArray& picture) {
  TID3v2Tag tag;
  if (tag.ReadFromFile(path) != rc::Success) return false;
  bool replaced = false;
  for (TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    frame->SetPicture("image/jpg", kFrontCoverType, picture, "Front");
    replaced = true;
    break;
  }
  if (!replaced) {
    QByteArray source = picture;
    tag.AddPicture("image/jpg", kFrontCoverType, source, "Front");
  }
  tag.SetUsePadding(false);
  return tag.WriteToFile(path) == rc::Success;
}

QSet<QString> ListedNames(const QString& folder) {
  QSet<QString> names;
  for (const auto& record : ScanAudioFiles(folder + PathDelimiter())) names.insert(record->FileNamePart());
  return names;
}

TEST(KilledRewrite, FilesStayCompleteAndLeftoversAreNeverListed) {
  TTempDir dir;
  const QByteArray pictures[2] = {test::NoisyBytes(30000, 71), test::NoisyBytes(45000, 72)};
  const QStringList names = {"a.mp3", "b.mp3", "c.mp3"};
  // The three states each file may be in: as made, and with either picture.
  std::map<QString, std::set<QByteArray>> valid;
  QElapsedTimer writeClock;
  writeClock.start();
  for (int i = 0; i < names.size(); ++i) {
    const QByteArray original = UnpaddedFile(i + 1, 400000 + 100000 * i);
    const QString scratch = dir.Write("scratch.bin", original);
    std::set<QByteArray>& states = valid[names[i]];
    states.insert(Sha256(original));
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(RewriteWith(scratch, pictures[k % 2]));
      states.insert(Sha256(TTempDir::Read(scratch)));
    }
    ASSERT_EQ(states.size(), 3u) << "the rewrites are not deterministic";
    QFile::remove(scratch);
    dir.Write(names[i], original);
  }
  // The kills land from the child's start to a few rewrites later, however
  // fast this machine (or a sanitizer build) forks and writes.
  const qint64 writeMicros = qMax<qint64>(200, writeClock.nsecsElapsed() / 1000 / 9);
  qint64 forkMicros = 0;
  {
    QElapsedTimer forkClock;
    forkClock.start();
    ASSERT_EQ(RunInChild([] { return 0; }), 0);
    forkMicros = forkClock.nsecsElapsed() / 1000;
  }
  const QSet<QString> expected(names.begin(), names.end());
  ASSERT_EQ(ListedNames(dir.Path()), expected);

  std::mt19937 random(20261220);
  QElapsedTimer clock;
  clock.start();
  std::set<QByteArray> seen;
  int rounds = 0, leftovers = 0;
  // A few hundred rounds, bounded in time (a loaded two-core machine gets fewer).
  for (; rounds < 300 && clock.elapsed() < 8000; ++rounds) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (unsigned i = 0;; ++i) RewriteWith(dir.File(names[int(i % 3)]), pictures[(i / 3) % 2]);
    }
    ::usleep(static_cast<useconds_t>(forkMicros + random() % (4 * writeMicros)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    for (const QString& name : names) {
      const QByteArray now = Sha256(TTempDir::Read(dir.File(name)));
      ASSERT_TRUE(valid[name].count(now)) << "round " << rounds << ": " << name.toStdString() << " is damaged";
      seen.insert(now);
    }
    ASSERT_EQ(ListedNames(dir.Path()), expected) << "round " << rounds;
    // Keep what the kills leave for a while, so that the listing meets many of them.
    if (rounds % 50 == 49) {
      for (const QString& entry : dir.Entries()) {
        if (names.contains(entry)) continue;
        EXPECT_FALSE(entry.endsWith(".mp3", Qt::CaseInsensitive)) << entry.toStdString();
        ++leftovers;
        QFile::remove(dir.File(entry));
      }
    }
  }
  EXPECT_GE(rounds, 20);
  // More than the three files as made: at least one child finished a write.
  EXPECT_GT(seen.size(), 3u) << "the children never finished a write";
  RecordProperty("rounds", rounds);
  RecordProperty("leftovers", leftovers);
}

// ---- a full disk ----

// The states a failed embed may leave: the code, whether the file is as it
// was, and whether anything besides the file is in its folder.
struct TDiskFullResult {
  int Code = -1;
  bool Unchanged = false;
  bool OnlyTheFile = false;
};

// Encodes a result as an exit status: code * 4 + unchanged * 2 + only-the-file.
int Encode(const TDiskFullResult& r) {
  return r.Code * 4 + (r.Unchanged ? 2 : 0) + (r.OnlyTheFile ? 1 : 0);
}
TDiskFullResult Decode(int status) {
  return {status / 4, (status & 2) != 0, (status & 1) != 0};
}

TDiskFullResult EmbedAndLook(const QString& folder, const QString& path, const QByteArray& cover) {
  const QByteArray before = TTempDir::Read(path);
  TAudioFile record;
  record.LoadFile(path);
  TDiskFullResult r;
  r.Code = EmbedCover(record, "image/jpg", cover).Code;
  r.Unchanged = TTempDir::Read(path) == before;
  r.OnlyTheFile =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ==
      QStringList{QFileInfo(path).fileName()};
  return r;
}

TEST(DiskFull, FileSizeLimitFailsTheRewriteWithAWriteErrorAndLeavesNothing) {
  test::TErrorCapture errors;
  const QByteArray original = UnpaddedFile(3, 200000);
  const QByteArray cover = test::NoisyBytes(20000, 5);
  for (const qint64 limit : {qint64(0), qint64(4096), qint64(original.size() / 2), qint64(original.size()),
                             qint64(original.size() + cover.size() / 2)}) {
    SCOPED_TRACE(limit);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", original);
    const int status = RunInChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit rl{rlim_t(limit), rlim_t(limit)};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 250;
      return Encode(EmbedAndLook(dir.Path(), path, cover));
    });
    ASSERT_LT(status, 250) << status;
    const TDiskFullResult r = Decode(status);
    EXPECT_EQ(r.Code, rc::WriteError);
    EXPECT_TRUE(r.Unchanged);
    EXPECT_TRUE(r.OnlyTheFile);
    EXPECT_EQ(TTempDir::Read(path), original);
    EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
  }
}

TEST(DiskFull, SmallTmpfsFailsTheRewriteButNotAnInPlaceWrite) {
  test::TErrorCapture errors;
  TTempDir dir;
  // The in-place write's journal finds no room beside the file: it goes into the state folder.
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QString mountPoint = dir.Path();
  // In a mount namespace of its own, so that the mount vanishes with the child.
  constexpr int kSkip = 249;
  const int status = RunInChild([&]() -> int {
    if (::unshare(CLONE_NEWNS) != 0) return kSkip;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
    if (::mount("jz-test", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=1m,mode=0700") != 0) {
      return kSkip;
    }
    // 700 KB of 1 MiB: a rewrite needs room for a second copy.
    const QString path = mountPoint + QStringLiteral("/a.mp3");
    {
      QFile f(path);
      const QByteArray bytes = UnpaddedFile(4, 700000);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 248;
    }
    const TDiskFullResult rewrite = EmbedAndLook(mountPoint, path, test::NoisyBytes(5000, 6));
    if (rewrite.Code != rc::WriteError || !rewrite.Unchanged || !rewrite.OnlyTheFile) return 1 + Encode(rewrite) % 200;

    // A padded tag on a disk that is completely full: the in-place write needs no new block.
    QFile::remove(path);
    {
      QFile f(path);
      const QByteArray bytes = TID3Builder(3).Text("TIT2", "Title").Padding(8192).Build() +
                               test::NoisyBytes(300000, 7);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 247;
    }
    {
      QFile filler(mountPoint + QStringLiteral("/filler"));
      if (!filler.open(QIODevice::WriteOnly)) return 246;
      const QByteArray block(4096, 'x');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
    }
    TAudioFile record;
    record.LoadFile(path);
    const TResultCode inPlace = EmbedCover(record, "image/jpg", test::NoisyBytes(2000, 8)).Code;
    return inPlace == rc::Success ? 0 : 210 + qMin<int>(inPlace, 30);
  });
  if (status == kSkip) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  EXPECT_EQ(status, 0) << (status > 0 && status < 201 ? "rewrite result " + std::to_string((status - 1) / 4)
                                                      : "status " + std::to_string(status));
}

}  // namespace
}  // namespace jz
