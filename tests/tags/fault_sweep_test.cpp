// Sweeps of a tag write over every point where the file system can fail it.
//
// This program gets its own definitions of the file system calls that a
// write uses (open, mkostemps, read, write, pwrite, ftruncate, fsync,
// fdatasync, fchmod, close, rename, linkat, unlink). They pass every call on
// to the C library's until a test arms them; armed, they fail the Nth call,
// or every call from the Nth on (the process stops there, as at a crash or
// power cut after that call: nothing it does later reaches the disk), or stop
// writes after N bytes as a full disk does, or run an action at the Nth call.
// Rewrites, in-place writes and in-place rewrites (a hard-linked file) are
// swept: after each, recovery runs as the next start would, and then the
// file is byte for byte the old or the new one, the result code says which
// when the process went on, and no temporary or journal file is left.

#include "support/child_process.h"
#include "support/fault_device.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/error_capture.h"
#include "base/file_names.h"
#include "base/safe_file.h"
#include "base/write_journal.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <functional>
#include <set>
#include <string>

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// ---- the armed file system calls ----

namespace {

struct TFaultPlan {
  long FailCall = -1;             // 1-based number of the call (counted from arming) that fails with EIO
  long StopFrom = -1;             // this call and every later one fail with EIO
  long long WriteByteLimit = -1;  // writes stop after this many bytes in all (ENOSPC)
  long ActionCall = -1;           // before this call, Action runs (unarmed)
  void (*Action)() = nullptr;
};

struct TFaultReport {
  long Calls = 0;               // calls counted while armed
  long long BytesWritten = 0;   // bytes that write and pwrite wrote
  std::string FailedCall;       // the call that failed on purpose, if one did
  std::string CallsSeen;        // the names of all counted calls, in order
  bool WriteRefused = false;    // the byte limit cut a write short or refused one
};

struct TFaultState {
  bool Armed = false;
  TFaultPlan Plan;
  TFaultReport Report;
  long long BytesWritten = 0;
};

TFaultState g_faults;

void Arm(const TFaultPlan& plan) {
  g_faults = TFaultState{};
  g_faults.Plan = plan;
  g_faults.Armed = true;
}

TFaultReport Disarm() {
  g_faults.Armed = false;
  return g_faults.Report;
}

template <typename F>
F Next(const char* name) {
  // The definition behind ours: the C library's, or a sanitizer's wrapper of it.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Counts the call and says whether it is the one to fail.
bool FailsNow(const char* name) {
  if (!g_faults.Armed) return false;
  TFaultReport& r = g_faults.Report;
  ++r.Calls;
  if (!r.CallsSeen.empty()) r.CallsSeen += ' ';
  r.CallsSeen += name;
  if (r.Calls == g_faults.Plan.ActionCall && g_faults.Plan.Action) {
    g_faults.Armed = false;
    g_faults.Plan.Action();
    g_faults.Armed = true;
  }
  if (g_faults.Plan.StopFrom > 0 && r.Calls >= g_faults.Plan.StopFrom) {
    if (r.FailedCall.empty()) r.FailedCall = name;
    return true;
  }
  if (r.Calls != g_faults.Plan.FailCall) return false;
  r.FailedCall = name;
  return true;
}

// The mode argument is only passed when the flags ask for one (as the C
// library decides it).
mode_t ModeArgument(int flags, va_list args) {
  const bool needsMode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return needsMode ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (FailsNow("open")) {
    errno = EIO;
    return -1;
  }
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (FailsNow("open64")) {
    errno = EIO;
    return -1;
  }
  return real(path, flags, mode);
}

int mkostemps(char* pattern, int suffixLength, int flags) {
  static const auto real = Next<int (*)(char*, int, int)>("mkostemps");
  if (FailsNow("mkostemps")) {
    errno = EIO;
    return -1;
  }
  return real(pattern, suffixLength, flags);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (FailsNow("read")) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (FailsNow("write")) {
    errno = EIO;
    return -1;
  }
  if (g_faults.Armed && g_faults.Plan.WriteByteLimit >= 0) {
    const long long room = g_faults.Plan.WriteByteLimit - g_faults.BytesWritten;
    if (room <= 0 && count > 0) {
      g_faults.Report.WriteRefused = true;
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<long long>(count) > room) {
      g_faults.Report.WriteRefused = true;
      count = static_cast<size_t>(room);
    }
  }
  const ssize_t n = real(fd, buffer, count);
  if (g_faults.Armed && n > 0) {
    g_faults.BytesWritten += n;
    g_faults.Report.BytesWritten += n;
  }
  return n;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (FailsNow("pwrite")) {
    errno = EIO;
    return -1;
  }
  if (g_faults.Armed && g_faults.Plan.WriteByteLimit >= 0) {
    const long long room = g_faults.Plan.WriteByteLimit - g_faults.BytesWritten;
    if (room <= 0 && count > 0) {
      g_faults.Report.WriteRefused = true;
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<long long>(count) > room) {
      g_faults.Report.WriteRefused = true;
      count = static_cast<size_t>(room);
    }
  }
  const ssize_t n = real(fd, buffer, count, offset);
  if (g_faults.Armed && n > 0) {
    g_faults.BytesWritten += n;
    g_faults.Report.BytesWritten += n;
  }
  return n;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}

int ftruncate(int fd, off_t length) {
  static const auto real = Next<int (*)(int, off_t)>("ftruncate");
  if (FailsNow("ftruncate")) {
    errno = EIO;
    return -1;
  }
  return real(fd, length);
}

int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (FailsNow("linkat")) {
    errno = EIO;
    return -1;
  }
  return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  static const auto real = Next<int (*)(const char*)>("unlink");
  if (FailsNow("unlink")) {
    errno = EIO;
    return -1;
  }
  return real(path);
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  if (FailsNow("fsync")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  if (FailsNow("fdatasync")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int fchmod(int fd, mode_t mode) {
  static const auto real = Next<int (*)(int, mode_t)>("fchmod");
  if (FailsNow("fchmod")) {
    errno = EIO;
    return -1;
  }
  return real(fd, mode);
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  // A failing close still releases the descriptor, as the kernel does.
  const bool fail = FailsNow("close");
  const int result = real(fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  if (FailsNow("rename")) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

}  // extern "C"

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

// ---- the files and changes swept ----

struct TSweepCase {
  const char* Name;
  QByteArray (*File)();
  void (*Change)(TID3v2Tag&);
  bool InPlace;   // the file keeps its size (the change fits into the old tag)
  bool HardLink;  // a second name for the file: a rewrite goes in place under the journal
};

QByteArray AudioAndV1() {
  return test::RoundTripAudio();
}

QByteArray V23Padded() {
  return TID3Builder(3).Text("TIT2", "Title").Text("TPE1", "Artist").Padding(600).Build() + test::RoundTripAudio();
}

QByteArray V24NoPaddingNoV1() {
  return TID3Builder(4).Text("TIT2", "Title").Text("TALB", "Album").Build() + test::NoisyBytes(30000, 5);
}

QByteArray V23Unsynchronised() {
  return TID3Builder(3).Text("TIT2", "Title").Padding(40).Unsynchronise().Build() + test::RoundTripAudio();
}

void AddPicture(TID3v2Tag& tag) {
  QByteArray picture = test::NoisyBytes(5000, 3);
  tag.AddPicture("image/jpeg", 3, picture, "Front");
  tag.SetTitle("A new title");
}

void NewTitle(TID3v2Tag& tag) {
  tag.SetTitle("A new title");
}

const TSweepCase kCases[] = {
    {"v23_padded_rewritten", &V23Padded, &AddPicture, false, false},
    {"v24_no_padding_rewritten", &V24NoPaddingNoV1, &AddPicture, false, false},
    {"unsynchronised_rewritten", &V23Unsynchronised, &AddPicture, false, false},
    {"no_tag_rewritten", &AudioAndV1, &NewTitle, false, false},
    {"v23_padded_in_place", &V23Padded, &NewTitle, true, false},
    {"hard_linked_rewritten_in_place", &V23Padded, &AddPicture, false, true},
    {"hard_linked_in_place", &V23Padded, &NewTitle, true, true},
};

struct TOutcome {
  TResultCode Code = rc::Success;
  QByteArray Bytes;        // after recovery
  QByteArray OtherName;    // the hard link's content after recovery
  QStringList Entries;     // of the folder after recovery
  QStringList StateEntries;  // of the state folder's journal folder after recovery
  TFaultReport Report;
  TCoreError Problem;      // WriteProblem() after the write
  qint32 OldTagSize = 0;
  ino_t InodeBefore = 0, InodeAfter = 0;
};

QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Writes the case's file, reads and changes its tag, and writes it back
// with the plan armed around the write alone; then recovers as the next
// start would (the scan's removal of stale temporary files included).
TOutcome RunCase(const TSweepCase& c, const TFaultPlan& plan) {
  test::TFixedClusterSize cluster(2048);
  test::TErrorCapture errors;
  TTempDir dir;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QString path = dir.Write("a.mp3", c.File());
  if (c.HardLink) {
    EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.File("b.mp3")).constData()), 0);
  }
  TOutcome out;
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  out.InodeBefore = st.st_ino;
  TID3v2Tag tag;
  const TResultCode read = tag.ReadFromFile(path);
  EXPECT_TRUE(read == rc::Success || read == rc::NoTag) << int(read);
  out.OldTagSize = tag.Exists() ? tag.TagSize() : 0;
  c.Change(tag);
  Arm(plan);
  out.Code = tag.WriteToFile(path);
  out.Report = Disarm();
  out.Problem = tag.WriteProblem();
  RecoverInterruptedWrites(dir.Path());
  RemoveStaleTempFiles(dir.Path());
  out.Bytes = TTempDir::Read(path);
  if (c.HardLink) out.OtherName = TTempDir::Read(dir.File("b.mp3"));
  ::stat(QFile::encodeName(path).constData(), &st);
  out.InodeAfter = st.st_ino;
  out.Entries = dir.Entries();
  out.StateEntries = Listing(state.Path() + "/jacketizer");
  return out;
}

class FaultSweep : public testing::TestWithParam<TSweepCase> {
 protected:
  void SetUp() override {
    const TSweepCase& c = GetParam();
    old_ = c.File();
    // Twice: the first run also does any lazy set-up of the libraries, so
    // that the second one counts only what every write does.
    RunCase(c, {});
    const TOutcome clean = RunCase(c, {});
    ASSERT_EQ(clean.Code, rc::Success);
    ASSERT_NE(clean.Bytes, old_);
    new_ = clean.Bytes;
    calls_ = clean.Report.Calls;
    seen_ = clean.Report.CallsSeen;
    ASSERT_GT(calls_, 0) << "no file system call was seen";
    written_ = clean.Report.BytesWritten;
    ASSERT_EQ(clean.Bytes.size() == old_.size(), c.InPlace);
    // Kept or carried over: a hard-linked file stays the same file.
    if (c.HardLink || c.InPlace) {
      ASSERT_EQ(clean.InodeAfter, clean.InodeBefore);
    }
  }

  void ExpectOldOrNew(const TOutcome& out, const std::string& what, bool processWentOn) const {
    const bool isOld = out.Bytes == old_;
    const bool isNew = out.Bytes == new_;
    EXPECT_TRUE(isOld || isNew) << what << ": the file is neither the old nor the new one";
    // A write whose roll-back failed too is left to recovery, which may
    // find it complete or finish it: then new although the code is 7.
    const bool leftToRecovery = out.Code == rc::WriteError && out.Problem.Kind == TErrorKind::TagWriteLeftToRecovery;
    if (processWentOn && !leftToRecovery) {
      EXPECT_EQ(out.Code == rc::Success, isNew) << what << ": code " << int(out.Code);
    }
    const QStringList names = GetParam().HardLink ? QStringList{"a.mp3", "b.mp3"} : QStringList{"a.mp3"};
    EXPECT_EQ(out.Entries, names) << what << ": a temporary or journal file was left";
    EXPECT_TRUE(out.StateEntries.isEmpty()) << what << ": a journal was left in the state folder";
    if (GetParam().HardLink) {
      EXPECT_EQ(out.OtherName, out.Bytes) << what << ": the two names of the file differ";
      EXPECT_EQ(out.InodeAfter, out.InodeBefore) << what;
    }
  }

  QByteArray old_, new_;
  long calls_ = 0;
  std::string seen_;
  qint64 written_ = 0;
};

TEST_P(FaultSweep, EveryFailingCall) {
  for (long n = 1; n <= calls_; ++n) {
    const TOutcome out = RunCase(GetParam(), {.FailCall = n});
    const std::string what = "call " + std::to_string(n) + " (" + out.Report.FailedCall + ") of: " +
                             out.Report.CallsSeen;
    ASSERT_FALSE(out.Report.FailedCall.empty()) << what;
    ExpectOldOrNew(out, what, true);
  }
}

// A crash or power cut after every call of the write: nothing from the Nth
// call on reaches the disk, then the next start recovers.
TEST_P(FaultSweep, StopAfterEveryCallThenRecover) {
  std::set<bool> outcomes;
  for (long n = 1; n <= calls_ + 1; ++n) {
    const TOutcome out = RunCase(GetParam(), {.StopFrom = n});
    const std::string what = "stopped before call " + std::to_string(n) + " of: " + seen_;
    ExpectOldOrNew(out, what, false);
    outcomes.insert(out.Bytes == new_);
  }
  EXPECT_EQ(outcomes.size(), 2u) << "the sweep should meet both the old and the new file";
}

TEST_P(FaultSweep, DiskFullAfterEveryNumberOfBytes) {
  std::vector<qint64> limits = {0, 1, 9, 10, 11, written_ - 1, written_, written_ + 1};
  for (qint64 n = 64; n < written_; n += 1021) limits.push_back(n);
  for (const qint64 n : limits) {
    if (n < 0) continue;
    const TOutcome out = RunCase(GetParam(), {.WriteByteLimit = n});
    const std::string what = "limit " + std::to_string(n) + " of " + std::to_string(written_);
    EXPECT_EQ(out.Code, n < written_ ? rc::WriteError : rc::Success) << what;
    EXPECT_EQ(out.Report.WriteRefused, n < written_) << what;
    ExpectOldOrNew(out, what, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultSweep, testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// ---- another process changes the file during the write ----

// The name of the nth call (1-based) of a space-separated list.
std::string CallName(const std::string& calls, long n) {
  std::size_t start = 0;
  for (long i = 1; i < n; ++i) {
    start = calls.find(' ', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return calls.substr(start, calls.find(' ', start) - start);
}

QString g_appendTarget;

// Another process appends a record to the file, as a logger or a download
// that reopens the file for every record does.
void AppendFromAnotherProcess() {
  test::RunInChild([] {
    const int fd = ::open(QFile::encodeName(g_appendTarget).constData(), O_WRONLY | O_APPEND);
    if (fd < 0) return 1;
    const bool ok = ::write(fd, "APPENDED", 8) == 8;
    ::close(fd);
    return ok ? 0 : 1;
  });
}

TEST(ChangedDuringTheWrite, AppendAtAnyPointIsNeverLost) {
  // At every call of a rewrite (through a temporary file, and in place for a
  // hard-linked file) and of an in-place write, another process appends 8
  // bytes. The write either finished before the append could be lost (the
  // append then lands behind the new file) or refuses with 14 and leaves
  // the file as the old one plus the record.
  for (const TSweepCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const QByteArray old = c.File();
    const TOutcome clean = RunCase(c, {});
    ASSERT_EQ(clean.Code, rc::Success);
    const QByteArray fresh = clean.Bytes;
    int refused = 0;
    for (long n = 1; n <= clean.Report.Calls + 1; ++n) {
      // The one moment that stays open: a rewrite in place (hard links) puts
      // its first byte right after its last check, and an append in between
      // lands under the new content. Nothing else happens in that moment.
      if (c.HardLink && !c.InPlace && clean.Report.CallsSeen.size() > 0 &&
          CallName(clean.Report.CallsSeen, n) == "pwrite") {
        continue;
      }
      test::TFixedClusterSize cluster(2048);
      test::TErrorCapture errors;
      TTempDir dir;
      TTempDir state;
      test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
      const QString path = dir.Write("a.mp3", old);
      if (c.HardLink) {
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.File("b.mp3")).constData()), 0);
      }
      g_appendTarget = path;
      TID3v2Tag tag;
      tag.ReadFromFile(path);
      c.Change(tag);
      Arm({.ActionCall = n, .Action = &AppendFromAnotherProcess});
      const TResultCode code = tag.WriteToFile(path);
      const TFaultReport report = Disarm();
      const QByteArray now = TTempDir::Read(path);
      const std::string what = "append before call " + std::to_string(n) + " of: " + report.CallsSeen;
      if (n > report.Calls) {
        // The write ended before: the append comes after it, behind the new file.
        AppendFromAnotherProcess();
        EXPECT_EQ(code, rc::Success) << what;
        EXPECT_EQ(TTempDir::Read(path), fresh + "APPENDED") << what;
      } else if (code == rc::Success) {
        EXPECT_EQ(now, fresh + "APPENDED") << what << ": the append was lost";
      } else {
        ++refused;
        EXPECT_EQ(code, rc::NotReadCleanly) << what;
        EXPECT_EQ(tag.WriteProblem().Kind, TErrorKind::TagFileChanged) << what;
        EXPECT_EQ(now, old + "APPENDED") << what;
      }
      EXPECT_EQ(dir.Entries(), c.HardLink ? QStringList({"a.mp3", "b.mp3"}) : QStringList{"a.mp3"}) << what;
    }
    EXPECT_GT(refused, 0) << "an append during the write should be refused at least once";
  }
}

// ---- group commit ----

TEST(GroupCommit, ManyInPlaceWritesOfAJobCostOneJournalSync) {
  // 40 in-place writes in one job: one journal, synced once with its folder,
  // then each file synced once; not a journal per file.
  test::TFixedClusterSize cluster(2048);
  test::TErrorCapture errors;
  TTempDir dir;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  constexpr int kFiles = 40;
  std::vector<QString> paths;
  for (int i = 0; i < kFiles; ++i) paths.push_back(dir.Write(QStringLiteral("%1.mp3").arg(i), V23Padded()));
  Arm({});
  {
    TWriteBatch job(true);
    for (const QString& path : paths) {
      TID3v2Tag tag;
      ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
      tag.SetTitle("New");
      ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    }
    job.Flush();
    for (int t = 0; t < job.TicketCount(); ++t) EXPECT_EQ(job.Result(t).Outcome, TPendingOutcome::Written);
  }
  const TFaultReport report = Disarm();
  const auto count = [&](const std::string& name) {
    long n = 0;
    for (long i = 1; !CallName(report.CallsSeen, i).empty(); ++i) n += CallName(report.CallsSeen, i) == name;
    return n;
  };
  EXPECT_EQ(count("fdatasync"), kFiles + 1) << "each file, and the journal once";
  EXPECT_EQ(count("fsync"), 1) << "the journal's folder, once";
  EXPECT_EQ(count("mkostemps"), 1) << "one journal";
  for (const QString& path : paths) {
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    EXPECT_EQ(tag.Title(), "New");
  }
  EXPECT_EQ(dir.Entries().size(), kFiles) << "the journal is gone";
}

TEST(GroupCommit, ASecondWriteOfAFileWaitingInTheBatchSeesTheFirst) {
  // The same file twice in one job (a name and a link to it): the second read
  // commits the waiting write first, so it reads the new tag.
  test::TErrorCapture errors;
  TTempDir dir;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QString path = dir.Write("a.mp3", V23Padded());
  const QString link = dir.File("link.mp3");
  ASSERT_TRUE(QFile::link(path, link));
  TWriteBatch job(true);
  TID3v2Tag first;
  ASSERT_EQ(first.ReadFromFile(path), rc::Success);
  first.SetTitle("New");
  ASSERT_EQ(first.WriteToFile(path), rc::Success);
  TID3v2Tag second;
  ASSERT_EQ(second.ReadFromFile(link), rc::Success);
  EXPECT_EQ(second.Title(), "New");
  second.SetTitle("New");
  EXPECT_EQ(second.WriteToFile(link), rc::NothingToDo);
  job.Flush();
  EXPECT_EQ(job.Result(0).Outcome, TPendingOutcome::Written);
}

// ---- recovery from what a stopped job left ----

// The position (1-based) of the first call of that name in a call list.
long FirstCall(const std::string& calls, const std::string& name) {
  for (long n = 1;; ++n) {
    const std::string at = CallName(calls, n);
    if (at.empty()) return -1;
    if (at == name) return n;
  }
}

QString JournalIn(const QString& folder) {
  for (const QString& name : Listing(folder)) {
    if (IsJournalFileName(name)) return folder + "/" + name;
  }
  return {};
}

void WriteAtStart(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.constData(), bytes.size(), 0), bytes.size());
  ::close(fd);
}

TEST(Recovery, EveryStateAJobCanLeaveIsFinishedUndoneOrLeftAlone) {
  // A job stopped right after its journal reached the disk, before the
  // file's first byte; then the file is put into each state that a crash, a
  // torn write or another program can leave, and the next start recovers.
  enum class TExpect { Old, New, Untouched };
  struct TCase {
    const char* Name;
    int SweepCase;  // index into kCases
    std::function<void(const QString& path, const QString& journal, const QByteArray& fresh)> Leave;
    TExpect File;
    int Recovered, LeftAlone;
    bool JournalStays;
  };
  const auto none = [](const QString&, const QString&, const QByteArray&) {};
  // Cut inside the first frame: neither the old nor the new bytes.
  const auto tornHalf = [](const QString& path, const QString&, const QByteArray& fresh) {
    WriteAtStart(path, fresh.left(24));
  };
  const auto complete = [](const QString& path, const QString&, const QByteArray& fresh) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(fresh), fresh.size());
    f.resize(fresh.size());
  };
  const auto replaced = [](const QString& path, const QString&, const QByteArray&) {
    const QString other = path + ".other";
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
  };
  const auto grownAndTorn = [](const QString& path, const QString&, const QByteArray& fresh) {
    WriteAtStart(path, fresh.left(24));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
  };
  const auto journalTorn = [](const QString& path, const QString& journal, const QByteArray& fresh) {
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadWrite));
    ASSERT_TRUE(j.resize(j.size() - 1));
    Q_UNUSED(path);
    Q_UNUSED(fresh);
  };
  const std::vector<TCase> cases = {
      {"undo_untouched", 4, none, TExpect::Old, 0, 0, false},
      {"undo_complete", 4, complete, TExpect::New, 0, 0, false},
      {"undo_torn", 4, tornHalf, TExpect::Old, 1, 0, false},
      {"undo_replaced_by_another_file", 4, replaced, TExpect::Untouched, 0, 1, false},
      {"undo_grown_by_another_program", 4, grownAndTorn, TExpect::Untouched, 0, 1, false},
      {"torn_journal_means_nothing_was_written", 4, journalTorn, TExpect::Old, 0, 0, false},
      {"redo_untouched", 5, none, TExpect::New, 1, 0, false},
      {"redo_torn", 5, tornHalf, TExpect::New, 1, 0, false},
      {"redo_complete", 5, complete, TExpect::New, 0, 0, false},
      {"redo_replaced_by_another_file", 5, replaced, TExpect::Untouched, 0, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSweepCase& sweep = kCases[c.SweepCase];
    const TOutcome clean = RunCase(sweep, {});
    ASSERT_EQ(clean.Code, rc::Success);
    const long firstFileWrite = FirstCall(clean.Report.CallsSeen, "pwrite");
    ASSERT_GT(firstFileWrite, 0) << clean.Report.CallsSeen;

    test::TFixedClusterSize cluster(2048);
    test::TErrorCapture errors;
    TTempDir dir;
    TTempDir state;
    test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
    const QByteArray old = sweep.File();
    const QString path = dir.Write("a.mp3", old);
    if (sweep.HardLink) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.File("b.mp3")).constData()), 0);
    }
    TID3v2Tag tag;
    tag.ReadFromFile(path);
    sweep.Change(tag);
    Arm({.StopFrom = firstFileWrite});
    tag.WriteToFile(path);
    Disarm();
    const QString journal = JournalIn(dir.Path());
    ASSERT_FALSE(journal.isEmpty()) << "the stopped job left no journal";
    ASSERT_EQ(TTempDir::Read(path), old) << "no byte of the file was written yet";
    c.Leave(path, journal, clean.Bytes);
    const QByteArray left = TTempDir::Read(path);

    const TRecoveryReport report = RecoverInterruptedWrites(dir.Path());
    const QByteArray now = TTempDir::Read(path);
    switch (c.File) {
      case TExpect::Old: EXPECT_EQ(now, old); break;
      case TExpect::New: EXPECT_EQ(now, clean.Bytes); break;
      case TExpect::Untouched: EXPECT_EQ(now, left); break;
    }
    EXPECT_EQ(report.Recovered.size(), c.Recovered) << report.Recovered.join(", ").toStdString();
    EXPECT_EQ(report.LeftAlone.size(), c.LeftAlone) << report.LeftAlone.join(", ").toStdString();
    if (c.Recovered > 0) {
      EXPECT_EQ(report.Recovered.first(), path);
    }
    if (c.LeftAlone > 0) {
      EXPECT_TRUE(report.LeftAlone.first().startsWith(path));
    }
    EXPECT_TRUE(report.Problems.isEmpty()) << report.Problems.join(", ").toStdString();
    EXPECT_EQ(JournalIn(dir.Path()).isEmpty(), !c.JournalStays);
    if (sweep.HardLink && c.File != TExpect::Untouched) {
      EXPECT_EQ(TTempDir::Read(dir.File("b.mp3")), now) << "both names show the same file";
    }
  }
}

TEST(Recovery, AFileWhoseNameIsNotUtf8IsFoundByItsBytes) {
  const TSweepCase& sweep = kCases[4];
  const TOutcome clean = RunCase(sweep, {});
  const long firstFileWrite = FirstCall(clean.Report.CallsSeen, "pwrite");
  test::TFixedClusterSize cluster(2048);
  test::TErrorCapture errors;
  TTempDir dir;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QByteArray rawName = QFile::encodeName(dir.Path()) + "/caf\xe9.mp3";
  const QString path = DecodeFileName(rawName);
  const QByteArray old = sweep.File();
  {
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, old.constData(), size_t(old.size())), old.size());
    ::close(fd);
  }
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  sweep.Change(tag);
  Arm({.StopFrom = firstFileWrite});
  tag.WriteToFile(path);
  Disarm();
  ASSERT_FALSE(JournalIn(dir.Path()).isEmpty());
  // Torn inside the first frame.
  {
    const int fd = ::open(rawName.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, clean.Bytes.constData(), 24, 0), 24);
    ::close(fd);
  }
  const TRecoveryReport report = RecoverInterruptedWrites(dir.Path());
  EXPECT_EQ(report.Recovered, QStringList{path});
  QByteArray now;
  {
    const int fd = ::open(rawName.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    now.resize(old.size() + 1);
    now.resize(::read(fd, now.data(), size_t(now.size())));
    ::close(fd);
  }
  EXPECT_EQ(now, old);
  EXPECT_TRUE(JournalIn(dir.Path()).isEmpty());
  ::unlink(rawName.constData());  // Qt's removal of the folder cannot name it
}

TEST(Recovery, AJournalThatALiveJobHoldsIsLeftAlone) {
  const TSweepCase& sweep = kCases[4];
  const TOutcome clean = RunCase(sweep, {});
  const long firstFileWrite = FirstCall(clean.Report.CallsSeen, "pwrite");
  test::TFixedClusterSize cluster(2048);
  test::TErrorCapture errors;
  TTempDir dir;
  TTempDir state;
  test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QByteArray old = sweep.File();
  const QString path = dir.Write("a.mp3", old);
  TID3v2Tag tag;
  tag.ReadFromFile(path);
  sweep.Change(tag);
  Arm({.StopFrom = firstFileWrite});
  tag.WriteToFile(path);
  Disarm();
  const QString journal = JournalIn(dir.Path());
  ASSERT_FALSE(journal.isEmpty());
  WriteAtStart(path, clean.Bytes.left(24));  // the live job is writing
  const QByteArray writing = TTempDir::Read(path);
  // Another process holds the journal's lock, as its live job does.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(QFile::encodeName(journal).constData(), O_RDONLY);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    char c = locked ? 'y' : 'n';
    (void)!::write(fromChild[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(fromChild[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  const TRecoveryReport report = RecoverInterruptedWrites(dir.Path());
  EXPECT_TRUE(report.Recovered.isEmpty());
  EXPECT_EQ(TTempDir::Read(path), writing) << "a live job's file is not touched";
  EXPECT_FALSE(JournalIn(dir.Path()).isEmpty());
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The job is gone: now its journal is used.
  const TRecoveryReport after = RecoverInterruptedWrites(dir.Path());
  EXPECT_EQ(after.Recovered, QStringList{path});
  EXPECT_EQ(TTempDir::Read(path), old);
  EXPECT_TRUE(JournalIn(dir.Path()).isEmpty());
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

// A memory device rewritten in memory: a device that refuses writes part-way
// reports the failure; what it holds then is the device's business, but a
// read that fails leaves it untouched.
TEST(FaultSweepMemory, RewriteThroughAFailingDeviceReportsEveryFailure) {
  const QByteArray original = V23Padded();
  QByteArray expected;
  {
    test::TFaultDevice device(original);
    ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromStream(device), rc::Success);
    AddPicture(tag);
    tag.SetUsePadding(false);
    ASSERT_EQ(tag.WriteToStream(device), rc::Success);
    expected = device.data();
  }
  for (qint64 limit = 0; limit < expected.size(); limit += 997) {
    SCOPED_TRACE(limit);
    test::TFaultDevice device(original);
    ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromStream(device), rc::Success);
    AddPicture(tag);
    tag.SetUsePadding(false);
    device.WriteByteLimit = limit;
    const TResultCode code = tag.WriteToStream(device);
    EXPECT_EQ(code, rc::WriteError);
    EXPECT_TRUE(device.Failed());
  }
}

}  // namespace
}  // namespace jz
