// `info` on a large tag stays within twice the tag's size plus 64 MiB of
// memory: the tag is held once, pictures are hashed where they lie. The peak
// is the child's maximum resident set size.

#include "support/id3_builder.h"
#include "support/memory_limits.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jz {
namespace {

using test::kSanitized;

constexpr qint64 kMiB = 1 << 20;

// A tag of four 28 MiB pictures, written piece by piece; returns its size.
qint64 WriteLargeTag(const QString& path) {
  constexpr int kPictures = 4;
  constexpr qint64 kPictureBytes = 28 * kMiB;
  const QByteArray prefix = test::PictureContent(3, "image/jpeg", 3, "Front", QByteArray());
  const QByteArray header =
      QByteArray("APIC") + test::BigEndian32(quint32(prefix.size() + kPictureBytes)) + QByteArray(2, '\0');
  const qint64 body = kPictures * (header.size() + prefix.size() + kPictureBytes) + 1000;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return -1;
  file.write(QByteArray("ID3\x03\x00\x00", 6) + test::SyncsafeBytes(quint32(body)));
  const QByteArray chunk(qsizetype(kMiB), 'p');
  for (int i = 0; i < kPictures; ++i) {
    file.write(header + prefix);
    for (qint64 left = kPictureBytes; left > 0; left -= kMiB) file.write(chunk);
  }
  file.write(QByteArray(1000, '\0'));
  file.write(test::FakeAudio(8));
  return file.error() == QFileDevice::NoError ? 10 + body : -1;
}

// Runs the program with its output thrown away; the exit status and the
// child's peak resident set in bytes.
std::pair<int, qint64> RunMeasured(const char* program, const std::vector<const char*>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  if (pid < 0) return {-1, 0};
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000, qint64(usage.ru_maxrss) * 1024};
}

TEST(InfoMemory, LargeTagPeaksBelowTwiceItsSizePlus64MiB) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
  test::TTempDir dir;
  const QString path = dir.File("large.mp3");
  const qint64 tagSize = WriteLargeTag(path);
  ASSERT_GT(tagSize, 100 * kMiB);
  const QByteArray file = QFile::encodeName(path);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    std::vector<const char*> args{"info"};
    if (json) args.push_back("--json");
    args.push_back(file.constData());
    const auto [exit, peak] = RunMeasured(JZ_CLI_PATH, args);
    EXPECT_EQ(exit, 0);
    EXPECT_LT(peak, 2 * tagSize + 64 * kMiB) << "peak " << peak / kMiB << " MiB for a tag of " << tagSize / kMiB
                                             << " MiB";
  }
}

}  // namespace
}  // namespace jz
