// Reading a picture file asks for memory by the file's size, never by the
// size cap: under an address-space limit far below the cap (as with
// `ulimit -v` or without overcommit) small pictures still load.

#include "covers/picture_file.h"
#include "picture_fixtures.h"
#include "support/memory_limits.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jz {
namespace {

using test::AddressSpaceBytes;
using test::kSanitized;

TEST(PictureMemoryLimit, SmallPictureLoadsFarBelowTheSizeCap) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit here";
  const unsigned long long now = static_cast<unsigned long long>(AddressSpaceBytes());
  if (now == 0) GTEST_SKIP() << "no /proc/self/statm";
  test::TTempDir dir;
  const QString jpeg = dir.Write("cover.jpg", test::JpegBytes(test::MakePattern(64, 48)));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Room for the picture and then some, but far less than the 512 MiB cap.
    const rlim_t limit = static_cast<rlim_t>(now + (128ull << 20));
    const struct rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(3);
    const TCoreResult<TPicture> picture = LoadPictureFile(jpeg);
    ::_exit(picture && picture.Value().Width == 64 && picture.Value().Height == 48 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the picture did not load under the address-space limit";
}

}  // namespace
}  // namespace jz
