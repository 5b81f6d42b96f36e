/*
 * Puts covers into MP3 files with EmbedCover, takes them out with RemoveAllPictures and checks
 * what is on disk afterwards. The usual path is to build a tag, write it with test audio through
 * the fixture, run the call on a record and read the result with TagLib, so that a reader
 * independent of the code under test judges the tag. The fixture keeps the bytes it wrote last,
 * and the audio, or the whole file when nothing may change, is compared with them. The tests also
 * fix which picture is replaced, when a new tag may be made and which result codes go with an
 * untouched file.
 */
#include "audio/cover_embedding.h"

#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;

// 15 bytes repeated 20 times, 300 in all, which is more than the padding of any tag it is embedded
// into here.
const QByteArray kNewPicture = QByteArray("\xFF\xD8\xFF\xE0new-picture", 15).repeated(20);

// What TagLib sees of the file's pictures and text frames.
struct TTagLibView {
  bool hasTag = false;
  std::vector<std::string> frameIds;  // in tag order
  std::vector<test::TTagLibPicture> pictures;
  // The marker keeps a missing frame apart from a frame whose text is empty.
  std::string Text(const char* id) const { return texts.count(id) ? texts.at(id) : std::string("<none>"); }
  // Keyed by frame id, so of several text frames with the same id only the last one is kept.
  std::map<std::string, std::string> texts;
};

TTagLibView ReadWithTagLib(const QString& path) {
  TTagLibView view;
  // The false skips the audio properties; only the tag is wanted.
  TagLib::MPEG::File file(path.toUtf8().constData(), false);
  // With false TagLib makes no tag of its own, so a file without one gives a null pointer and the
  // view stays empty with hasTag false.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (tag == nullptr) return view;
  view.hasTag = true;
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    const std::string id(frame->frameID().data(), frame->frameID().size());
    view.frameIds.push_back(id);
    // Pictures have their own list. Leaving them out here lets a test compare the whole map with
    // the texts it expects.
    if (dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame) == nullptr)
      view.texts[id] = frame->toString().to8Bit(true);
  }
  view.pictures = test::TagLibPictures(path);
  return view;
}

// gtest makes a new fixture object for each test, so every test starts with a new folder and an
// empty original_.
class CoverEmbeddingTest : public ::testing::Test {
 protected:
  // Fills a record by hand, without reading the file, which also allows a path where no file
  // exists. Its title "Song" differs from the "Title" in the test tags, so a record text that
  // slipped into an existing tag would show.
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
  // Each call replaces song.mp3 and original_ together, so a test that loops over cases can call
  // it again. Comparisons with original_ refer to the latest call.
  QString WriteFile(const QByteArray& tag, const QByteArray& id3v1 = {}) {
    original_ = test::Mp3Bytes(tag, id3v1);
    return dir_.Write("song.mp3", original_);
  }
  // Needs a WriteFile before it. An embed may change the length of the tag, so each side is cut at
  // the end of its own tag instead of comparing equal offsets.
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
  // The 8 bytes of the old picture and the 100 bytes of padding cannot take the 300 new ones, so
  // the tag has to grow and the audio has to move.
  EXPECT_EQ(EmbedCover(Record(path), "image/jpg", kNewPicture).Code, rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  // The new picture takes the place of the old frame; deleting and appending would give TIT2,
  // TPE1, APIC.
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"TIT2", "APIC", "TPE1"}));
  ASSERT_EQ(view.pictures.size(), 1u);
  EXPECT_EQ(view.pictures[0].Mime, "image/jpg");
  EXPECT_EQ(view.pictures[0].Type, 3);
  EXPECT_EQ(view.pictures[0].Description, "X : Y");
  EXPECT_EQ(view.pictures[0].Bytes, kNewPicture);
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
  EXPECT_EQ(EmbedCover(Record(path), "image/png", kNewPicture).Code, rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0].Bytes, kNewPicture);
  // The type given by the caller is stored as it is: the same bytes go in as image/jpg in other
  // tests.
  EXPECT_EQ(view.pictures[0].Mime, "image/png");
  EXPECT_EQ(view.pictures[1].Bytes, QByteArray("SECOND"));
  EXPECT_EQ(view.pictures[1].Description, "b");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, BackCoverWithAnotherDescriptionStays) {
  const QString path = WriteFile(TID3Builder(3)
                                     .Frame("APIC", PictureContent(3, "image/jpeg", 4, "back", "BACK"))
                                     .Text("TIT2", "Title")
                                     .Build());
  EXPECT_EQ(EmbedCover(Record(path), "image/jpg", kNewPicture).Code, rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  // With no front cover to replace, the new frame goes behind the last frame of the tag, not next
  // to the other picture.
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"APIC", "TIT2", "APIC"}));
  ASSERT_EQ(view.pictures.size(), 2u);
  EXPECT_EQ(view.pictures[0].Type, 4);
  EXPECT_EQ(view.pictures[0].Bytes, QByteArray("BACK"));
  EXPECT_EQ(view.pictures[1].Type, 3);
  EXPECT_EQ(view.pictures[1].Description, "X : Y");
  EXPECT_EQ(view.pictures[1].Bytes, kNewPicture);
}

// Only a front cover is ever replaced, and the new one never shares its
// description with another picture frame (readers that key pictures by
// description would keep only one): blanks are added until it is unique.
struct TSetPicture {
  int type;
  std::string description;
  QByteArray bytes;  // "NEW" stands for the embedded picture
  // Used only to build the frame. The comparison looks at type, description and bytes, so the
  // expected rows leave it out.
  quint8 encoding = 0;
};

struct TFrontCoverCase {
  const char* name;
  std::vector<TSetPicture> before;
  // When empty, the description to start from is empty too, since "X : Y" needs both artist and
  // album.
  QString album;  // the artist is always X
  // All pictures of the tag in their order, the untouched ones included.
  std::vector<TSetPicture> after;
};

TEST_F(CoverEmbeddingTest, OnlyAFrontCoverIsReplacedAndDescriptionsStayUnique) {
  // One blank at a time is added at the end. With an empty album the search starts from "": in the
  // second case "" and " " are taken, so two blanks are stored. In the case with the encodings "X
  // : Y" is taken bare, with one blank and with two, so the new picture gets three. The frame
  // being replaced is left out of the search, but a second front cover is not.
  const TFrontCoverCase cases[] = {
      {"a back cover with the same empty description stays",
       {{4, "", "BACK"}},
       "",
       {{4, "", "BACK"}, {3, " ", "NEW"}}},
      {"blanks are added until no other picture has the description",
       {{4, "", "BACK"}, {8, " ", "ARTIST"}},
       "",
       {{4, "", "BACK"}, {8, " ", "ARTIST"}, {3, "  ", "NEW"}}},
      {"the replaced front cover gets a blank when a back cover holds the description",
       {{3, "old", "OLD"}, {4, "X : Y", "BACK"}},
       "Y",
       {{3, "X : Y ", "NEW"}, {4, "X : Y", "BACK"}}},
      {"the replaced front cover's own description is no conflict",
       {{3, "X : Y", "OLD"}},
       "Y",
       {{3, "X : Y", "NEW"}}},
      {"descriptions are compared as stored, blanks included",
       {{4, "X : Y ", "BACK"}},
       "Y",
       {{4, "X : Y ", "BACK"}, {3, "X : Y", "NEW"}}},
      {"and in every text encoding",
       {{4, "X : Y", "BACK", 1}, {5, "X : Y ", "LEAFLET", 2}, {6, "X : Y  ", "MEDIA", 3}},
       "Y",
       {{4, "X : Y", "BACK"}, {5, "X : Y ", "LEAFLET"}, {6, "X : Y  ", "MEDIA"}, {3, "X : Y   ", "NEW"}}},
      {"a second front cover holding the description keeps it",
       {{3, "a", "FIRST"}, {3, "X : Y", "SECOND"}},
       "Y",
       {{3, "X : Y ", "NEW"}, {3, "X : Y", "SECOND"}}},
  };
  for (const TFrontCoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    TID3Builder builder(3);
    for (const TSetPicture& p : c.before) {
      builder.Frame("APIC", PictureContent(3, "image/jpeg", static_cast<quint8>(p.type),
                                           QString::fromStdString(p.description), p.bytes, p.encoding));
    }
    const QString path = WriteFile(builder.Build());
    EXPECT_EQ(EmbedCover(Record(path, "X", c.album), "image/jpg", kNewPicture).Code, rc::Success);
    const TTagLibView view = ReadWithTagLib(path);
    // Ends the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(view.pictures.size(), c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(view.pictures[i].Type, c.after[i].type) << i;
      EXPECT_EQ(view.pictures[i].Description, QString::fromStdString(c.after[i].description)) << i;
      EXPECT_EQ(view.pictures[i].Bytes, c.after[i].bytes == "NEW" ? kNewPicture : c.after[i].bytes) << i;
    }
    ExpectAudioUnchanged(path);
  }
}

// A file without an ID3v2 tag gets one holding only what came from real tag
// data: the texts of its ID3v1 tag, never the listing's fallbacks (the path
// as title, track 0). The record is the one the listing makes.
struct TNewTagCase {
  const char* name;
  QByteArray id3v1;
  // Every frame in tag order, the picture last.
  std::vector<std::string> frameIds;
  // The whole map is compared, so a text that should not have been written fails the case just as
  // a missing one does.
  std::map<std::string, std::string> texts;
  std::string description;
};

TEST_F(CoverEmbeddingTest, ANewTagTakesOnlyTheId3v1Texts) {
  const TNewTagCase cases[] = {
      {"no tags at all", {}, {"APIC"}, {}, ""},
      {"an ID3v1 tag with every field",
       test::Id3v1Bytes(
           {.title = "Old", .artist = "X", .album = "Y", .year = "1987", .comment = "c1", .track = 5, .genre = 17}),
       {"TPE1", "TIT2", "TALB", "TRCK", "TDRC", "COMM", "TCON", "APIC"},  // TagLib reads TYER as TDRC
       {{"TPE1", "X"}, {"TIT2", "Old"}, {"TALB", "Y"}, {"TRCK", "5"}, {"TDRC", "1987"}, {"COMM", "c1"},
        {"TCON", "Rock"}},
       "X : Y"},
      {"an ID3v1.0 tag with a title only", test::Id3v1Bytes({.title = "Only"}), {"TIT2", "APIC"},
       {{"TIT2", "Only"}}, ""},
  };
  for (const TNewTagCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile({}, c.id3v1);
    TAudioFile record;
    // The record has to come from a real load, because its fallbacks are what must stay out of the
    // tag: without any tags it carries the path as title, yet APIC is the only frame expected.
    record.LoadFile(path);
    EXPECT_EQ(EmbedCover(record, "image/jpg", kNewPicture).Code, rc::Success);
    const TTagLibView view = ReadWithTagLib(path);
    ASSERT_TRUE(view.hasTag);
    EXPECT_EQ(view.frameIds, c.frameIds);
    EXPECT_EQ(view.texts, c.texts);
    ASSERT_EQ(view.pictures.size(), 1u);
    EXPECT_EQ(view.pictures[0].Type, 3);
    // The title-only tag gives neither artist nor album, so the picture's description stays empty.
    EXPECT_EQ(view.pictures[0].Description, QString::fromStdString(c.description));
    EXPECT_EQ(view.pictures[0].Bytes, kNewPicture);
    // The audio and the ID3v1 record are carried over unchanged.
    EXPECT_EQ(test::BytesBehindTag(test::TTempDir::Read(path)), original_);
  }
}

// A new tag goes only into a file that holds MPEG audio, decided from the
// file as it is when it is written; otherwise nothing changes. Links are
// followed: a link to an MP3 is written through and stays a link.
struct TNewTagTargetCase {
  const char* name;
  QByteArray content;  // of the file itself, or of the link's target
  // If true, song.mp3 is a link and the content lies in target.data.
  bool link;
  TResultCode code;
};

TEST_F(CoverEmbeddingTest, ANewTagOnlyWhereThereIsMpegAudio) {
  const QByteArray text = QByteArray("just some notes, no audio at all\n").repeated(100);
  // Empty files have a code of their own, apart from files that hold bytes but no audio. The last
  // row has no audio either and still succeeds: it already has an ID3v2 tag, so no new one has to
  // be made.
  const TNewTagTargetCase cases[] = {
      {"a text file", text, false, rc::NoAudio},
      {"an empty file", {}, false, rc::EmptyFile},
      {"an ID3v1 tag without audio", test::Id3v1Bytes({.title = "T"}), false, rc::NoAudio},
      {"a link to a text file", text, true, rc::NoAudio},
      {"a link to an empty file", {}, true, rc::EmptyFile},
      {"a link to an MP3", test::Mp3Bytes(), true, rc::Success},
      {"an MP3", test::Mp3Bytes(), false, rc::Success},
      {"an ID3v2 tag without audio", TID3Builder(3).Text("TIT2", "T").Padding(20).Build(), false, rc::Success},
  };
  for (const TNewTagTargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, because the names are used again and the number of entries is
    // checked below.
    test::TTempDir dir;
    const QString target = dir.Write(c.link ? "target.data" : "song.mp3", c.content);
    // The record gets the link's name, since the extension decides whether a file is loaded;
    // target.data alone would not pass as an MP3.
    const QString path = c.link ? dir.File("song.mp3") : target;
    if (c.link) {
      ASSERT_TRUE(QFile::link(target, path));
    }
    TAudioFile record;
    record.LoadFile(path);
    const TFileOutcome outcome = EmbedCover(record, "image/jpg", kNewPicture);
    EXPECT_EQ(outcome.Code, c.code);
    // Fails if the write put a regular file in the place of the link.
    EXPECT_EQ(QFileInfo(path).isSymLink(), c.link);
    // Read from the target directly, so a write that went elsewhere would show here.
    const QByteArray now = test::TTempDir::Read(target);
    if (c.code != rc::Success) {
      EXPECT_EQ(now, c.content);
      // The target and its link, or the single file. A temporary file left behind would raise the
      // count.
      EXPECT_EQ(dir.Entries().size(), c.link ? 2 : 1);
      continue;
    }
    const TTagLibView view = ReadWithTagLib(path);
    ASSERT_EQ(view.pictures.size(), 1u);
    EXPECT_EQ(view.pictures[0].Bytes, kNewPicture);
    // Both sides are cut behind their tag, because one of the rows starts with a tag and the
    // others do not.
    EXPECT_EQ(test::BytesBehindTag(now), test::BytesBehindTag(c.content));
  }
}

TEST_F(CoverEmbeddingTest, MissingFileIsNamedAndNotCreated) {
  const QString path = dir_.File("gone.mp3");
  const TResultCode code = EmbedCover(Record(path), "image/jpg", kNewPicture).Code;
  EXPECT_NE(code, rc::Success);
  EXPECT_EQ(code, rc::FileNotFound);
  // Opening a path for writing can create the file, so the error code alone would not show that
  // the folder stayed as it was.
  EXPECT_FALSE(QFile::exists(path));
}

// The separator appears only between two texts: with either side empty the result is empty, not "A
// : " or " : B".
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
  EXPECT_EQ(RemoveAllPictures(Record(path)).Code, rc::Success);
  const TTagLibView view = ReadWithTagLib(path);
  // The picture type makes no difference: front, back and artist pictures are all gone, and the
  // two texts keep their order.
  EXPECT_EQ(view.frameIds, (std::vector<std::string>{"TIT2", "TPE1"}));
  EXPECT_EQ(view.Text("TIT2"), "Title");
  ExpectAudioUnchanged(path);
}

TEST_F(CoverEmbeddingTest, RemoveLeavesAFileWithoutTagUntouched) {
  const QString path = WriteFile({}, test::Id3v1Bytes({.title = "Old"}));
  // An ID3v1 tag holds no pictures and does not count as a tag here, so the answer is NoTag and
  // not NothingToDo.
  EXPECT_EQ(RemoveAllPictures(Record(path)).Code, rc::NoTag);
  EXPECT_EQ(test::TTempDir::Read(path), original_);
}

// Nothing to remove means nothing written: same bytes, same modification
// time. A tag that was not read completely may hold pictures in what was not
// read, so it is refused instead, the file again untouched.
TEST_F(CoverEmbeddingTest, RemoveWithoutPicturesWritesNothing) {
  const struct {
    const char* name;
    QByteArray tag;
    // False where the call must refuse with an error instead.
    bool nothingToDo;
  } cases[] = {
      {"version 2.3", TID3Builder(3).Text("TIT2", "Title").Padding(50).Build(), true},
      {"version 2.4 without padding", TID3Builder(4).Text("TIT2", "Title").Build(), true},
      {"version 2.2", TID3Builder(2).Frame("TT2", test::TextContent("Title")).Padding(10).Build(), true},
      {"a tag that claims more bytes than the file holds",
       TID3Builder(3).Text("TIT2", "Title").DeclaredSize(1000000).Build(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(c.tag);
    // A fixed time far in the past: a write during the test would set a current time, which could
    // not be mistaken for this one.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
      // QFile can set the time only while the file is open. The inner block closes it again before
      // the removal runs.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const TFileOutcome outcome = RemoveAllPictures(Record(path));
    if (c.nothingToDo) {
      EXPECT_EQ(outcome.Code, rc::NothingToDo);
    } else {
      // Which error it is stays open. It only must not claim that pictures were removed or that
      // there were none.
      EXPECT_NE(outcome.Code, rc::Success);
      EXPECT_NE(outcome.Code, rc::NothingToDo);
    }
    EXPECT_EQ(test::TTempDir::Read(path), original_);
    // The equal bytes above would also result from rewriting the same content; the kept time shows
    // that no write took place.
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
  }
}

TEST_F(CoverEmbeddingTest, RemoveOnAMissingFileIsNamed) {
  EXPECT_EQ(RemoveAllPictures(Record(dir_.File("gone.mp3"))).Code, rc::FileNotFound);
}

TEST_F(CoverEmbeddingTest, Version22And24Tags) {
  for (quint8 version : {2, 4}) {
    // Version 2.2 uses frame ids of three letters and a three-letter image format in place of the
    // MIME type, so the old cover has to be built differently for it.
    const QByteArray id = version == 2 ? "PIC" : "APIC";
    const QByteArray format = version == 2 ? "JPG" : "image/jpeg";
    const QString path = WriteFile(TID3Builder(version)
                                       .Frame(version == 2 ? "TT2" : "TIT2", test::TextContent("Title"))
                                       .Frame(id, PictureContent(version, format, 3, "old", "OLD"))
                                       .Padding(20)
                                       .Build());
    // The cast is for the message: a quint8 would be printed as a character, not as a number.
    EXPECT_EQ(EmbedCover(Record(path), "image/png", kNewPicture).Code, rc::Success) << int(version);
    const TTagLibView view = ReadWithTagLib(path);
    // A single picture means that the old cover was recognised and replaced in both layouts;
    // otherwise it would stand beside the new one.
    ASSERT_EQ(view.pictures.size(), 1u) << int(version);
    EXPECT_EQ(view.pictures[0].Bytes, kNewPicture);
    EXPECT_EQ(view.pictures[0].Type, 3);
    ExpectAudioUnchanged(path);
  }
}

}  // namespace
}  // namespace jz

namespace jz {
namespace {

// A record loaded for a writing job holds its tag region; the write starts
// from it while the file is unchanged, and reads the file again once another
// writer has changed it, even when the held bytes are what would be written.
TEST(HeldTagRegionEmbed, WritesFromTheHeldRegionOnlyWhileTheFileIsUnchanged) {
  test::TTempDir dir;
  const QString path = dir.Write(
      "song.mp3", test::Mp3Bytes(TID3Builder(3).Text("TPE1", "Artist").Text("TALB", "Album").Build()));
  // The literal is split before the A because A is a hex digit and would become part of the
  // escape. 5 bytes repeated 400 times make 2000.
  const QByteArray coverA = QByteArray("\xFF\xD8\xFF\xE0" "A", 5).repeated(400);
  const QByteArray coverB = QByteArray("\xFF\xD8\xFF\xE0" "B", 5).repeated(20000);  // outgrows the padding
  // Prepares the file, so that the tag held below already contains exactly what embedding cover A
  // would write.
  TAudioFile first;
  first.LoadFile(path);
  ASSERT_EQ(EmbedCover(first, "image/jpeg", coverA).Code, rc::Success);

  TAudioFile held;
  // The second argument asks the load to keep the tag region in the record; the fields are filled
  // as in a plain load.
  held.LoadFile(path, true);
  ASSERT_TRUE(held.HeldTagRegion);
  EXPECT_EQ(held.Artist, QStringLiteral("Artist"));
  const QDateTime before = QFileInfo(path).lastModified();
  // The held region equals the result and the file has not changed since the load, so nothing is
  // written and the time stays the same.
  EXPECT_EQ(EmbedCover(held, "image/jpeg", coverA).Code, rc::NothingToDo);
  EXPECT_EQ(QFileInfo(path).lastModified(), before);

  // Another writer puts cover B in; the held region still holds cover A.
  TAudioFile other;
  other.LoadFile(path);
  // Cover B has 100000 bytes against 2000, so the file changes in length as well as in content.
  ASSERT_EQ(EmbedCover(other, "image/jpeg", coverB).Code, rc::Success);
  // Success and not NothingToDo: judged by the held region alone, cover A would seem to be in
  // place already and cover B would stay in the file.
  EXPECT_EQ(EmbedCover(held, "image/jpeg", coverA).Code, rc::Success);
  const std::vector<test::TTagLibPicture> pictures = test::TagLibPictures(path);
  // Cover B was replaced, not joined by a second picture, so the write started from the tag as it
  // was on disk.
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Bytes, coverA);
  // The same record is used once more after its own write, and the removal has to work on the tag
  // that is in the file now.
  EXPECT_EQ(RemoveAllPictures(held).Code, rc::Success);
  EXPECT_TRUE(test::TagLibPictures(path).empty());
}

}  // namespace
}  // namespace jz
