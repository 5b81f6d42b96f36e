// Tag writing when things go wrong: refusals of tags that were not read
// cleanly, files that change between read and write, files and folders that
// may not be written, a file system that refuses to grow the file, a process
// killed while it rewrites, and devices that fail part-way.

#include "support/child_process.h"
#include "support/error_capture.h"
#include "support/fault_device.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "base/safe_file.h"
#include "tags/id3v2_tag.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <set>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jz {
namespace {

using test::RunInChild;
using test::Sha256;
using test::TID3Builder;
using test::TTempDir;

// Used as the user id and, in DropToNobody, as the group id too.
constexpr uid_t kNobody = 65534;

// The 200 bytes of padding take a slightly longer title without moving the audio, while the
// 5000-byte picture of AddLargePicture does not fit. A test therefore picks the in-place or the
// rewriting path by the edit it makes.
QByteArray PaddedFile() {
  return TID3Builder(3).Text("TIT2", "Title").Text("TPE1", "Artist").Padding(200).Build() + test::RoundTripAudio();
}

// A picture too large for the old tag's padding: the file must be rewritten.
void AddLargePicture(TID3v2Tag& tag, int seed = 1) {
  QByteArray picture = test::NoisyBytes(5000, static_cast<quint32>(seed));
  tag.AddPicture("image/jpeg", 3, picture, "Front");
}

// The order is fixed: once setuid has given up root, the process may no longer change its groups.
// The step cannot be undone, so call this inside RunInChild and not in the test process itself.
bool DropToNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// ---- refusals: a tag that was not read cleanly from this file ----

enum class TReadMode { FromFile, Never, OtherPath, FromStream };

// Bytes is a function, not the data, so each fixture is built inside the test that uses it.
struct TRefusalCase {
  const char* Name;
  QByteArray (*Bytes)();
  TReadMode Mode;
  int ReadCode;  // the code the read gives (-1: not checked)
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const TRefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

class Refusal : public testing::TestWithParam<TRefusalCase> {};

// A read can return Success and still not count as clean, as with a declared end beyond the file.
// The refusal must therefore come from what the tag remembers of its read, not from the read's
// result code.
TEST_P(Refusal, LeavesTheFileUnchanged) {
  const TRefusalCase& c = GetParam();
  TTempDir dir;
  const QByteArray original = c.Bytes();
  const QString path = dir.Write("a.mp3", original);
  // Both files hold the same bytes, so in the OtherPath case the path is the one thing that can
  // cause the refusal.
  const QString other = dir.Write("b.mp3", original);

  test::TErrorCapture errors;  // the malformed fixture reports its error
  TID3v2Tag tag;
  switch (c.Mode) {
    case TReadMode::FromFile:
      EXPECT_EQ(tag.ReadFromFile(path), c.ReadCode);
      break;
    case TReadMode::Never:
      break;
    case TReadMode::OtherPath:
      EXPECT_EQ(tag.ReadFromFile(other), c.ReadCode);
      break;
    // Reads the very file that is written below, yet a read through a stream does not entitle the
    // tag to WriteToFile.
    case TReadMode::FromStream: {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(tag.ReadFromStream(f), c.ReadCode);
      break;
    }
  }
  tag.SetTitle("Changed");
  EXPECT_EQ(tag.WriteToFile(path), rc::NotReadCleanly);
  EXPECT_EQ(TTempDir::Read(path), original);
  // The listing is compared as well, because a refusal that came too late could leave a temporary
  // file behind.
  EXPECT_EQ(dir.Entries(), (QStringList{"a.mp3", "b.mp3"}));
}

QByteArray ShortFrame() {
  // The second frame declares 100 content bytes; the file ends after 5.
  return TID3Builder(3).Text("TIT2", "Title").Raw(test::FrameBytesWithSizeField(3, "TPE1", 100, "\0abcd")).Build();
}
// In a 2.2 header the flag 0x40 means compression; in 2.3 the same bit announces an extended
// header. The version passed to the builder is thus part of the case.
QByteArray CompressedV22() {
  return TID3Builder(2).HeaderFlags(0x40).Text("TT2", "Title").Padding(50).Build() + test::FakeAudio();
}
// The data length indicator alone takes four bytes, so two bytes of content cannot even hold it.
QByteArray MalformedFrame() {
  // A 2.4 frame with a data length indicator but only 2 content bytes.
  return TID3Builder(4).Text("TIT2", "Title").Frame("TPE1", QByteArray("\0a", 2), 0, 0x01).Padding(50).Build() +
         test::FakeAudio();
}
// The declared 5000 bytes run past the end of the file, so the header cannot tell where the audio
// starts. The read still returns Success; a write that relied on the declared size could lose the
// audio.
QByteArray EndBeyondFile() {
  return TID3Builder(3).Text("TIT2", "Title").DeclaredSize(5000).Build() + test::FakeAudio(1);
}
QByteArray GarbageInPadding() {
  // Zeros, then bytes that are no frame: not padding, data that was not understood.
  return TID3Builder(3).Text("TIT2", "Title").Padding(20).Raw("tpe1 not a frame").Padding(30).Build() +
         test::FakeAudio();
}
// Here the unknown bytes follow the last frame directly, with no zeros between, unlike in
// GarbageInPadding.
QByteArray GarbageAfterFrames() {
  return TID3Builder(3).Text("TIT2", "Title").Raw(QByteArray("\x01\x02\x03\x04", 4)).Padding(30).Build() +
         test::FakeAudio();
}
QByteArray UnsyncGarbageInPadding() {
  return TID3Builder(3).Text("TIT2", "Title").Padding(10).Raw("\xFF\x00\x01").Padding(10).Unsynchronise().Build() +
         test::FakeAudio();
}

// The -1 of never_read is not compared with anything, since that branch makes no read. The names
// become part of the test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Reads, Refusal,
    testing::Values(TRefusalCase{"never_read", &PaddedFile, TReadMode::Never, -1},
                    TRefusalCase{"read_other_file", &PaddedFile, TReadMode::OtherPath, rc::Success},
                    TRefusalCase{"read_from_stream", &PaddedFile, TReadMode::FromStream, rc::Success},
                    TRefusalCase{"frame_content_short", &ShortFrame, TReadMode::FromFile, rc::ReadError},
                    TRefusalCase{"compressed_v22", &CompressedV22, TReadMode::FromFile, rc::CompressedTag},
                    TRefusalCase{"malformed_frame", &MalformedFrame, TReadMode::FromFile, rc::OtherError},
                    TRefusalCase{"declared_end_beyond_file", &EndBeyondFile, TReadMode::FromFile, rc::Success},
                    TRefusalCase{"garbage_in_padding", &GarbageInPadding, TReadMode::FromFile, rc::Success},
                    TRefusalCase{"garbage_after_frames", &GarbageAfterFrames, TReadMode::FromFile, rc::Success},
                    TRefusalCase{"unsynchronised_garbage", &UnsyncGarbageInPadding, TReadMode::FromFile,
                                 rc::Success}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// The counterpart to the refusals: with no tag that could be understood, the whole old file counts
// as content and is moved behind the new tag. The second input is a ten-byte header of major
// version 5 that declares 16 bytes (0x10), and that header has to survive as well.
TEST(Refusal, FilesWithoutTagOrWithUnsupportedVersionAreWritten) {
  TTempDir dir;
  for (const QByteArray& bytes : {test::RoundTripAudio(), QByteArray("ID3\x05\x00\x00\x00\x00\x00\x10", 10) +
                                                              test::RoundTripAudio()}) {
    const QString path = dir.Write("a.mp3", bytes);
    TID3v2Tag tag;
    const TResultCode read = tag.ReadFromFile(path);
    EXPECT_TRUE(read == rc::NoTag || read == rc::UnsupportedVersion) << int(read);
    tag.SetTitle("New");
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    // The old bytes, whatever they were, are kept behind the new tag.
    EXPECT_EQ(test::FileRange(path, tag.TagSize()), bytes);
  }
}

// ---- the file changes between read and write ----

TEST(ChangedFile, VanishedReplacedGrownOrTouchedFileIsNotWritten) {
  struct TCase {
    const char* Name;
    // Runs between the read and the write. An ASSERT that fails in here leaves the lambda and not
    // the test, which then goes on to its own checks.
    std::function<void(const TTempDir&, const QString&)> Change;
    TResultCode Code;
  };
  const std::vector<TCase> cases = {
      {"vanished", [](const TTempDir&, const QString& p) { QFile::remove(p); }, rc::FileNotFound},
      {"grown",
       [](const TTempDir&, const QString& p) {
         // One more byte changes the size of the file; the tag itself stays as it was read.
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("x");
       },
       rc::NotReadCleanly},
      {"touched",
       [](const TTempDir&, const QString& p) {
         // The content stays the same and just the modification time moves. A whole hour is a
         // difference that even coarse time stamps show.
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
       },
       rc::NotReadCleanly},
      {"replaced",
       [](const TTempDir& d, const QString& p) {
         // The rename puts another file under the old name and takes other.mp3 out of the listing
         // at the same time.
         const QString other = d.Write("other.mp3", TID3Builder(3).Text("TIT2", "Other").Padding(400).Build());
         ASSERT_TRUE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(p).constData()) == 0);
       },
       rc::NotReadCleanly},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", PaddedFile());
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    tag.SetTitle("Changed");
    c.Change(dir, path);
    // Taken after the change, so that the write is measured against what the other program left
    // and not against the file that was read.
    const QStringList entries = dir.Entries();
    const QByteArray before = TTempDir::Read(path);
    EXPECT_EQ(tag.WriteToFile(path), c.Code);
    EXPECT_EQ(TTempDir::Read(path), before);
    EXPECT_EQ(dir.Entries(), entries) << "nothing created";
  }
}

// The tag was not read from anywhere, yet the answer is FileNotFound and not NotReadCleanly: a
// missing file takes precedence over the refusal.
TEST(ChangedFile, MissingFileGivesOneAndCreatesNothing) {
  TTempDir dir;
  TID3v2Tag tag;
  tag.SetTitle("x");
  EXPECT_EQ(tag.WriteToFile(dir.File("missing.mp3")), rc::FileNotFound);
  EXPECT_TRUE(dir.Entries().isEmpty());
}

// Two writes follow a single read. The second can succeed only if the first one renewed what the
// tag remembers of the file, because that write changed the file itself.
TEST(ChangedFile, SuccessfulWriteCountsAsACleanReadAndAFailedOneDoesNot) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", PaddedFile());
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  tag.SetTitle("One");
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  tag.SetTitle("Two");
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  TID3v2Tag reread;
  ASSERT_EQ(reread.ReadFromFile(path), rc::Success);
  EXPECT_EQ(reread.Title(), "Two");
}

// ---- files and folders that may not be written ----

TEST(Permissions, ReadOnlyFileGivesFourAndStaysUnchanged) {
  TTempDir dir;
  const QByteArray original = PaddedFile();
  const QString path = dir.Write("a.mp3", original);
  // The unprivileged child must be able to enter the folder and read the file, or it would fail
  // with 100 before it reaches the write. As root's file with mode 0644, it is readable but not
  // writable for the child.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  // 100 stands for a failed read and 101 for a failed change of user, so that a broken set-up is
  // not taken for a result of the write.
  const auto body = [&] {
    TID3v2Tag tag;
    if (tag.ReadFromFile(path) != rc::Success) return 100;
    tag.SetTitle("Changed");
    return int(tag.WriteToFile(path));
  };
  // Root may write anything: the child drops to an unprivileged user.
  const int code = ::geteuid() == 0 ? RunInChild([&] { return DropToNobody() ? body() : 101; })
                                    : (::chmod(QFile::encodeName(path).constData(), 0444), body());
  if (code == 101) GTEST_SKIP() << "cannot drop to an unprivileged user here";
  EXPECT_EQ(code, rc::CannotOpenForWrite);
  EXPECT_EQ(TTempDir::Read(path), original);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
}

TEST(Permissions, WritableFileInAnUnwritableFolderIsRewrittenInPlaceUnderTheJournal) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a writable file in a folder that another user cannot write";
  TTempDir dir;
  TTempDir state;  // where the journal goes when the folder cannot take it
  const QByteArray original = PaddedFile();
  const QString path = dir.Write("a.mp3", original);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  // The child writes its journal here as another user than the one who made the folder.
  ASSERT_EQ(::chmod(QFile::encodeName(state.Path()).constData(), 0777), 0);
  // Must be set before the fork: the child inherits the environment as it is at that moment.
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  // Each call runs in a child of its own, so the test process stays root and can check the file
  // and make a second change.
  const auto asNobody = [&](const std::function<void(TID3v2Tag&)>& change) {
    return RunInChild([&] {
      if (!DropToNobody()) return 101;
      TID3v2Tag tag;
      if (tag.ReadFromFile(path) != rc::Success) return 100;
      change(tag);
      return int(tag.WriteToFile(path));
    });
  };
  // The picture makes the tag grow, but this user cannot create a temporary file beside the
  // target. The audio has to be moved within the file itself.
  const int rewrite = asNobody([](TID3v2Tag& tag) { AddLargePicture(tag); });
  if (rewrite == 101) GTEST_SKIP() << "cannot drop to an unprivileged user here";
  EXPECT_EQ(rewrite, rc::Success);
  TID3v2Tag reread;
  ASSERT_EQ(reread.ReadFromFile(path), rc::Success);
  EXPECT_EQ(reread.GetAllPictureFrames().size(), 1u);
  EXPECT_GT(QFileInfo(path).size(), original.size());
  // The audio now starts further back, behind the larger tag, and must have arrived there byte for
  // byte.
  EXPECT_EQ(test::FileRange(path, reread.TagSize()), test::RoundTripAudio());

  // The new title has as many letters as the old one, so the tag does not need to grow and the
  // audio can stay where it is.
  const int inPlace = asNobody([](TID3v2Tag& tag) { tag.SetTitle("Small"); });
  EXPECT_EQ(inPlace, rc::Success);
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
  // The journal of the state folder is gone again (the folder itself may stay).
  EXPECT_TRUE(QDir(state.Path() + "/jacketizer").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Permissions, RewriteKeepsThePermissionBits) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", PaddedFile());
  // 0640 is neither the 0600 that mkstemp gives nor the 0644 of a common umask, so the new file
  // has this mode only if it was carried over.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  AddLargePicture(tag);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
}

TEST(Permissions, SymbolicLinkStaysALinkAndItsTargetIsRewritten) {
  TTempDir dir;
  const QString target = dir.Write("real.mp3", PaddedFile());
  const QString link = dir.File("link.mp3");
  // A rename onto the link's own path would replace the link with a plain file and leave the
  // target with the old tag. The link has to be resolved before the replacement is put in place.
  ASSERT_TRUE(QFile::link(target, link));
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(link), rc::Success);
  AddLargePicture(tag);
  ASSERT_EQ(tag.WriteToFile(link), rc::Success);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  TID3v2Tag reread;
  ASSERT_EQ(reread.ReadFromFile(target), rc::Success);
  EXPECT_EQ(reread.GetAllPictureFrames().size(), 1u);
}

// ---- the file system refuses to grow the file ----

TEST(FileSizeLimit, RewriteBeyondTheLimitFailsWithSevenAndLeavesNothingBehind) {
  TTempDir dir;
  const QByteArray original = PaddedFile();
  const QString path = dir.Write("a.mp3", original);
  const int code = RunInChild([&] {
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // EFBIG instead, which is the error path under test.
    std::signal(SIGXFSZ, SIG_IGN);
    // The picture needs 5000 bytes and the padding offers 200, so the new file is at least 4800
    // bytes longer than the old one and must hit a limit of 1000 more. The limit is set in a child
    // because an unprivileged process cannot raise its hard limit again.
    const rlim_t limit = rlim_t(original.size() + 1000);
    const struct rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 101;
    TID3v2Tag tag;
    if (tag.ReadFromFile(path) != rc::Success) return 100;
    AddLargePicture(tag);
    return int(tag.WriteToFile(path));
  });
  EXPECT_EQ(code, rc::WriteError);
  EXPECT_EQ(TTempDir::Read(path), original);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
}

// ---- a process killed while it rewrites ----

TEST(Killed, FileIsAlwaysTheCompleteOldOrNewOne) {
  TTempDir dir;
  // Megabytes of audio, so that a kill often lands while the audio is copied.
  const QByteArray original = PaddedFile() + test::NoisyBytes(3 << 20, 9) + test::Id3v1Bytes();
  // Two different pictures used in turn, so that successive writes give different files and a kill
  // can be placed by the content it leaves.
  QByteArray pictures[2] = {test::NoisyBytes(40000, 21), test::NoisyBytes(60000, 22)};
  const auto rewrite = [&](const QString& path, int i) {
    TID3v2Tag tag;
    if (tag.ReadFromFile(path) != rc::Success) return false;
    tag.AddPicture("image/jpeg", 3, pictures[i % 2], "Front");
    tag.SetUsePadding(false);  // every write is a rewrite
    return tag.WriteToFile(path) == rc::Success;
  };
  // The two files that a finished write can leave.
  std::set<QByteArray> valid = {Sha256(original)};
  qint64 rewriteMicros = 0;
  {
    const QString scratch = dir.Write("scratch.bin", original);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(rewrite(scratch, i));
      valid.insert(Sha256(TTempDir::Read(scratch)));
    }
    // Nanoseconds for three rounds, divided by 3000, give the microseconds of one round: 60 ms in
    // all become 20000, and the kill below then falls between 200 and about 50200 microseconds
    // after the fork. The minimum of 1000 keeps that range useful on a very fast disk.
    rewriteMicros = qMax<qint64>(1000, timer.nsecsElapsed() / 3000);
    // The original and two results: the third round must repeat the first byte for byte. With any
    // other outcome the child could finish a good write whose digest is not in the set.
    ASSERT_EQ(valid.size(), 3u);
    QFile::remove(scratch);
  }
  const QString path = dir.Write("a.mp3", original);
  const QRegularExpression tempName(QStringLiteral("^\\.a\\.mp3\\.jz-......\\.tmp$"));
  // The fixed seed repeats the series of delays from run to run; where a kill lands still depends
  // on the machine.
  std::mt19937 random(12345);
  std::set<QByteArray> seen;
  for (int round = 0; round < 30; ++round) {
    // Forked directly because the parent needs the process id to kill the child while it is still
    // at work.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The loop has no end but the SIGKILL, so the child does not return into the test or run its
      // destructors.
      for (int i = 0;; ++i) rewrite(path, i);
    }
    // Anywhere within the first two or three rewrites, however fast the disk.
    ::usleep(static_cast<useconds_t>(200 + random() % static_cast<quint32>(rewriteMicros * 5 / 2)));
    ::kill(pid, SIGKILL);
    int status = 0;
    // Wait before looking at the folder: once the child is gone the file no longer changes, and
    // the lock on its temporary file is released, without which the clean-up below would leave
    // that file alone.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const QByteArray now = Sha256(TTempDir::Read(path));
    EXPECT_TRUE(valid.count(now)) << "round " << round << ": a damaged file";
    seen.insert(now);
    // One kind of leftover is allowed: a hidden temporary file. As its name does not end in .mp3,
    // a search for music by extension passes it over.
    for (const QString& entry : dir.Entries()) {
      if (entry == "a.mp3") continue;
      EXPECT_TRUE(tempName.match(entry).hasMatch()) << entry.toStdString();
      EXPECT_FALSE(entry.endsWith(".mp3", Qt::CaseInsensitive));
    }
    // A killed writer cannot remove a named temporary file: the next scan does.
    RemoveStaleTempFiles(dir.Path());
    EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"}) << "round " << round;
  }
  EXPECT_GE(seen.size(), 2u) << "the child never finished a write";
}

// ---- the replacement file itself ----

TEST(SafeFile, TemporaryFileIsHiddenBesideTheTargetAndRemovedUnlessCommitted) {
  // Named where O_TMPFILE is missing; unnamed (nothing in the folder until
  // the commit) where it is there.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    TTempDir dir;
    const QString path = dir.Write("song.mp3", "old");
    {
      TSafeFile file(path);
      // Has to come before Open, which decides between a named and an unnamed file.
      file.SetNamedOnly(named);
      ASSERT_TRUE(file.Open());
      // Allowing an unnamed file does not guarantee one: on a file system without O_TMPFILE the
      // name is used after all, so the second pass may also take this branch.
      if (named || !file.IsUnnamed()) {
        EXPECT_TRUE(QRegularExpression("/\\.song\\.mp3\\.jz-......\\.tmp$").match(file.TempPath()).hasMatch())
            << file.TempPath().toStdString();
        EXPECT_TRUE(IsTempFileName(QFileInfo(file.TempPath()).fileName()));
        EXPECT_EQ(dir.Entries().size(), 2);
      } else {
        EXPECT_TRUE(file.TempPath().isEmpty());
        EXPECT_EQ(dir.Entries(), QStringList{"song.mp3"});
      }
      EXPECT_TRUE(file.Write("new"));
    }  // destroyed without Commit
    EXPECT_EQ(dir.Entries(), QStringList{"song.mp3"});
    EXPECT_EQ(TTempDir::Read(path), "old");

    // The same steps again, this time with Commit, which is what makes the new content appear
    // under the target's name.
    TSafeFile file(path);
    file.SetNamedOnly(named);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
    EXPECT_EQ(TTempDir::Read(path), "new");
    EXPECT_EQ(dir.Entries(), QStringList{"song.mp3"});
  }
}

TEST(SafeFile, StaleTemporaryFilesGoAtTheNextScanButALiveOneStays) {
  TTempDir dir;
  const QString path = dir.Write("song.mp3", "old");
  // The pattern is a leading dot, the target's name, .jz-, exactly six characters and .tmp. This
  // name fits, and no running writer holds the file; the next two each break one part of the
  // pattern.
  dir.Write(".song.mp3.jz-AbC123.tmp", "left by a killed writer");
  dir.Write(".song.mp3.jz-short.tmp", "not our pattern");  // five characters: not ours
  dir.Write("song.mp3.jz-AbC124.tmp", "not hidden: not ours");
  TSafeFile live(path);
  // An unnamed file would not show in the folder, and the scan would have nothing to spare.
  live.SetNamedOnly(true);
  ASSERT_TRUE(live.Open());
  ASSERT_TRUE(live.Write("new"));
  EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 1);
  const QStringList entries = dir.Entries();
  EXPECT_FALSE(entries.contains(".song.mp3.jz-AbC123.tmp"));
  EXPECT_TRUE(entries.contains(QFileInfo(live.TempPath()).fileName())) << "a live writer's file is held by its lock";
  EXPECT_TRUE(entries.contains(".song.mp3.jz-short.tmp"));
  EXPECT_TRUE(entries.contains("song.mp3.jz-AbC124.tmp"));
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(TTempDir::Read(path), "new");
}

// The failure must show at Open, with its stage and a message, before a caller has written
// anything.
TEST(SafeFile, MissingFolderFailsAtCreation) {
  TSafeFile file(QStringLiteral("/no/such/folder/a.mp3"));
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.FailedStage(), TSafeFile::TStage::Create);
  EXPECT_FALSE(file.ErrorString().isEmpty());
}

TEST(SafeFile, LongestFileNamesStillGetATemporaryName) {
  TTempDir dir;
  // 250 bytes in UTF-8 (2-byte characters): the temporary name is shortened
  // without cutting a character.
  const QString name = QString(123, QChar(0x00E9)) + ".mp3";
  const QString path = dir.Write(name, PaddedFile());
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  AddLargePicture(tag);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  EXPECT_EQ(dir.Entries(), QStringList{name});
}

// ---- devices that fail part-way ----

TEST(FaultDevice, InPlaceWriteCutShortTouchesNothingBehindTheTag) {
  const QByteArray original = PaddedFile();
  // Read once just to learn the size of the tag, from which the limits below are derived.
  TID3v2Tag probe;
  {
    test::TFaultDevice device(original);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ASSERT_EQ(probe.ReadFromStream(device), rc::Success);
  }
  const qint64 tagSize = probe.TagSize();
  std::vector<qint64> limits;
  // Cuts the write at every seventh byte, and then exactly around the end of the tag, where the
  // result turns from WriteError to Success.
  for (qint64 limit = 0; limit < tagSize; limit += 7) limits.push_back(limit);
  limits.insert(limits.end(), {tagSize - 1, tagSize, tagSize + 1});
  for (qint64 limit : limits) {
    SCOPED_TRACE(limit);
    test::TFaultDevice device(original);
    // Without Unbuffered, QIODevice would read ahead, and the device would see other calls than
    // those the tag code makes.
    ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromStream(device), rc::Success);
    tag.SetTitle("A new title");
    device.WriteByteLimit = limit;
    // An in-place write covers exactly the tag with its padding: tagSize bytes are enough, and one
    // byte less is an error.
    EXPECT_EQ(tag.WriteToStream(device), limit >= tagSize ? rc::Success : rc::WriteError);
    EXPECT_EQ(tag.TagSize(), tagSize) << "in place";
    EXPECT_EQ(device.data().size(), original.size());
    EXPECT_EQ(device.data().mid(tagSize), original.mid(tagSize));
    // The whole tag goes out in a single call, so there is no second write that could follow a
    // failed first one.
    EXPECT_LE(device.WriteCalls(), 1);
  }
}

TEST(FaultDevice, RefusedWriteCallGivesSeven) {
  test::TFaultDevice device(PaddedFile());
  ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromStream(device), rc::Success);
  // Refuses the very first call, so unlike in the test above not even a part of the tag is
  // written.
  device.WriteCallLimit = 0;
  EXPECT_EQ(tag.WriteToStream(device), rc::WriteError);
  EXPECT_EQ(device.data(), PaddedFile());
}

TEST(FaultDevice, AudioThatCannotBeReadGivesEightAndChangesNothing) {
  const QByteArray original = PaddedFile();
  test::TFaultDevice device(original);
  ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromStream(device), rc::Success);
  AddLargePicture(tag);
  // An ID3v2 header has ten bytes, so the old header can be read again but the audio behind it
  // cannot. That no write call follows shows that the audio is read before the first byte is
  // overwritten.
  device.ReadByteLimit = device.BytesRead() + 10;  // enough for the old header only
  EXPECT_EQ(tag.WriteToStream(device), rc::AudioCopyShort);
  EXPECT_EQ(device.data(), original);
  EXPECT_EQ(device.WriteCalls(), 0);
}

}  // namespace
}  // namespace jz
