// jacketizer-cli pictures, run as a program: the listing, extraction by MIME
// type, never overwriting, and the exit statuses.

#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;
using test::TTempDir;

using TRun = test::TCliRun;

// Arguments follow the subcommand, so an empty list tests the bare "pictures" call.
TRun RunPictures(const QStringList& args) {
  return test::RunCli(QStringLiteral(JZ_CLI_PATH), QStringList{"pictures"} + args);
}

// The lengths are counted out because the listing prints them: 4 bytes and "jpeg-bytes" make 14,
// the 8-byte PNG signature and "rest" make 12.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0jpeg-bytes", 14);
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\nrest", 12);

// The pictures are numbered from 0 in frame order, and the TIT2 frame before them does not count.
// Each one covers a case: a plain JPEG, an empty description, a MIME type without "image/"
// together with type 33, which lies beyond the types ID3v2 defines (0 to 20), and a GIF.
QByteArray FourPictures() {
  return TID3Builder(3)
             .Text("TIT2", "Title")
             .Frame("APIC", PictureContent(3, "image/jpeg", 3, "Front", kJpeg))
             .Frame("APIC", PictureContent(3, "image/png", 4, "", kPng))
             .Frame("APIC", PictureContent(3, "png", 33, "tab\there", kPng + "2"))
             .Frame("APIC", PictureContent(3, "image/gif", 0, "Gif", "GIF89a"))
             .Padding(10)
             .Build() +
         test::FakeAudio();
}

TEST(PicturesCommand, ListsOneTabSeparatedLinePerPictureFrame) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", FourPictures());
  const TRun r = RunPictures({path});
  EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
  // The third column is the byte count, 12 + 1 = 13 for the third picture. Type 33 shows as Other,
  // just as type 0 does, and the tab in its description becomes a blank, since a real one would
  // add a column. An empty description still leaves the blank behind the bracket.
  EXPECT_EQ(r.Out,
            "0\t[Cover (front)] Front\timage/jpeg\t14\n"
            "1\t[Cover (back)] \timage/png\t12\n"
            "2\t[Other] tab here\tpng\t13\n"
            "3\t[Other] Gif\timage/gif\t6\n");
}

// A UTF-16 description with a lone surrogate has no UTF-8 form: it shows as
// U+FFFD, as names do, and a line break inside it as a blank.
TEST(PicturesCommand, DescriptionsWithoutAUtf8FormShowReplacementCharacters) {
  TTempDir dir;
  const QString description = QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral("\nb");
  // The last argument, 1, selects UTF-16 for the description; the lone surrogate could not be
  // stored in Latin-1.
  const QString path = dir.Write("a.mp3", TID3Builder(3)
                                               .Frame("APIC", PictureContent(3, "image/png", 3, description, kPng, 1))
                                               .Build() +
                                           test::FakeAudio());
  const TRun r = RunPictures({path});
  EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
  // EF BF BD is U+FFFD in UTF-8. The blank after it is the replaced line break.
  EXPECT_EQ(r.Out, "0\t[Cover (front)] a\xEF\xBF\xBD b\timage/png\t12\n");
}

TEST(PicturesCommand, ExtractsByMimeTypeAndNeverOverwrites) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", FourPictures());
  const QString out = dir.File("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const QString kept = QDir(out).filePath("1.png");
  {
    // The inner block closes the file, so "keep" is on disk before the program starts.
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  // One taken name does not stop the run: the other three pictures are written, four lines are
  // still printed, and the exit status alone tells that something was left out.
  const TRun first = RunPictures({path, "--extract", out});
  EXPECT_EQ(first.Exit, 1) << "one picture was not written";
  EXPECT_TRUE(first.Err.contains("1.png")) << first.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(QDir(out).filePath("0.jpg")), kJpeg);
  EXPECT_EQ(TTempDir::Read(kept), "keep");
  EXPECT_EQ(TTempDir::Read(QDir(out).filePath("2.png")), kPng + "2");
  // image/gif gets the neutral extension .bin, whereas the bare "png" above is treated like
  // image/png.
  EXPECT_EQ(TTempDir::Read(QDir(out).filePath("3.bin")), "GIF89a");
  EXPECT_EQ(first.Out.count('\n'), 4);

  // Now every target name exists. The count of four files shows that no picture was put under a
  // substitute name.
  const TRun second = RunPictures({path, "--extract", out});
  EXPECT_EQ(second.Exit, 1);
  EXPECT_EQ(TTempDir::Read(QDir(out).filePath("0.jpg")), kJpeg);
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);
}

// ID3v2.2 has PIC frames with a three-letter format in place of a MIME type. The mixed case shows
// that letter case does not matter, and the extensions come out in lower case. The extraction
// folder is two levels deep and neither level exists beforehand.
TEST(PicturesCommand, Version22ImageFormatsAndACreatedFolder) {
  TTempDir dir;
  const QString path = dir.Write(
      "a.mp3", TID3Builder(2)
                   .Frame("PIC", PictureContent(2, "JPG", 3, "", kJpeg))
                   .Frame("PIC", PictureContent(2, "Png", 3, "", kPng))
                   .Frame("PIC", PictureContent(2, "bmp", 3, "", "BM"))
                   .Padding(10)
                   .Build());
  const QString out = dir.File("new/folder");
  const TRun r = RunPictures({path, "--extract", out});
  EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"0.jpg", "1.png", "2.bmp"}));
}

// A readable file without a tag is a success with empty output, unlike a missing file, which gives
// status 1.
TEST(PicturesCommand, FileWithoutTagListsNothing) {
  TTempDir dir;
  const TRun r = RunPictures({dir.Write("a.mp3", test::FakeAudio())});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_TRUE(r.Out.isEmpty());
}

TEST(PicturesCommand, ExitStatuses) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", FourPictures());
  struct TCase {
    QStringList Args;
    int Exit;
  };
  // Status 2 covers the wrong command lines: no file, --extract without a folder, two files, an
  // unknown option. A missing file is a correct call that fails, so it gives 1.
  const std::vector<TCase> cases = {
      {{}, 2},
      {{path, "--extract"}, 2},
      {{path, path}, 2},
      {{path, "--bogus"}, 2},
      {{dir.File("missing.mp3")}, 1},
  };
  for (const TCase& c : cases) {
    const TRun r = RunPictures(c.Args);
    EXPECT_EQ(r.Exit, c.Exit) << c.Args.join(' ').toStdString();
    if (c.Exit != 0) {
      // These failures come before any listing, unlike a partly failed extraction, which still
      // prints its lines.
      EXPECT_TRUE(r.Out.isEmpty());
    }
  }
}

}  // namespace
}  // namespace jz
