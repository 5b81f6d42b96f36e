// A written file keeps its identity: owner, group, mode, extended attributes,
// ACLs and links, on a rewrite through a temporary file as much as on one in
// place; and a file that another program changed or replaced since it was
// read is refused and left as it is.

#include "support/child_process.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "base/write_journal.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace jz {
namespace {

using test::RunInChild;
using test::TID3Builder;
using test::TTempDir;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The path as bytes for system calls. Callers take constData() of the temporary, which is valid
// only until the end of the full expression, so do not keep the pointer.
QByteArray Name(const QString& path) {
  return QFile::encodeName(path);
}

QByteArray PaddedFile() {
  return TID3Builder(3).Text("TIT2", "Title").Text("TPE1", "Artist").Padding(200).Build() + test::RoundTripAudio();
}

// A picture too large for the padding: the file is rewritten.
void AddLargePicture(TID3v2Tag& tag) {
  QByteArray picture = test::NoisyBytes(5000, 11);
  tag.AddPicture("image/jpeg", 3, picture, "Front");
}

// A failed call is reported but does not stop the test; the caller then gets a structure of zeros.
struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(Name(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// TagLib reads the written file and sees the one new picture.
void ExpectTagLibSeesThePicture(const QString& path) {
  // The false tells TagLib not to read the audio properties; just the tag matters here.
  TagLib::MPEG::File file(Name(path).constData(), false);
  ASSERT_TRUE(file.isValid());
  ASSERT_NE(file.ID3v2Tag(), nullptr);
  const auto& pictures = file.ID3v2Tag()->frameListMap()["APIC"];
  ASSERT_EQ(pictures.size(), 1u);
  const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->picture().size(), 5000u);
}

// Returns 100 for a failed read, so that a failure before the write stands apart. It also runs
// inside a child, whose exit status carries the code.
TResultCode RewriteWithPicture(const QString& path) {
  TID3v2Tag tag;
  if (tag.ReadFromFile(path) != rc::Success) return 100;
  AddLargePicture(tag);
  return tag.WriteToFile(path);
}

// setuid comes last, because the two calls before it need root's rights.
bool DropToNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
}

// The binary form of a POSIX access ACL: owner rw, user nobody r, group r, mask r, other none.
QByteArray AccessAcl() {
  QByteArray acl;
  // Least significant byte first, as the attribute format wants it: the id 65534 becomes FE FF 00
  // 00. The version takes four bytes and each of the five entries eight, 44 in all.
  const auto put32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) acl.append(char((v >> (8 * i)) & 0xFF)); };
  const auto put16 = [&](quint16 v) { acl.append(char(v & 0xFF)); acl.append(char(v >> 8)); };
  const auto entry = [&](quint16 tag, quint16 perm, quint32 id) { put16(tag); put16(perm); put32(id); };
  put32(2);  // version
  // Permissions add up from 4 for read, 2 for write and 1 for execute, so 6 is rw. The id FFFFFFFF
  // marks an entry that names no particular user or group.
  entry(0x01, 6, 0xFFFFFFFF);  // owner
  entry(0x02, 4, kNobody);     // named user
  entry(0x04, 4, 0xFFFFFFFF);  // owning group
  // An ACL with a named user must have a mask, or the kernel rejects it as invalid.
  entry(0x10, 4, 0xFFFFFFFF);  // mask
  entry(0x20, 0, 0xFFFFFFFF);  // other
  return acl;
}

// Each test gets a fresh a.mp3 and a state folder of its own. Members are destroyed in reverse
// order, so the environment variable is put back before the folder it names goes away.
class Identity : public testing::Test {
 protected:
  void SetUp() override {
    // /tmp may be a tmpfs without user attributes: then the folder goes
    // beside the test program (the build's file system).
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    // Tries out a harmless attribute on the folder. Only ENOTSUP leads to the move; after another
    // error the test stays where it is.
    if (::setxattr(Name(dir_->path()).constData(), "user.jacketizer.probe", "1", 1, 0) != 0 && errno == ENOTSUP) {
      dir_ = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/jz-identity-XXXXXX"));
      ASSERT_TRUE(dir_->isValid());
    }
    state_ = std::make_unique<TTempDir>();
    // Keeps journals out of the real state folder of the user who runs the tests.
    stateHome_ = std::make_unique<test::TScopedEnv>("XDG_STATE_HOME", Name(state_->Path()));
    path_ = dir_->filePath("a.mp3");
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PaddedFile());
  }
  // Lists hidden and system entries too, otherwise a leftover temporary file would go unnoticed.
  QStringList Entries() const {
    return QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TTempDir> state_;
  std::unique_ptr<test::TScopedEnv> stateHome_;
  QString path_;
  test::TErrorCapture errors_;
};

TEST_F(Identity, OwnerGroupAndModeOfAnotherUsersFileAreKeptWhenRootRewritesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
  ASSERT_EQ(::chown(Name(path_).constData(), kNobody, kNoGroup), 0);
  ASSERT_EQ(::chmod(Name(path_).constData(), 0640), 0);
  // A temporary file made by root belongs to root at first, so owner and group have to be set on
  // it explicitly.
  ASSERT_EQ(RewriteWithPicture(path_), rc::Success);
  const struct stat st = Stat(path_);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNoGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), QStringList{"a.mp3"});
  ExpectTagLibSeesThePicture(path_);
}

TEST_F(Identity, ExtendedAttributesAndAnAclAreKept) {
  struct TCase {
    const char* Attribute;
    QByteArray Value;
  };
  const std::vector<TCase> cases = {
      {"user.jacketizer.test", "kept value"},
      {"system.posix_acl_access", AccessAcl()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Attribute);
    // Truncates the same file, so the second case starts again from the fixture and not from the
    // first case's result.
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(PaddedFile());
    f.close();
    if (::setxattr(Name(path_).constData(), c.Attribute, c.Value.constData(), size_t(c.Value.size()), 0) != 0) {
      std::printf("skipped %s: the file system does not take it (%s)\n", c.Attribute, std::strerror(errno));
      continue;
    }
    const ino_t before = Stat(path_).st_ino;
    ASSERT_EQ(RewriteWithPicture(path_), rc::Success);
    // The new inode proves that another file took the place of the old one. The attribute can then
    // be there only because it was copied.
    EXPECT_NE(Stat(path_).st_ino, before) << "rewritten through a temporary file";
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(Name(path_).constData(), c.Attribute, value.data(), size_t(value.size()));
    ASSERT_GE(n, 0) << std::strerror(errno);
    EXPECT_EQ(value.left(n), c.Value);
    EXPECT_EQ(Entries(), QStringList{"a.mp3"});
    ExpectTagLibSeesThePicture(path_);
    ::removexattr(Name(path_).constData(), c.Attribute);
  }
}

TEST_F(Identity, HardLinkedFileIsRewrittenInPlaceAndBothNamesShowTheNewContent) {
  const QString other = dir_->filePath("b.mp3");
  // A rename would give the new content to one name and leave the other with the old file.
  // In-place writing is what keeps the two names together.
  ASSERT_EQ(::link(Name(path_).constData(), Name(other).constData()), 0);
  const ino_t before = Stat(path_).st_ino;
  ASSERT_EQ(RewriteWithPicture(path_), rc::Success);
  EXPECT_EQ(Stat(path_).st_ino, before);
  EXPECT_EQ(Stat(path_).st_nlink, 2u);
  EXPECT_EQ(TTempDir::Read(other), TTempDir::Read(path_));
  ExpectTagLibSeesThePicture(other);
  EXPECT_EQ(Entries(), QStringList({"a.mp3", "b.mp3"})) << "no temporary file or journal left";
  EXPECT_FALSE(QDir(state_->Path() + "/jacketizer").exists() &&
               !QDir(state_->Path() + "/jacketizer").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Identity, FileWhoseOwnerTheWriterCannotSetIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a file that an unprivileged user may write but not own";
  // root's file, writable by all, in a folder all may write: an unprivileged
  // user's temporary file would belong to that user.
  ASSERT_EQ(::chmod(Name(dir_->path()).constData(), 0777), 0);
  ASSERT_EQ(::chmod(Name(path_).constData(), 0666), 0);
  ASSERT_EQ(::chmod(Name(state_->Path()).constData(), 0777), 0);
  const ino_t before = Stat(path_).st_ino;
  // 101 reports that the change of user failed and leads to a skip, while 100 from the helper
  // would show up as a failure.
  const int code = RunInChild([&] { return DropToNobody() ? int(RewriteWithPicture(path_)) : 101; });
  if (code == 101) GTEST_SKIP() << "cannot drop to an unprivileged user here";
  EXPECT_EQ(code, rc::Success);
  const struct stat st = Stat(path_);
  EXPECT_EQ(st.st_ino, before);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(Entries(), QStringList{"a.mp3"});
  ExpectTagLibSeesThePicture(path_);
}

// ---- another program changed the file since it was read ----

TEST_F(Identity, FileChangedOrReplacedSinceTheReadIsRefusedAndKept) {
  struct TCase {
    const char* Name;
    std::function<void(const QString&)> Change;
  };
  // Both changes keep the size and the modification time, to the nanosecond.
  const auto sameTimes = [](const QString& from, const QString& to) {
    struct stat st {};
    ASSERT_EQ(::stat(Name(from).constData(), &st), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Name(to).constData(), times, 0), 0);
  };
  const std::vector<TCase> cases = {
      {"replaced_by_a_file_of_the_same_size_and_mtime",
       [&](const QString& p) {
         const QString other = p + ".new";
         QFile f(other);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         QByteArray bytes = PaddedFile();
         // Both words have five letters, so the size stays the same.
         bytes.replace("Title", "Other");
         f.write(bytes);
         f.close();
         sameTimes(p, other);
         ASSERT_EQ(::rename(Name(other).constData(), Name(p).constData()), 0);
       }},
      {"rewritten_in_place_with_its_mtime_put_back",
       [&](const QString& p) {
         // The copy serves just to store the old times while the file is rewritten. It is removed
         // again so that the final listing shows a.mp3 alone.
         const QString saved = p + ".times";
         QFile::copy(p, saved);
         sameTimes(p, saved);
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         QByteArray bytes = f.readAll();
         bytes.replace("Title", "Other");
         f.seek(0);
         f.write(bytes);
         f.close();
         sameTimes(saved, p);
         QFile::remove(saved);
       }},
  };
  // Both ways of writing need the check: the title fits into the padding, while the picture forces
  // a rewrite.
  for (const bool grow : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (grow ? " (rewrite)" : " (in place)"));
      QFile f(path_);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(PaddedFile());
      f.close();
      TID3v2Tag tag;
      ASSERT_EQ(tag.ReadFromFile(path_), rc::Success);
      if (grow) AddLargePicture(tag);
      else tag.SetTitle("Mine");
      c.Change(path_);
      // Taken after the change: the other program's version is what must survive, not the one that
      // was read.
      const QByteArray theirs = TTempDir::Read(path_);
      EXPECT_EQ(tag.WriteToFile(path_), rc::NotReadCleanly);
      // NotReadCleanly covers several reasons; the problem's kind tells a changed file from the
      // rest.
      EXPECT_EQ(tag.WriteProblem().Kind, TErrorKind::TagFileChanged);
      EXPECT_EQ(TTempDir::Read(path_), theirs) << "the other program's file is kept";
      EXPECT_EQ(Entries(), QStringList{"a.mp3"});
    }
  }
}

}  // namespace
}  // namespace jz
