#include "folder/file_job.h"

#include "base/file_names.h"
#include "covers/png_codec.h"
#include "folder/folder_state.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;

// The bytes of the first front cover that TagLib finds, or nothing.
QByteArray FrontCoverBytes(const QString& path, QByteArray* mime = nullptr) {
  TagLib::MPEG::File file(path.toUtf8().constData(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (tag == nullptr) return {};
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (pic != nullptr && pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
      if (mime) *mime = QByteArray::fromStdString(pic->mimeType().to8Bit());
      return QByteArray(pic->picture().data(), static_cast<qsizetype>(pic->picture().size()));
    }
  }
  return {};
}

int PictureCount(const QString& path) {
  TagLib::MPEG::File file(path.toUtf8().constData(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  return tag == nullptr ? 0 : static_cast<int>(tag->frameList("APIC").size());
}

QByteArray PngOf(int width, int height) {
  TPicture picture;
  picture.Allocate(width, height);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  QByteArray bytes;
  EXPECT_TRUE(EncodePng(picture, bytes).Ok());
  return bytes;
}

class FileJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three files with a tag holding an old front cover, one without a tag.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      dir_.Write(name, test::Mp3Bytes(TID3Builder(3)
                                          .Text("TIT2", name)
                                          .Frame("APIC", PictureContent(3, "image/jpeg", 3, "", "OLD"))
                                          .Build()));
    }
    dir_.Write("plain.mp3", test::Mp3Bytes());
    cover_ = dir_.Write("front.png", PngOf(40, 30));
    state_.LoadFolder(dir_.Path());
    ASSERT_EQ(state_.AudioFileCount(), 4);
  }
  int IndexOf(const char* name) const {
    for (int i = 0; i < state_.AudioFileCount(); ++i) {
      if (state_.AudioFiles()[i]->FileNamePart() == name) return i;
    }
    ADD_FAILURE() << name;
    return -1;
  }
  QString PathOf(const char* name) const { return dir_.File(name); }

  test::TTempDir dir_;
  QString cover_;
  TFolderState state_;
};

TEST_F(FileJobTest, EmbedsThePreparedCoverIntoEveryFile) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok()) << report.Error().toStdString();
  EXPECT_EQ(report.Value().Changed.size(), 4);
  EXPECT_TRUE(report.Value().Failed.empty());
  // At full size a .png is embedded byte for byte with image/png.
  const QByteArray png = test::TTempDir::Read(cover_);
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "plain.mp3"}) {
    QByteArray mime;
    EXPECT_EQ(FrontCoverBytes(PathOf(name), &mime), png) << name;
    EXPECT_EQ(mime, "image/png") << name;
    EXPECT_EQ(PictureCount(PathOf(name)), 1) << name;
  }
}

TEST_F(FileJobTest, ChangedFilesInListOrder) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok());
  QStringList listed;
  for (const auto& f : state_.AudioFiles()) listed.append(f->FileName);
  EXPECT_EQ(report.Value().Changed, listed);
}

TEST_F(FileJobTest, OnlyTheChosenRecords) {
  const int a = IndexOf("a.mp3");
  const int c = IndexOf("c.mp3");
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0, std::vector<int>{c, a, a, 99, -1});
  ASSERT_TRUE(report.Ok());
  EXPECT_EQ(report.Value().Changed.size(), 2);
  EXPECT_EQ(report.Value().Changed.first(), state_.AudioFiles()[std::min(a, c)]->FileName);
  EXPECT_EQ(FrontCoverBytes(PathOf("b.mp3")), QByteArray("OLD"));
  EXPECT_NE(FrontCoverBytes(PathOf("a.mp3")), QByteArray("OLD"));
  EXPECT_NE(FrontCoverBytes(PathOf("c.mp3")), QByteArray("OLD"));
}

TEST_F(FileJobTest, NoChosenRecordChangesNothing) {
  const QByteArray before = test::TTempDir::Read(PathOf("a.mp3"));
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 1, std::vector<int>{});
  ASSERT_TRUE(report.Ok());
  EXPECT_TRUE(report.Value().Changed.isEmpty());
  EXPECT_EQ(test::TTempDir::Read(PathOf("a.mp3")), before);
}

TEST_F(FileJobTest, ScaledCoverIsTheSameForEveryFile) {
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 4);  // 64: not larger, so unscaled
  ASSERT_TRUE(report.Ok());
  const QByteArray first = FrontCoverBytes(PathOf("a.mp3"));
  EXPECT_EQ(first, test::TTempDir::Read(cover_));
  const QString big = dir_.Write("big.png", PngOf(200, 100));
  ASSERT_TRUE(EmbedCoverJob(state_.AudioFiles(), big, 3).Ok());  // 128 < 200 but not < 100: unscaled
  EXPECT_EQ(FrontCoverBytes(PathOf("b.mp3")), test::TTempDir::Read(big));
  const QString huge = dir_.Write("huge.png", PngOf(300, 200));
  ASSERT_TRUE(EmbedCoverJob(state_.AudioFiles(), huge, 3).Ok());  // scaled to fit 128
  const QByteArray scaled = FrontCoverBytes(PathOf("a.mp3"));
  EXPECT_NE(scaled, test::TTempDir::Read(huge));
  for (const char* name : {"b.mp3", "c.mp3", "plain.mp3"}) EXPECT_EQ(FrontCoverBytes(PathOf(name)), scaled) << name;
}

TEST_F(FileJobTest, UnreadableCoverTouchesNoFile) {
  const QString broken = dir_.Write("broken.png", "not a picture");
  QList<QByteArray> before;
  for (const auto& f : state_.AudioFiles()) before.append(test::TTempDir::Read(f->FileName));
  for (int size : {0, 1}) {
    for (const QString& cover : {broken, dir_.File("missing.jpg"), dir_.Write("cover.gif", "GIF89a")}) {
      const auto report = EmbedCoverJob(state_.AudioFiles(), cover, size);
      EXPECT_FALSE(report.Ok()) << cover.toStdString() << " " << size;
      EXPECT_FALSE(report.Error().isEmpty());
    }
  }
  for (std::size_t i = 0; i < state_.AudioFiles().size(); ++i) {
    EXPECT_EQ(test::TTempDir::Read(state_.AudioFiles()[i]->FileName), before[static_cast<qsizetype>(i)]);
  }
}

TEST_F(FileJobTest, EmptyListStillPreparesTheCover) {
  TAudioFileList none;
  EXPECT_TRUE(EmbedCoverJob(none, cover_, 1).Ok());
  EXPECT_FALSE(EmbedCoverJob(none, dir_.File("missing.png"), 1).Ok());
}

TEST_F(FileJobTest, AFailingFileIsNamedAndTheOthersGoOn) {
  ASSERT_TRUE(QFile::remove(PathOf("b.mp3")));
  const auto report = EmbedCoverJob(state_.AudioFiles(), cover_, 0);
  ASSERT_TRUE(report.Ok());
  EXPECT_EQ(report.Value().Changed.size(), 3);
  ASSERT_EQ(report.Value().Failed.size(), 1u);
  EXPECT_EQ(report.Value().Failed[0].Path, PathOf("b.mp3"));
  EXPECT_EQ(report.Value().Failed[0].Code, rc::FileNotFound);
  EXPECT_EQ(report.Value().Failed[0].Reason, DescribeResultCode(rc::FileNotFound));
  EXPECT_FALSE(QFile::exists(PathOf("b.mp3")));
  EXPECT_EQ(DescribeFailures(report.Value()), PathOf("b.mp3") + ": " + DescribeResultCode(rc::FileNotFound));
}

TEST_F(FileJobTest, RemoveSortsOutChangedUnchangedAndFailed) {
  ASSERT_TRUE(QFile::remove(PathOf("c.mp3")));
  const QByteArray plainBefore = test::TTempDir::Read(PathOf("plain.mp3"));
  const TFileJobReport report = RemovePicturesJob(state_.AudioFiles());
  QStringList changed = report.Changed;
  changed.sort();
  EXPECT_EQ(changed, (QStringList{PathOf("a.mp3"), PathOf("b.mp3")}));
  EXPECT_EQ(report.Unchanged, QStringList{PathOf("plain.mp3")});
  ASSERT_EQ(report.Failed.size(), 1u);
  EXPECT_EQ(report.Failed[0].Path, PathOf("c.mp3"));
  EXPECT_EQ(PictureCount(PathOf("a.mp3")), 0);
  EXPECT_EQ(test::TTempDir::Read(PathOf("plain.mp3")), plainBefore);
}

TEST_F(FileJobTest, RemoveOnlyTheChosen) {
  const TFileJobReport report = RemovePicturesJob(state_.AudioFiles(), std::vector<int>{IndexOf("b.mp3")});
  EXPECT_EQ(report.Changed, QStringList{PathOf("b.mp3")});
  EXPECT_EQ(PictureCount(PathOf("b.mp3")), 0);
  EXPECT_EQ(PictureCount(PathOf("a.mp3")), 1);
}

TEST(DescribeResultCode, EveryCodeHasAText) {
  QStringList texts;
  for (int code = 0; code <= 16; ++code) {
    const QString text = DescribeResultCode(static_cast<TResultCode>(code));
    EXPECT_FALSE(text.isEmpty()) << code;
    texts.append(text);
  }
  EXPECT_EQ(DescribeResultCode(200), "error code 200");
}

}  // namespace
}  // namespace jz

namespace jz {
namespace {

TEST(DescribeFailures, NamesThatAreNotUtf8ShowReplacementCharacters) {
  TFileJobReport report;
  report.Failed.push_back({DecodeFileName("/m/caf\xe9.mp3"), rc::NotRegularFile, DescribeResultCode(rc::NotRegularFile)});
  EXPECT_EQ(DescribeFailures(report), QStringLiteral("/m/caf") + QChar(QChar::ReplacementCharacter) +
                                          QStringLiteral(".mp3: not a regular file"));
}

}  // namespace
}  // namespace jz
