// Sweeps of a tag write over every point where the file system can fail it.
//
// This program gets its own definitions of the file system calls that a
// write uses (open, mkostemps, read, write, fsync, fchmod, close, rename).
// They pass every call on to the C library's until a test arms them; armed,
// they fail the Nth call, or stop writes after N bytes as a full disk does.
// A whole rewrite is swept over both: afterwards the file is byte for byte
// the old or the new one, the result code says which, and no temporary file
// is left. An in-place write is swept too: it may leave its own tag region
// half written, but never touches a byte behind it and reports the failure.

#include "support/fault_device.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "support/error_capture.h"
#include "tags/id3v2_tag.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// ---- the armed file system calls ----

namespace {

struct TFaultPlan {
  long FailCall = -1;             // 1-based number of the call (counted from arming) that fails with EIO
  long long WriteByteLimit = -1;  // writes stop after this many bytes in all (ENOSPC)
};

struct TFaultReport {
  long Calls = 0;               // calls counted while armed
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
  if (g_faults.Armed && n > 0) g_faults.BytesWritten += n;
  return n;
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
  bool InPlace;  // the change fits into the old tag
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
  tag.AddPicture("image/jpeg", 3, &picture, "Front");
  tag.SetTitle("A new title");
}

void NewTitle(TID3v2Tag& tag) {
  tag.SetTitle("A new title");
}

const TSweepCase kCases[] = {
    {"v23_padded_rewritten", &V23Padded, &AddPicture, false},
    {"v24_no_padding_rewritten", &V24NoPaddingNoV1, &AddPicture, false},
    {"unsynchronised_rewritten", &V23Unsynchronised, &AddPicture, false},
    {"no_tag_rewritten", &AudioAndV1, &NewTitle, false},
    {"v23_padded_in_place", &V23Padded, &NewTitle, true},
};

struct TOutcome {
  TResultCode Code = 0;
  QByteArray Bytes;
  QStringList Entries;
  TFaultReport Report;
  qint32 OldTagSize = 0;
};

// Writes the case's file, reads and changes its tag, and writes it back
// with the plan armed around the write alone.
TOutcome RunCase(const TSweepCase& c, const TFaultPlan& plan) {
  test::TFixedClusterSize cluster(2048);
  test::TErrorCapture errors;
  TTempDir dir;
  const QString path = dir.Write("a.mp3", c.File());
  TOutcome out;
  TID3v2Tag tag;
  const TResultCode read = tag.ReadFromFile(path);
  EXPECT_TRUE(read == rc::Success || read == rc::NoTag) << int(read);
  out.OldTagSize = tag.Exists ? tag.TagSize : 0;
  c.Change(tag);
  Arm(plan);
  out.Code = tag.WriteToFile(path);
  out.Report = Disarm();
  out.Bytes = TTempDir::Read(path);
  out.Entries = dir.Entries();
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
    ASSERT_GT(calls_, 0) << "no file system call was seen";
    // A rewrite writes the whole new file once; an in-place write its tag region once.
    written_ = c.InPlace ? clean.OldTagSize : new_.size();
    ASSERT_EQ(clean.Bytes.size() == old_.size(), c.InPlace);
    SCOPED_TRACE(clean.Report.CallsSeen);
  }

  void ExpectOldOrNew(const TOutcome& out, const std::string& what) const {
    const bool isOld = out.Bytes == old_;
    const bool isNew = out.Bytes == new_;
    EXPECT_TRUE(isOld || isNew) << what << ": the file is neither the old nor the new one";
    EXPECT_EQ(out.Code == rc::Success, isNew) << what << ": code " << int(out.Code);
    EXPECT_EQ(out.Entries, QStringList{"a.mp3"}) << what << ": a temporary file was left";
  }

  void ExpectBehindTagUnchanged(const TOutcome& out, const std::string& what) const {
    ASSERT_EQ(out.Bytes.size(), old_.size()) << what;
    EXPECT_EQ(out.Bytes.mid(out.OldTagSize), old_.mid(out.OldTagSize)) << what << ": bytes behind the tag changed";
    if (out.Code == rc::Success) {
      EXPECT_EQ(out.Bytes, new_) << what;
    }
    EXPECT_EQ(out.Entries, QStringList{"a.mp3"}) << what;
  }

  QByteArray old_, new_;
  long calls_ = 0;
  qint64 written_ = 0;
};

TEST_P(FaultSweep, EveryFailingCall) {
  const TSweepCase& c = GetParam();
  for (long n = 1; n <= calls_; ++n) {
    const TOutcome out = RunCase(c, {.FailCall = n});
    const std::string what = "call " + std::to_string(n) + " (" + out.Report.FailedCall + ") of: " +
                             out.Report.CallsSeen;
    ASSERT_FALSE(out.Report.FailedCall.empty()) << what;
    if (c.InPlace) {
      ExpectBehindTagUnchanged(out, what);
      // Only the release of the descriptor after the synced write may fail unnoticed.
      if (out.Report.FailedCall != "close") {
        EXPECT_NE(out.Code, rc::Success) << what;
      }
    } else {
      ExpectOldOrNew(out, what);
    }
  }
}

TEST_P(FaultSweep, DiskFullAfterEveryNumberOfBytes) {
  const TSweepCase& c = GetParam();
  std::vector<qint64> limits = {0, 1, 9, 10, 11, written_ - 1, written_, written_ + 1};
  for (qint64 n = 64; n < written_; n += 1021) limits.push_back(n);
  for (const qint64 n : limits) {
    if (n < 0) continue;
    const TOutcome out = RunCase(c, {.WriteByteLimit = n});
    const std::string what = "limit " + std::to_string(n) + " of " + std::to_string(written_);
    EXPECT_EQ(out.Code, n < written_ ? rc::WriteError : rc::Success) << what;
    EXPECT_EQ(out.Report.WriteRefused, n < written_) << what;
    if (c.InPlace) {
      ExpectBehindTagUnchanged(out, what);
    } else {
      ExpectOldOrNew(out, what);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultSweep, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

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
    tag.UsePadding = false;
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
    tag.UsePadding = false;
    device.WriteByteLimit = limit;
    const TResultCode code = tag.WriteToStream(device);
    EXPECT_EQ(code, rc::WriteError);
    EXPECT_TRUE(device.Failed());
  }
}

}  // namespace
}  // namespace jz
