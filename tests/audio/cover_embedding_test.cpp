#include "audio/cover_embedding.h"

#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;

const QByteArray kNewPicture = QByteArray("\xFF\xD8\xFF\xE0new-picture", 15).repeated(20);

// What TagLib sees of the file's pictures and text frames.
struct TSeenPicture {
  std::string mime;
  int type;
  std::string description;
  QByteArray bytes;
};

struct TTagLibView {
  bool hasTag = false;
  std::vector<std::string> frameIds;  // in tag order
  std::vector<TSeenPicture> pictures;
  std::string Text(const char* id) const { return texts.count(id) ? texts.at(id) : std::string("<none>"); }
  std::map<std::string, std::string> texts;
};

TTagLibView ReadWithTagLib(const QString& path) {
  TTagLibView view;
  TagLib::MPEG::File file(path.toUtf8().constData(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (tag == nullptr) return view;
  view.hasTag = true;
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    const std::string id(frame->frameID().data(), frame->frameID().size());
    view.frameIds.push_back(id);
    if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      view.pictures.push_back({pic->mimeType().to8Bit(true), static_cast<int>(pic->type()),
                               pic->description().to8Bit(true),
                               QByteArray(pic->picture().data(), static_cast<qsizetype>(pic->picture().size()))});
    } else {
      view.texts[id] = frame->toString().to8Bit(true);
    }
  }
  return view;
}

class CoverEmbeddingTest : public ::testing::Test {
 protected:
  TAudioFile Record(const QString& path, const QString& artist = "X", const QString& album = "Y") {
    TAudioFile r;
    r.FileName = path;
    r.Artist = artist;
    r.Album = album;
    r.Title = "Song";
    r.Track = 5;
    r.Year = "1999";
    r.Comment = "note";
    r.Genre = "Rock";
    return r;
  }
  QString WriteFile(const QByteArray& tag, const QByteArray& id3v1 = {}) {
    original_ = test::Mp3Bytes(tag, id3v1);
    return dir_.Write("song.mp3", original_);
  }
  void ExpectAudioUnchanged(const QString& path) {
    EXPECT_EQ(test::BytesBehindTag(test::TTempDir::Read(path)), test::BytesBehindTag(original_));
  }
  test::TTempDir dir_;
  QByteArray original_;
};

TEST_F(CoverEmbeddingTest, ReplacesTheOnlyFrontCover) {
  const QString path = WriteFile(TID3Builder(3)
                                     .Text("TIT2", "Title")
                                     .Frame("APIC", PictureContent(3, "image/png", 3, "old", "OLDBYTES"))
                                     .Text("TPE1", "Artist")
                                     .Padding(100)
                                     .Build());
  EXPECT_EQ(EmbedCover(Record(path), "image/jpg", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"TIT2", "APIC", "TPE1"}));
  ASSERT_EQ(view.pictures.size(), 1u);
  EXPECT_EQ(view.pictures[0].mime, "image/jpg");
  EXPECT_EQ(view.pictures[0].type, 3);
  EXPECT_EQ(view.pictures[0].description, "X : Y");
  EXPECT_EQ(view.pictures[0].bytes, kNewPicture);
  // An existing tag keeps its texts; the record's are not written.
  EXPECT_EQ(view.Text("TIT2"), "Title");
  EXPECT_EQ(view.Text("TPE1"), "Artist");
  EXPECT_EQ(view.Text("TALB"), "<none>");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, OnlyTheFirstOfTwoFrontCovers) {
  const QString path = WriteFile(TID3Builder(3)
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 3, "a", "FIRST"))
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 3, "b", "SECOND"))
                                     .Build());
  EXPECT_EQ(EmbedCover(Record(path), "image/png", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0].bytes, kNewPicture);
  EXPECT_EQ(view.pictures[0].mime, "image/png");
  EXPECT_EQ(view.pictures[1].bytes, QByteArray("SECOND"));
  EXPECT_EQ(view.pictures[1].description, "b");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, BackCoverWithAnotherDescriptionStays) {
  const QString path = WriteFile(TID3Builder(3)
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 4, "back", "BACK"))
                                     .Text("TIT2", "Title")
                                     .Build());
  EXPECT_EQ(EmbedCover(Record(path), "image/jpg", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"APIC", "TIT2", "APIC"}));
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0].type, 4);
  EXPECT_EQ(view.pictures[0].bytes, QByteArray("BACK"));
  EXPECT_EQ(view.pictures[1].type, 3);
  EXPECT_EQ(view.pictures[1].description, "X : Y");
  EXPECT_EQ(view.pictures[1].bytes, kNewPicture);
}

TEST_F(CoverEmbeddingTest, BackCoverWithTheSameDescriptionBecomesTheFrontCover) {
  const QString path =
      WriteFile(TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 4, "", "BACK")).Build());
  // Without an album the description is empty, as the back cover's is.
  EXPECT_EQ(EmbedCover(Record(path, "X", ""), "image/jpg", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  ASSERT_EQ(view.pictures.size(), 1u);
  EXPECT_EQ(view.pictures[0].type, 3);
  EXPECT_EQ(view.pictures[0].description, "");
  EXPECT_EQ(view.pictures[0].bytes, kNewPicture);
}

TEST_F(CoverEmbeddingTest, FileWithoutTagGetsTheRecordsTexts) {
  const QString path = WriteFile({}, test::Id3v1Bytes({.title = "Old", .artist = "X", .album = "Y", .track = 5}));
  EXPECT_EQ(EmbedCover(Record(path), "image/jpg", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  ASSERT_TRUE(view.hasTag);
  EXPECT_EQ(view.Text("TPE1"), "X");
  EXPECT_EQ(view.Text("TIT2"), "Song");
  EXPECT_EQ(view.Text("TALB"), "Y");
  EXPECT_EQ(view.Text("TRCK"), "5");
  EXPECT_EQ(view.Text("TDRC"), "1999");  // TagLib reads a version 2.3 TYER as TDRC
  EXPECT_EQ(view.Text("COMM"), "note");
  EXPECT_EQ(view.Text("TCON"), "Rock");  // TagLib resolves the (17) reference
  ASSERT_EQ(view.pictures.size(), 1u);
  EXPECT_EQ(view.pictures[0].description, "X : Y");
  EXPECT_EQ(view.pictures[0].bytes, kNewPicture);
  // The audio and the ID3v1 record are carried over unchanged.
  EXPECT_EQ(test::BytesBehindTag(test::TTempDir::Read(path)), original_);
}

TEST_F(CoverEmbeddingTest, TrackZeroIsWrittenAsText) {
  const QString path = WriteFile({});
  TAudioFile record = Record(path, "", "");
  record.Track = 0;
  record.Title = path;
  EXPECT_EQ(EmbedCover(record, "image/jpg", kNewPicture), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  EXPECT_EQ(view.Text("TRCK"), "0");
  EXPECT_EQ(view.Text("TIT2"), path.toStdString());
  ASSERT_EQ(view.pictures.size(), 1u);
  EXPECT_EQ(view.pictures[0].description, "");
}

TEST_F(CoverEmbeddingTest, MissingFileIsNamedAndNotCreated) {
  const QString path = dir_.File("gone.mp3");
  const TResultCode code = EmbedCover(Record(path), "image/jpg", kNewPicture);
  EXPECT_NE(code, rc::Success);
  EXPECT_EQ(code, rc::FileNotFound);
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CoverEmbeddingTest, DescriptionNeedsArtistAndAlbum) {
  TAudioFile r;
  EXPECT_EQ(CoverDescription(r), "");
  r.Artist = "A";
  EXPECT_EQ(CoverDescription(r), "");
  r.Album = "B";
  EXPECT_EQ(CoverDescription(r), "A : B");
  r.Artist.clear();
  EXPECT_EQ(CoverDescription(r), "");
}

TEST_F(CoverEmbeddingTest, RemoveDeletesEveryPictureAndKeepsTheRest) {
  const QString path = WriteFile(TID3Builder(3)
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 3, "f", "FRONT"))
                                     .Text("TIT2", "Title")
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 4, "b", "BACK"))
                                     .Frame("APIC", PictureContent(3, "image/png", 8, "a", "ARTIST"))
                                     .Text("TPE1", "Artist")
                                     .Build());
  EXPECT_EQ(RemoveAllPictures(Record(path)), rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"TIT2", "TPE1"}));
  EXPECT_EQ(view.Text("TIT2"), "Title");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, RemoveLeavesAFileWithoutTagUntouched) {
  const QString path = WriteFile({}, test::Id3v1Bytes({.title = "Old"}));
  EXPECT_EQ(RemoveAllPictures(Record(path)), rc::NoTag);
  EXPECT_EQ(test::TTempDir::Read(path), original_);
}

TEST_F(CoverEmbeddingTest, RemoveWritesATagWithoutPictures) {
  const QString path = WriteFile(TID3Builder(3).Text("TIT2", "Title").Padding(50).Build());
  // Nothing to remove: the tag as written would be the same bytes, so none are written.
  EXPECT_EQ(RemoveAllPictures(Record(path)), rc::NothingToDo);
  EXPECT_EQ(ReadWithTagLib(path).Text("TIT2"), "Title");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, RemoveOnAMissingFileIsNamed) {
  EXPECT_EQ(RemoveAllPictures(Record(dir_.File("gone.mp3"))), rc::FileNotFound);
}

TEST_F(CoverEmbeddingTest, Version22And24Tags) {
  for (quint8 version : {2, 4}) {
    const QByteArray id = version == 2 ? "PIC" : "APIC";
    const QByteArray format = version == 2 ? "JPG" : "image/jpeg";
    const QString path = WriteFile(TID3Builder(version)
                                       .Frame(version == 2 ? "TT2" : "TIT2", test::TextContent("Title"))
                                       .Frame(id, PictureContent(version, format, 3, "old", "OLD"))
                                       .Padding(20)
                                       .Build());
    EXPECT_EQ(EmbedCover(Record(path), "image/png", kNewPicture), rc::Success) << int(version);
    const TTagLibView view = ReadWithTagLib(path);
    ASSERT_EQ(view.pictures.size(), 1u) << int(version);
    EXPECT_EQ(view.pictures[0].bytes, kNewPicture);
    EXPECT_EQ(view.pictures[0].type, 3);
    ExpectAudioUnchanged(path);
  }
}

}  // namespace
}  // namespace jz
