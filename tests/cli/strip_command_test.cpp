/*
 * Runs the strip subcommand, which removes the pictures from the ID3v2 tags in a folder, and
 * checks what it did to the files as well as what it reported. The fixture writes two files with
 * pictures and one without a tag, and keeps their bytes for comparison. The tests then read the
 * files back, by TagLib for the frames that are left and as raw bytes for what must not change.
 * Since strip changes files in place, each test starts from a newly written folder.
 */
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;
using test::TTempDir;

test::TCliRun Strip(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, QStringList{"strip"} + args); }

// Frame ids as TagLib sees them, in tag order.
QStringList TagLibFrames(const QString& path) {
  // TagLib is a reader independent of the program under test, so a tag that only the program
  // itself could read would show up here.
  TagLib::MPEG::File file(path.toUtf8().constData(), false);
  QStringList ids;
  // The false keeps TagLib from creating a tag, so a file without one gives an empty list.
  if (TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false)) {
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
      // The size is passed along because the frame id's bytes need not end in a null.
      ids.append(QString::fromLatin1(frame->frameID().data(), static_cast<qsizetype>(frame->frameID().size())));
    }
  }
  return ids;
}

class StripCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.mp3", "b.mp3"}) {
      // Pictures and text frames alternate, so removal has to close gaps inside the tag and keep
      // TIT2 before TPE1. The ID3v1 tag at the end must survive along with the audio.
      const QByteArray bytes = test::Mp3Bytes(TID3Builder(3)
                                                  .Frame("APIC", PictureContent(3, "image/jpeg", 3, "f", "FRONT"))
                                                  .Text("TIT2", name)
                                                  .Frame("APIC", PictureContent(3, "image/png", 4, "b", "BACK"))
                                                  .Text("TPE1", "Artist")
                                                  .Padding(200)
                                                  .Build(),
                                              test::Id3v1Bytes({.title = "v1"}));
      original_[name] = bytes;
      dir_.Write(name, bytes);
    }
    plain_ = test::Mp3Bytes();
    dir_.Write("plain.mp3", plain_);
  }
  TTempDir dir_;
  // Keyed by file name. operator[] adds an empty entry for an unknown name, so look up just the
  // two names written in SetUp.
  std::map<std::string, QByteArray> original_;
  // The file without an ID3v2 tag, which strip has to leave byte for byte as it is.
  QByteArray plain_;
};

TEST_F(StripCommandTest, RemovesEveryPictureAndKeepsEveryAudioByte) {
  const auto run = Strip({dir_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.isEmpty());
  EXPECT_TRUE(run.Err.isEmpty());
  for (const char* name : {"a.mp3", "b.mp3"}) {
    EXPECT_EQ(TagLibFrames(dir_.File(name)), (QStringList{"TIT2", "TPE1"})) << name;
    // Just the part behind the tag is compared, as the tag itself changes and may change its
    // length.
    EXPECT_EQ(test::BytesBehindTag(TTempDir::Read(dir_.File(name))), test::BytesBehindTag(original_[name])) << name;
  }
  EXPECT_EQ(TTempDir::Read(dir_.File("plain.mp3")), plain_);
}

TEST_F(StripCommandTest, OnlyTheNamedFiles) {
  const auto run = Strip({dir_.Path(), "--only", "b.mp3", "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  // A file that is not named stays as it was, though it has pictures to remove.
  EXPECT_EQ(TTempDir::Read(dir_.File("a.mp3")), original_["a.mp3"]);
  EXPECT_EQ(TagLibFrames(dir_.File("b.mp3")), (QStringList{"TIT2", "TPE1"}));
  const QJsonObject summary = run.Json().object();
  EXPECT_EQ(summary["changed"].toArray(), QJsonArray{dir_.File("b.mp3")});
  EXPECT_TRUE(summary["failed"].toArray().isEmpty());
}

TEST_F(StripCommandTest, JsonSummary) {
  const auto run = Strip({"--json", dir_.Path()});
  ASSERT_EQ(run.Exit, 0);
  const QJsonObject summary = run.Json().object();
  EXPECT_EQ(summary.keys(), (QStringList{"changed", "failed", "unchanged"}));
  EXPECT_EQ(summary["changed"].toArray().size(), 2);
  EXPECT_EQ(summary["unchanged"].toArray(), QJsonArray{dir_.File("plain.mp3")});
  // Looks at the raw output, because the parsed object sorts its keys. With its opening quote the
  // search text cannot match inside "unchanged".
  EXPECT_LT(run.Out.indexOf("\"changed\""), run.Out.indexOf("\"failed\""));
}

TEST_F(StripCommandTest, FilesThatCannotBeChangedAreNamed) {
  // A tag that claims to reach beyond the end of the file was not read
  // cleanly and is never written over.
  const QByteArray broken =
      TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "", "X")).DeclaredSize(100000).Build();
  const QString path = dir_.Write("broken.mp3", broken);
  const auto run = Strip({dir_.Path(), "--json"});
  // One file that fails makes the status 1, though the others are dealt with.
  EXPECT_EQ(run.Exit, 1);
  const QJsonArray failed = run.Json().object()["failed"].toArray();
  ASSERT_EQ(failed.size(), 1);
  const QJsonObject failure = failed[0].toObject();
  EXPECT_EQ(failure.keys(), (QStringList{"code", "path", "reason"}));
  EXPECT_EQ(failure["path"].toString(), path);
  EXPECT_GT(failure["code"].toInt(), 0);
  // The whole of the error output is compared: one line for the failed file, with the same reason
  // as in the JSON, and nothing about the others.
  EXPECT_EQ(run.Err, path + ": " + failure["reason"].toString() + "\n");
  EXPECT_EQ(TTempDir::Read(path), broken);
  // The other files were still changed.
  EXPECT_EQ(run.Json().object()["changed"].toArray().size(), 2);
}

// Nothing to remove is nothing written: a tag without pictures keeps its
// bytes and its modification time and is reported unchanged, as a file
// without a tag is.
TEST_F(StripCommandTest, ATagWithoutPicturesIsLeftAsItIs) {
  const QByteArray bare = test::Mp3Bytes(TID3Builder(3).Text("TIT2", "bare").Padding(100).Build());
  const QString path = dir_.Write("bare.mp3", bare);
  // A time far in the past, so that any write would move it visibly.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    QFile f(path);
    // setFileTime needs an open file, and ReadWrite opens it without truncating, which WriteOnly
    // would not.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  // --only takes several names, up to the next option.
  const auto run = Strip({dir_.Path(), "--only", "bare.mp3", "plain.mp3", "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonObject summary = run.Json().object();
  EXPECT_TRUE(summary["changed"].toArray().isEmpty());
  EXPECT_EQ(summary["unchanged"].toArray(), (QJsonArray{path, dir_.File("plain.mp3")}));
  EXPECT_EQ(TTempDir::Read(path), bare);
  EXPECT_EQ(QFileInfo(path).lastModified(), old);
}

// Removing a large picture gives its space back: the file is rewritten with a
// small tag instead of keeping hundreds of kilobytes of padding.
TEST_F(StripCommandTest, RemovingALargePictureGivesItsSpaceBack) {
  const QByteArray audio = test::Mp3Bytes();
  const QByteArray big(600000, 'p');
  // The picture makes up nearly the whole tag: 600000 bytes of it against 1000 of padding and a
  // short title.
  const QByteArray tag = TID3Builder(3).Text("TIT2", "Title").Frame("APIC", PictureContent(3, "image/jpeg", 3, "", big)).Padding(1000).Build();
  const QString path = dir_.Write("big.mp3", tag + audio);
  ASSERT_EQ(Strip({dir_.Path(), "--only", "big.mp3"}).Exit, 0);
  const qint64 size = QFileInfo(path).size();
  // Leaves the new tag with its padding less than 8 KiB. Keeping the old tag size would exceed
  // that by more than half a million bytes.
  EXPECT_LT(size, audio.size() + 8192) << size;
  EXPECT_EQ(TTempDir::Read(path).right(audio.size()), audio);
  EXPECT_EQ(TagLibFrames(path), QStringList{"TIT2"});
}

// A name that is not in the folder is a usage error, and a.mp3 keeping its bytes shows that
// nothing was stripped on the way.
TEST_F(StripCommandTest, UnknownNameOrUsage) {
  const auto run = Strip({dir_.Path(), "--only", "nope.mp3"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_TRUE(run.Err.contains("nope.mp3"));
  EXPECT_EQ(TTempDir::Read(dir_.File("a.mp3")), original_["a.mp3"]);
  EXPECT_EQ(Strip({}).Exit, 2);
  EXPECT_EQ(Strip({dir_.Path(), "--only"}).Exit, 2);
  // An option behind --only is not taken as a file name, so the list of names is empty and the
  // call is refused.
  EXPECT_EQ(Strip({dir_.Path(), "--only", "--json"}).Exit, 2);
  EXPECT_EQ(Strip({dir_.File("absent")}).Exit, 1);
}

TEST_F(StripCommandTest, DryRunSaysWhichPicturesWouldGoAndWritesNothing) {
  const auto run = Strip({"--dry-run", dir_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QStringList lines = QString::fromUtf8(run.Out).split('\n', Qt::SkipEmptyParts);
  // One line for the folder and one for each of the three files; the empty part behind the last
  // newline is dropped by the split.
  ASSERT_EQ(lines.size(), 4) << run.Out.toStdString();
  EXPECT_EQ(lines[0], "folder\t" + dir_.Path() + "/");
  EXPECT_TRUE(lines.contains("remove\t" + dir_.File("a.mp3") + "\t2 picture(s)"));
  EXPECT_TRUE(lines.contains("keep\t" + dir_.File("plain.mp3") + "\tno ID3v2 tag"));
  // -n is the short form of --dry-run. No strip has run in this test, so the JSON run sees the
  // same files as the text run.
  const auto json = Strip({"-n", "--json", dir_.Path()});
  ASSERT_EQ(json.Exit, 0);
  const QJsonArray files = json.Json().object()["files"].toArray();
  ASSERT_EQ(files.size(), 3);
  for (const QJsonValue& value : files) {
    const QJsonObject file = value.toObject();
    const bool plain = file["path"].toString().endsWith("plain.mp3");
    EXPECT_EQ(file["action"].toString(), plain ? "keep" : "remove");
    if (!plain) {
      EXPECT_EQ(file["pictures"].toInt(), 2);
    }
  }
  // Checked after both dry runs, so a write by either would show.
  for (const char* name : {"a.mp3", "b.mp3"}) EXPECT_EQ(TTempDir::Read(dir_.File(name)), original_[name]);
  EXPECT_EQ(TTempDir::Read(dir_.File("plain.mp3")), plain_);
}

}  // namespace
}  // namespace jz
