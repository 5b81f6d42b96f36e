#include "playlist/playlist_writer.h"

#include "cli/error_texts.h"

#include "base/file_names.h"
#include "base/safe_file.h"
#include "support/unusual_files.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace jz {
namespace {

std::unique_ptr<TAudioFile> Record(const QString& path, const QString& artist, const QString& title,
                                   qint32 duration) {
  auto r = std::make_unique<TAudioFile>();
  r->FileName = path;
  r->Artist = artist;
  r->Title = title;
  r->Duration = duration;
  return r;
}

TEST(PlaylistLines, InfoLinesAndEntries) {
  TAudioFileList files;
  files.push_back(Record(R"(D:\Music\Album\01.mp3)", "A", "T", 245));
  files.push_back(Record(R"(D:\Music\Album\CD2\02.mp3)", "", "", 245));
  files.push_back(Record(R"(D:\Music\Album\03.mp3)", " x ", "a - b, c", 0));
  const QStringList lines = PlaylistLines(files, R"(D:\Music\Album\list.m3u)", u'\\');
  EXPECT_EQ(lines, (QStringList{"#EXTM3U", "#EXTINF:245,A - T", "01.mp3", "#EXTINF:245, - ", R"(CD2\02.mp3)",
                                "#EXTINF:0, x  - a - b, c", "03.mp3"}));
}

TEST(PlaylistEncoding, ByExtensionIgnoringCase) {
  EXPECT_EQ(PlaylistEncodingFor("/a/list.m3u"), TPlaylistEncoding::Windows1252);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.M3U"), TPlaylistEncoding::Windows1252);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.m3u8"), TPlaylistEncoding::Utf8WithBom);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.M3U8"), TPlaylistEncoding::Utf8WithBom);
  EXPECT_EQ(PlaylistEncodingFor("/a/list.txt"), TPlaylistEncoding::Unsupported);
  EXPECT_EQ(PlaylistEncodingFor("/a/list"), TPlaylistEncoding::Unsupported);
  EXPECT_EQ(PlaylistEncodingFor("/a/m3u"), TPlaylistEncoding::Unsupported);
}

class PlaylistFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.push_back(Record(dir_.File("Ä €.mp3"), QString::fromUtf8("Sigur Rós"), QString::fromUtf8("Ł €"), 61));
  }
  test::TTempDir dir_;
  TAudioFileList files_;
};

TEST_F(PlaylistFileTest, M3uIsWindows1252WithoutBom) {
  const QString path = dir_.File("list.M3U");
  ASSERT_TRUE(WritePlaylist(files_, path).Ok());
  // Ł is not in the code page and becomes '?'; € is 0x80 there.
  EXPECT_EQ(test::TTempDir::Read(path), QByteArray("#EXTM3U\r\n#EXTINF:61,Sigur R\xF3s - ? \x80\r\n\xC4 \x80.mp3\r\n"));
}

TEST_F(PlaylistFileTest, M3u8IsUtf8WithBom) {
  const QString path = dir_.File("list.m3u8");
  ASSERT_TRUE(WritePlaylist(files_, path).Ok());
  EXPECT_EQ(test::TTempDir::Read(path),
            QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,") +
                QString::fromUtf8("Sigur Rós - Ł €\r\nÄ €.mp3\r\n").toUtf8());
}

TEST_F(PlaylistFileTest, ReplacesTheWholeContent) {
  const QString path = dir_.Write("list.m3u", QByteArray(5000, 'x'));
  TAudioFileList none;
  ASSERT_TRUE(WritePlaylist(none, path).Ok());
  EXPECT_EQ(test::TTempDir::Read(path), QByteArray("#EXTM3U\r\n"));
}

TEST_F(PlaylistFileTest, OtherExtensionWritesNothing) {
  const auto status = WritePlaylist(files_, dir_.File("list.txt"));
  EXPECT_FALSE(status.Ok());
  EXPECT_EQ(status.Error(), TCoreError(TErrorKind::PlaylistNameNotSupported, dir_.File("list.txt")));
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

TEST_F(PlaylistFileTest, WriteFailureGivesTheSystemText) {
  const auto status = WritePlaylist(files_, dir_.File("missing/list.m3u"));
  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Error().Kind, TErrorKind::PlaylistNotCreated) << status.Error().DebugString();
  EXPECT_EQ(status.Error().Number, static_cast<int>(TSafeFile::TStage::Create));
  EXPECT_EQ(status.Error().SystemError, ENOENT);
  EXPECT_FALSE(status.Error().System.isEmpty());
  EXPECT_TRUE(cli::EnglishError(status.Error()).contains("missing/list.m3u")) << status.Error().DebugString();
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

}  // namespace
}  // namespace jz

namespace jz {
namespace {

// Every text of an info line stays on its line.
TEST(PlaylistLines, ControlCharactersInInfoTextsBecomeBlanks) {
  struct TCase {
    QString Artist;
    QString Title;
    const char* Info;
  };
  const TCase cases[] = {
      {"A\r\nhttp://x", "T", "#EXTINF:1,A  http://x - T"},
      {"A", "T\nhttp://evil/\n", "#EXTINF:1,A - T http://evil/ "},
      {"A\tB", QString("T") + QChar(0) + "U", "#EXTINF:1,A B - T U"},
      {QString("A") + QChar(0x2028) + "B", QString("T") + QChar(0x85) + QChar(0x2029), "#EXTINF:1,A B - T  "},
      {QString("A") + QChar(0x1B) + "[2J", QString(QChar(0x7F)), "#EXTINF:1,A [2J -  "},
  };
  for (const TCase& c : cases) {
    TAudioFileList files;
    files.push_back(Record("/m/a.mp3", c.Artist, c.Title, 1));
    const QStringList lines = PlaylistLines(files, "/m/list.m3u8", u'/');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QString::fromUtf8(c.Info));
  }
}

// An entry is one line that names the file, or it is left out and named.
TEST(BuildPlaylist, EntriesThatAFileCannotHoldAreLeftOutAndNamed) {
  const QString latin1 = DecodeFileName("/m/caf\xe9.mp3");
  struct TCase {
    const char* Label;
    QString Path;
    TPlaylistEncoding Encoding;
    QByteArray Entry;     // the entry line's bytes, when written
    const char* LeftOut;  // a word of the reason, when left out
  };
  const auto m3u = TPlaylistEncoding::Windows1252;
  const auto m3u8 = TPlaylistEncoding::Utf8WithBom;
  const TCase cases[] = {
      {"Cp1252", QString::fromUtf8("/m/Ä €.mp3"), m3u, "\xC4 \x80.mp3", nullptr},
      {"NotInCp1252IsTheNamesBytes", QString::fromUtf8("/m/Łódź.mp3"), m3u, "\xC5\x81\xC3\xB3\x64\xC5\xBA.mp3", nullptr},
      {"NotUtf8InM3uIsTheRawBytes", latin1, m3u, "caf\xe9.mp3", nullptr},
      {"NotUtf8InM3u8", latin1, m3u8, {}, "UTF-8"},
      {"LineFeed", "/m/a\nhttp://x/.mp3", m3u, {}, "line break"},
      {"CarriageReturn", "/m/a\rb.mp3", m3u8, {}, "line break"},
      {"LeadingHashIsNoComment", "/m/#1.mp3", m3u8, "./#1.mp3", nullptr},
      {"HashInsideStays", "/m/a#1.mp3", m3u, "a#1.mp3", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TAudioFileList files;
    files.push_back(Record("/m/first.mp3", "A", "One", 1));
    files.push_back(Record(c.Path, "B", "Two", 2));
    files.push_back(Record("/m/last.mp3", "C", "Three", 3));
    const TPlaylistText text = BuildPlaylist(files, "/m/list.m3u", c.Encoding, u'/');
    const QByteArray bom = c.Encoding == m3u8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const QByteArray head = bom + "#EXTM3U\r\n#EXTINF:1,A - One\r\nfirst.mp3\r\n";
    const QByteArray tail = "#EXTINF:3,C - Three\r\nlast.mp3\r\n";
    if (c.LeftOut == nullptr) {
      EXPECT_TRUE(text.LeftOut.empty());
      EXPECT_EQ(text.Bytes, head + "#EXTINF:2,B - Two\r\n" + c.Entry + "\r\n" + tail);
    } else {
      // Neither its info line nor its entry: the other lines stay pairs.
      EXPECT_EQ(text.Bytes, head + tail);
      ASSERT_EQ(text.LeftOut.size(), 1u);
      EXPECT_EQ(text.LeftOut[0].Path, c.Path);
      const QString reason = cli::EnglishError(text.LeftOut[0].Reason);
      EXPECT_TRUE(reason.contains(QLatin1String(c.LeftOut))) << reason.toStdString();
      // The path as the one-line message shows it.
      EXPECT_FALSE(reason.contains(u'\n'));
      EXPECT_FALSE(reason.contains(u'\r'));
    }
  }
}

TEST_F(PlaylistFileTest, ReportsWhatItLeftOut) {
  files_.push_back(Record(dir_.File("a\nb.mp3"), "X", "Y", 5));
  const QString path = dir_.File("list.m3u8");
  const auto written = WritePlaylist(files_, path);
  ASSERT_TRUE(written.Ok()) << written.Error().DebugString();
  ASSERT_EQ(written.Value().LeftOut.size(), 1u);
  EXPECT_EQ(written.Value().LeftOut[0].Path, dir_.File("a\nb.mp3"));
  EXPECT_EQ(test::TTempDir::Read(path).count("\r\n"), 3);
}

// A target that is not a regular file stays as it is; a link to a regular
// file is followed (users may link their playlists).
struct TTargetCase {
  const char* Label;
  std::function<QString(const test::TTempDir&, const QString& target)> Make;  // empty when made, else skip
  const char* Message;  // a word of the refusal; nullptr when the write goes ahead
};

class PlaylistTargetTest : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(PlaylistTargetTest, RefusedUnlessARegularFile) {
  const TTargetCase& c = GetParam();
  test::TTempDir dir;
  TAudioFileList files;
  files.push_back(Record(dir.File("a.mp3"), "A", "T", 1));
  const QString target = dir.File("list.m3u");
  const QString skip = c.Make(dir, target);
  if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
  const unsigned kindBefore = test::EntryKind(target);

  const auto written = WritePlaylist(files, target);
  if (c.Message == nullptr) {
    ASSERT_TRUE(written.Ok()) << written.Error().DebugString();
    EXPECT_EQ(test::EntryKind(target), unsigned(S_IFLNK));
    EXPECT_EQ(test::TTempDir::Read(dir.File("real.m3u")), "#EXTM3U\r\n#EXTINF:1,A - T\r\na.mp3\r\n");
    return;
  }
  ASSERT_FALSE(written.Ok());
  const QString refusal = cli::EnglishError(written.Error());
  EXPECT_EQ(written.Error().Path, target);
  EXPECT_TRUE(refusal.contains(QLatin1String(c.Message))) << refusal.toStdString();
  EXPECT_EQ(test::EntryKind(target), kindBefore);
  // Nothing beside it either (no temporary file left).
  QStringList entries = dir.Entries();
  entries.removeAll("list.m3u");
  entries.removeAll("pipe");
  EXPECT_TRUE(entries.isEmpty()) << entries.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlaylistTargetTest,
    ::testing::Values(
        TTargetCase{"Fifo",
                    [](const test::TTempDir&, const QString& target) { return test::MakeFifo(target) ? QString() : "no fifo"; },
                    "a FIFO"},
        TTargetCase{"CharacterDevice",
                    [](const test::TTempDir&, const QString& target) { return test::MakeNullDevice(target); }, "a device"},
        TTargetCase{"Folder",
                    [](const test::TTempDir&, const QString& target) { return QDir().mkdir(target) ? QString() : "no mkdir"; },
                    "a folder"},
        TTargetCase{"LinkToAFifo",
                    [](const test::TTempDir& d, const QString& target) {
                      return test::MakeFifo(d.File("pipe")) && test::MakeSymlink("pipe", target) ? QString() : "no link";
                    },
                    "a FIFO"},
        TTargetCase{"DanglingLink",
                    [](const test::TTempDir&, const QString& target) {
                      return test::MakeSymlink("elsewhere.m3u", target) ? QString() : "no link";
                    },
                    "symbolic link"},
        TTargetCase{"LinkToARegularFile",
                    [](const test::TTempDir& d, const QString& target) {
                      d.Write("real.m3u", "old");
                      return test::MakeSymlink("real.m3u", target) ? QString() : "no link";
                    },
                    nullptr}),
    [](const ::testing::TestParamInfo<TTargetCase>& paramInfo) { return std::string(paramInfo.param.Label); });

}  // namespace
}  // namespace jz
