#include "online/download_file.h"

#include "cli/error_texts.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace jz {
namespace {

using test::TTempDir;

const QByteArray kPicture("\xFF\xD8\xFF new picture", 15);
constexpr char kName[] = "front (JacketizerDownload).jpg";

enum class TEntry { None, Regular, LinkToOutside, DanglingLink, Fifo, Folder, Device };

struct TTargetCase {
  const char* name;
  TEntry entry;
  const char* refusal;  // part of the error, or nullptr when the picture is written
};

class DownloadTargetTest : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(DownloadTargetTest, OnlyARegularFileInsideTheFolderIsWritten) {
  TTempDir folder;
  TTempDir outside;
  const QString target = folder.File(kName);
  const QString elsewhere = outside.File("elsewhere.jpg");
  const QByteArray path = QFile::encodeName(target);
  switch (GetParam().entry) {
    case TEntry::None:
      break;
    case TEntry::Regular:
      folder.Write(kName, "old");
      break;
    case TEntry::LinkToOutside:
      outside.Write("elsewhere.jpg", "kept");
      ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), path.constData()), 0);
      break;
    case TEntry::DanglingLink:
      ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), path.constData()), 0);
      break;
    case TEntry::Fifo:
      ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
      break;
    case TEntry::Folder:
      ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
      break;
    case TEntry::Device:
      // The same numbers as /dev/null, made in the test's own folder; needs the right to make nodes.
      if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << std::strerror(errno);
      break;
  }
  struct stat before {};
  const bool existed = ::lstat(path.constData(), &before) == 0;

  const TCoreStatus written = WriteDownloadFile(target, kPicture);
  if (!GetParam().refusal) {
    ASSERT_TRUE(written) << written.Error().DebugString();
    EXPECT_EQ(TTempDir::Read(target), kPicture);
    EXPECT_TRUE(QFileInfo(target).isFile());
  } else {
    ASSERT_FALSE(written);
    const QString text = cli::EnglishError(written.Error());
    EXPECT_EQ(written.Error().Path, target);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot write file \"%1\": ").arg(target)));
    EXPECT_TRUE(text.contains(GetParam().refusal)) << text.toStdString();
    // Left exactly as it was.
    struct stat after {};
    ASSERT_EQ(::lstat(path.constData(), &after) == 0, existed);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // Nothing outside the folder is created or changed, and no temporary file stays.
  if (GetParam().entry == TEntry::LinkToOutside) {
    EXPECT_EQ(TTempDir::Read(elsewhere), "kept");
  }
  if (GetParam().entry == TEntry::DanglingLink) {
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
  }
  EXPECT_EQ(folder.Entries(), QStringList{kName});
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DownloadTargetTest,
    ::testing::Values(TTargetCase{"New", TEntry::None, nullptr}, TTargetCase{"Replaced", TEntry::Regular, nullptr},
                      TTargetCase{"LinkToOutside", TEntry::LinkToOutside, "a symbolic link"},
                      TTargetCase{"DanglingLink", TEntry::DanglingLink, "a symbolic link"},
                      TTargetCase{"Fifo", TEntry::Fifo, "not a regular file"},
                      TTargetCase{"Folder", TEntry::Folder, "not a regular file"},
                      TTargetCase{"Device", TEntry::Device, "not a regular file"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A disk that fills up after the first few bytes.
ssize_t FullDiskWrite(int fd, const void* data, size_t size) {
  static constexpr size_t kRoom = 4;
  if (size > kRoom) return ::write(fd, data, kRoom);
  errno = ENOSPC;
  return -1;
}

TEST(DownloadFileTest, AFullDiskIsReportedByTheSystemsReasonAndLeavesNothing) {
  TTempDir folder;
  folder.Write(kName, "old");
  const TDownloadWriteFunction previous = SetDownloadWriteFunction(&FullDiskWrite);
  const TCoreStatus written = WriteDownloadFile(folder.File(kName), kPicture);
  SetDownloadWriteFunction(previous);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.Error().Kind, TErrorKind::DownloadNotWritten);
  EXPECT_EQ(written.Error().SystemError, ENOSPC);
  const QString text = cli::EnglishError(written.Error());
  EXPECT_TRUE(text.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << text.toStdString();
  EXPECT_FALSE(text.contains("Unknown error"));
  EXPECT_EQ(TTempDir::Read(folder.File(kName)), "old");
  EXPECT_EQ(folder.Entries(), QStringList{kName});
}

TEST(DownloadFileTest, AFileSizeLimitIsReportedByTheSystemsReason) {
  TTempDir folder;
  const QString target = folder.File(kName);
  const QString expected = QString::fromLocal8Bit(std::strerror(EFBIG));
  // In a child: the limit and the ignored SIGXFSZ must not touch the test process.
  const int code = test::RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const TCoreStatus written = WriteDownloadFile(target, kPicture);
    if (written) return 3;
    return written.Error().SystemError == EFBIG && cli::EnglishError(written.Error()).endsWith(expected) ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(folder.Entries().isEmpty());
}

}  // namespace
}  // namespace jz
