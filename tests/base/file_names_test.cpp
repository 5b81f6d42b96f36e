/*
 * Checks how file names that are raw bytes travel through QString, and how files are opened by
 * such names. The first three tests are plain tables over strings: bytes must survive decoding and
 * encoding, and display text, name part and extension must match. The last test makes real files,
 * a FIFO and symbolic links in a temporary folder, using the encoded names for the system calls,
 * and expects a failure kind rather than a hang.
 */
#include "base/file_names.h"
#include "base/regular_file.h"

#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace jz {
namespace {

TEST(FileNamesTest, EveryByteNameRoundTrips) {
  // Besides valid UTF-8 the cases hold a lone E9 byte, bytes that never occur in UTF-8, a sequence
  // cut off at the end, and an overlong form (C0 AF).
  const QByteArray cases[] = {
      "plain.mp3", "caf\xc3\xa9.mp3", "caf\xe9.mp3", "\xff\xfe", "a\xc3", "\xed\xa0\x80x",  // encoded surrogate
      "\xf0\x9f\x8e\xb5 song.mp3", "\xc0\xaf overlong",
  };
  for (const QByteArray& bytes : cases) {
    const QString name = DecodeFileName(bytes);
    EXPECT_EQ(EncodeFileName(name), bytes) << bytes.toHex().toStdString();
    // The second condition names the encoded surrogate outright, so the expected value does not
    // hinge on how isValidUtf8 judges it.
    EXPECT_EQ(HasEscapedBytes(name), !bytes.isValidUtf8() || bytes.contains("\xed\xa0")) << bytes.toHex().toStdString();
  }
  EXPECT_EQ(DisplayFileName(DecodeFileName("caf\xe9.mp3")), QStringLiteral("caf\uFFFD.mp3"));
  EXPECT_EQ(DisplayFileName(QStringLiteral("\U0001F3B5")), QStringLiteral("\U0001F3B5"));
}

// Lone surrogates show as U+FFFD, valid pairs stay; only the escapes of
// bytes (U+DC80..U+DCFF on their own) count as escaped bytes.
TEST(FileNamesTest, LoneSurrogatesShowAsReplacementCharacters) {
  // High and low together are U+1F3B5; the escape is U+DC00 plus the byte E9. Since it lies in the
  // low surrogate range, it forms a valid pair when it follows a high one.
  const QChar high(char16_t(0xD83C));
  const QChar low(char16_t(0xDFB5));
  const QChar escape(char16_t(0xDCE9));
  const QChar fffd = QChar::ReplacementCharacter;
  struct TCase {
    QString Name;
    QString Shown;
    bool Escaped;
  } cases[] = {
      {QStringLiteral("plain"), QStringLiteral("plain"), false},
      {QString(high) + low, QString(high) + low, false},
      {QString(u'a') + high, QString(u'a') + fffd, false},
      {QString(low) + high, QString(fffd) + fffd, false},
      {QString(high) + escape, QString(high) + escape, false},  // a pair of its own
      {QString(escape) + escape + u'x', QString(fffd) + fffd + u'x', true},
      {QString(high) + high + low + escape, QString(fffd) + high + low + fffd, true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DisplayFileName(c.Name), c.Shown) << c.Name.size();
    EXPECT_EQ(HasEscapedBytes(c.Name), c.Escaped) << c.Name.size();
  }
}

// The file name part and the extension of a path: after the last '/' or the
// platform's delimiter (a backslash is part of a name on Linux); a name's
// bytes that are not UTF-8 stay as they are.
TEST(FileNamesTest, NamePartAndExtensionAfterTheLastDelimiter) {
  const bool backslash = PathDelimiter() == u'\\';
  // The extension starts at the last dot of the name part and includes it, so ".png" is its own
  // extension and "name." gives ".". The dot in "/a.d/noext" belongs to a folder and does not
  // count.
  struct TCase {
    QString Path;
    QString Name;
    QString Extension;
  } cases[] = {
      {QStringLiteral("/a/b/cover.JPG"), QStringLiteral("cover.JPG"), QStringLiteral(".JPG")},
      {QStringLiteral("/a/b/cover.jpg.txt"), QStringLiteral("cover.jpg.txt"), QStringLiteral(".txt")},
      {QStringLiteral("/a/b/.png"), QStringLiteral(".png"), QStringLiteral(".png")},
      {QStringLiteral("/a.d/noext"), QStringLiteral("noext"), QString()},
      {QStringLiteral("name."), QStringLiteral("name."), QStringLiteral(".")},
      {QStringLiteral("song.mp3"), QStringLiteral("song.mp3"), QStringLiteral(".mp3")},
      {QStringLiteral("/music/album/"), QString(), QString()},
      {QString(), QString(), QString()},
      {QStringLiteral("/m/a.b\\c"), backslash ? QStringLiteral("c") : QStringLiteral("a.b\\c"),
       backslash ? QString() : QStringLiteral(".b\\c")},
      {QStringLiteral("C:/m\\x.mp3"), backslash ? QStringLiteral("x.mp3") : QStringLiteral("m\\x.mp3"),
       QStringLiteral(".mp3")},
      {DecodeFileName("/m/caf\xe9.MP3"), DecodeFileName("caf\xe9.MP3"), QStringLiteral(".MP3")},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FileNamePart(c.Path), c.Name) << c.Path.toStdString();
    EXPECT_EQ(FileExtension(c.Path), c.Extension) << c.Path.toStdString();
  }
}

TEST(RegularFileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  test::TTempDir dir;
  const QString regular = dir.Write(QStringLiteral("a.mp3"), "data");
  const QString fifo = dir.File(QStringLiteral("fifo.mp3"));
  // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(EncodeFileName(fifo).constData(), 0600), 0);
  const QString link = dir.File(QStringLiteral("link.mp3"));
  // The relative target is resolved from the link's own folder, so it reaches a.mp3 whatever the
  // current folder is.
  ASSERT_EQ(::symlink("a.mp3", EncodeFileName(link).constData()), 0);
  const QString dangling = dir.File(QStringLiteral("dangling.mp3"));
  ASSERT_EQ(::symlink("nowhere", EncodeFileName(dangling).constData()), 0);
  // The path is joined as bytes because E9 followed by a dot is not UTF-8.
  const QString raw = DecodeFileName(EncodeFileName(dir.Path()) + "/caf\xe9.mp3");
  {
    QFile f;
    ASSERT_TRUE(OpenRegularFile(f, dir.Write(QStringLiteral("x"), ""), QIODevice::ReadOnly).Ok());
  }
  const int fd = ::open(EncodeFileName(raw).constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "raw", 3), 3);
  ::close(fd);

  struct TCase {
    QString Path;
    TOpenFailure Expected;
  } cases[] = {
      {regular, TOpenFailure::None},       {link, TOpenFailure::None},
      {raw, TOpenFailure::None},           {fifo, TOpenFailure::NotRegular},
      {dir.Path(), TOpenFailure::NotRegular}, {dangling, TOpenFailure::NotFound},
  };
  for (const TCase& c : cases) {
    // On Linux a FIFO opened for reading and writing does not block, and a folder refuses writing
    // with an error of its own, so the modes can fail in different ways. The outcome has to be the
    // same for both.
    for (QIODevice::OpenMode mode : {QIODevice::ReadOnly, QIODevice::ReadWrite}) {
      QFile f;
      const TOpenOutcome out = OpenRegularFile(f, c.Path, mode);
      EXPECT_EQ(out.Failure, c.Expected) << c.Path.toStdString();
      EXPECT_EQ(f.isOpen(), c.Expected == TOpenFailure::None);
    }
    EXPECT_EQ(IsRegularFile(c.Path), c.Expected == TOpenFailure::None) << c.Path.toStdString();
  }
  QFile f;
  // Reading the content back shows that the escaped name reached the file made by the system call
  // above.
  ASSERT_TRUE(OpenRegularFile(f, raw, QIODevice::ReadOnly).Ok());
  EXPECT_EQ(f.readAll(), QByteArray("raw"));
  EXPECT_EQ(TOpenOutcome{TOpenFailure::NotRegular}.Error(raw), TCoreError(TErrorKind::FileNotRegular, raw));
  EXPECT_EQ(TOpenOutcome{TOpenFailure::NotFound}.Error(raw), TCoreError(TErrorKind::FileNotFound, raw));
  // A general failure keeps its errno in the error; the two kinds above compare equal without one,
  // and a default outcome gives no error.
  EXPECT_EQ(TOpenOutcome({TOpenFailure::Failed, EACCES}).Error(raw),
            TCoreError(TErrorKind::FileNotOpened, raw).WithErrno(EACCES));
  EXPECT_FALSE(TOpenOutcome{}.Error(raw).IsError());

  // An empty text means that the target may be replaced, which includes one that does not exist
  // yet. The second argument decides about symbolic links: true refuses them, false accepts a link
  // to a regular file.
  EXPECT_TRUE(CheckReplaceableTarget(dir.File(QStringLiteral("new.m3u")), true).isEmpty());
  EXPECT_TRUE(CheckReplaceableTarget(regular, true).isEmpty());
  EXPECT_EQ(CheckReplaceableTarget(fifo, false), QStringLiteral("not a regular file"));
  EXPECT_EQ(CheckReplaceableTarget(link, true), QStringLiteral("a symbolic link"));
  EXPECT_TRUE(CheckReplaceableTarget(link, false).isEmpty());
  // Qt cannot remove a name that is not UTF-8.
  ::unlink(EncodeFileName(raw).constData());
}

}  // namespace
}  // namespace jz
