// Every layout that the writer produces is read back with TagLib, which must
// see the same texts and pictures, the ID3v1 tag still in place, and no
// damage behind the tag.

#include "support/corpus.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace jz {
namespace {

using test::TTempDir;

// Going through a wide string keeps letters outside Latin-1, such as the first one in "Łukasz",
// which the tests below compare.
QString FromTagLib(const TagLib::String& s) {
  return QString::fromStdWString(s.toWString());
}

// The explicit size keeps zero bytes inside picture data; without it the copy would stop at the
// first one.
QByteArray FromTagLib(const TagLib::ByteVector& v) {
  return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

// TagLib turns a version 2.2 image format into a MIME type when it reads.
QByteArray MimeAsTagLibReadsIt(quint8 version, const QByteArray& stored) {
  // Versions 2.3 and 2.4 already store a MIME type, so it is expected unchanged. For version 2.2,
  // "JPG" becomes "image/jpeg" and "PNG" becomes "image/png".
  if (version != 2) return stored;
  const QByteArray lower = stored.toLower();
  return lower == "jpg" ? QByteArray("image/jpeg") : "image/" + lower;
}

// Opens the file afresh from disk, so the writer must have finished with it. A failed ASSERT
// leaves only this function; the calling test goes on.
void ExpectTagLibSees(const QString& path, quint8 version, const test::TRoundTripExpect& e, bool id3v1) {
  TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
  ASSERT_TRUE(file.isValid());
  ASSERT_TRUE(file.hasID3v2Tag());
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  EXPECT_EQ(tag->header()->majorVersion(), version);
  // TagLib renames version 2.2 frames to their 2.3 names when it reads.
  const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
  // A missing frame gives a null QString, which compares equal to an empty one, so an empty
  // expected text also passes when the frame is absent.
  const auto text = [&](const char* id) -> QString {
    const auto it = frames.find(id);
    return it == frames.end() || it->second.isEmpty() ? QString() : FromTagLib(it->second.front()->toString());
  };
  EXPECT_EQ(text("TIT2"), e.Title);
  EXPECT_EQ(text("TPE1"), e.Artist);
  EXPECT_EQ(text("TALB"), e.Album);
  // The map is const, and its operator[] needs a key that exists, so contains() has to be asserted
  // first. The same holds for APIC below.
  ASSERT_TRUE(frames.contains("COMM"));
  auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frames["COMM"].front());
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(FromTagLib(comment->text()), e.Comment);

  ASSERT_TRUE(frames.contains("APIC"));
  // Exactly one picture: a writer that added the new picture beside the old one would fail here.
  ASSERT_EQ(frames["APIC"].size(), 1u);
  auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames["APIC"].front());
  ASSERT_NE(picture, nullptr);
  // Comparing digests keeps a mismatch from dumping whole images into the test log.
  EXPECT_EQ(test::Sha256(FromTagLib(picture->picture())), test::Sha256(e.PictureBytes));
  EXPECT_EQ(FromTagLib(picture->mimeType()).toLatin1(), MimeAsTagLibReadsIt(version, e.Mime));
  EXPECT_EQ(int(picture->type()), int(e.PictureType));
  EXPECT_EQ(FromTagLib(picture->description()), e.Description);

  // Works both ways: an existing ID3v1 tag must survive, and none may appear where there was none.
  EXPECT_EQ(file.hasID3v1Tag(), id3v1);
}

class Interop : public testing::TestWithParam<test::TRoundTripCase> {};

TEST_P(Interop, TagLibReadsTheWrittenTag) {
  const test::TRoundTripCase& c = GetParam();
  TTempDir dir;
  test::TRoundTripExpect before;
  const QString path = dir.Write("a.mp3", test::RoundTripTag(c, &before) + test::RoundTripAudio());
  // The fixture itself is sound, except that TagLib 1.13 takes a 2.3 extended
  // header's size as the whole header's (as in 2.4) and misreads such a tag.
  if (!(c.Version == 3 && c.ExtendedHeader)) ExpectTagLibSees(path, c.Version, before, true);

  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // Only title, album and picture are set on the tag, yet the final check also compares artist and
  // comment, so it covers frames that were left alone.
  const test::TRoundTripExpect after = test::RoundTripChange(c);
  tag.SetTitle(after.Title);
  tag.SetAlbum(after.Album);
  tag.GetAllPictureFrames()[0]->SetPicture(after.Mime, after.PictureType, after.PictureBytes, after.Description);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  ExpectTagLibSees(path, c.Version, after, true);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Interop, testing::ValuesIn(test::RoundTripCases()),
                         [](const auto& paramInfo) { return test::RoundTripName(paramInfo.param); });

TEST(Interop, NewTagInAFileWithoutOneAsTheEmbedCommandWritesIt) {
  TTempDir dir;
  const QByteArray audio = test::FakeAudio(20);
  const QString path = dir.Write("a.mp3", audio);
  TID3v2Tag tag;
  // NoTag is the expected result here, and the same object is then filled and written.
  ASSERT_EQ(tag.ReadFromFile(path), rc::NoTag);
  test::TRoundTripExpect e;
  e.Title = "Título";
  e.Artist = "Łukasz";
  e.Album = "Album";
  e.Comment = "Kommentar";
  e.PictureBytes = test::NoisyBytes(2000, 4);
  e.Mime = "image/png";
  e.Description = "Łukasz : Album";
  tag.SetArtist(e.Artist);
  tag.SetTitle(e.Title);
  tag.SetAlbum(e.Album);
  tag.SetComment(e.Comment);
  // The type 3 passed here is not set in e, so the check relies on the default PictureType of
  // TRoundTripExpect being 3 too.
  tag.AddPicture(e.Mime, 3, e.PictureBytes, e.Description);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  // A tag made from nothing is expected as version 2.3, without an ID3v1 tag being added.
  ExpectTagLibSees(path, 3, e, false);
  EXPECT_EQ(test::FileRange(path, tag.TagSize()), audio);
}

TEST(Interop, TagWithAllPicturesRemovedKeepsItsTextsForTagLib) {
  TTempDir dir;
  // The pictures stand between and after the text frames, so removal has to close a gap in the
  // middle as well as drop the last frame.
  const QByteArray tagBytes = test::TID3Builder(4)
                                  .Text("TIT2", "Title")
                                  .Frame("APIC", test::PictureContent(4, "image/jpeg", 3, "a", "JPEGDATA"))
                                  .Text("TPE1", "Artist")
                                  .Frame("APIC", test::PictureContent(4, "image/png", 4, "b", "PNGDATA"))
                                  .Padding(64)
                                  .Build();
  const QString path = dir.Write("a.mp3", tagBytes + test::FakeAudio());
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // The list is fetched once, before the first deletion, so the loop relies on DeleteFrame leaving
  // that list alone.
  for (TID3v2Frame* f : tag.GetAllPictureFrames()) tag.DeleteFrame(f);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
  ASSERT_TRUE(file.hasID3v2Tag());
  const auto& frames = file.ID3v2Tag()->frameListMap();
  EXPECT_FALSE(frames.contains("APIC"));
  EXPECT_EQ(FromTagLib(file.ID3v2Tag()->title()), "Title");
  EXPECT_EQ(FromTagLib(file.ID3v2Tag()->artist()), "Artist");
}

// Real files of other writers: each is either written, with everything behind
// its tag kept and the new picture visible to TagLib, or refused untouched.
TEST(Interop, CorpusFilesAreWrittenOrRefusedWithoutDamage) {
  const QDir corpus(QStringLiteral(JZ_CORPUS_DIR));
  JZ_SKIP_WITHOUT_CORPUS();
  const QStringList names = corpus.entryList({"*.mp3", "*.id3"}, QDir::Files);
  // An empty folder would otherwise skip the loop and say nothing about why.
  ASSERT_FALSE(names.isEmpty());
  int written = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    TTempDir dir;
    const QByteArray original = TTempDir::Read(corpus.filePath(name));
    const QString path = dir.Write("a.mp3", original);
    TID3v2Tag tag;
    test::TErrorCapture errors;
    // The result is not asserted, since a corpus file may be damaged; it only appears in the
    // message if a refusal has the wrong code.
    const TResultCode read = tag.ReadFromFile(path);
    // Taken before the write, because TagSize() is used afterwards for the new tag. The clamp
    // covers a tag that claims more than the file holds: 5000 claimed in a 3000-byte file gives
    // 3000, so nothing is expected behind it. Without a tag, the whole file counts as content to
    // keep.
    const qint64 oldEnd = tag.Exists() ? std::clamp<qint64>(tag.TagSize(), 0, original.size()) : 0;
    const size_t frames = tag.Frames().size();
    QByteArray picture = test::NoisyBytes(3000, 8);
    tag.AddPicture("image/png", 3, picture, "interop");
    const TResultCode result = tag.WriteToFile(path);
    // NotReadCleanly is the only accepted reason to refuse, and the file must then be identical
    // byte for byte.
    if (result != rc::Success) {
      EXPECT_EQ(result, rc::NotReadCleanly) << "read " << int(read);
      EXPECT_EQ(TTempDir::Read(path), original);
      continue;
    }
    ++written;
    // The tag may change size, so the two sides start at different offsets: if it grows from 1000
    // to 4000 bytes, the new file from 4000 on must equal the original from 1000 on.
    EXPECT_EQ(test::Sha256(test::FileRange(path, tag.TagSize())), test::Sha256(original.mid(oldEnd)));
    TID3v2Tag reread;
    EXPECT_EQ(reread.ReadFromFile(path), rc::Success);
    // Counting frames shows that adding the picture neither dropped nor duplicated any frame that
    // had been read.
    EXPECT_EQ(reread.Frames().size(), frames + 1);
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    bool found = false;
    // The file may hold pictures of its own, so the added one is recognised by its description.
    for (auto* frame : file.ID3v2Tag()->frameListMap()["APIC"]) {
      auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
      if (apic && FromTagLib(apic->description()) == "interop") {
        found = true;
        EXPECT_EQ(FromTagLib(apic->picture()), picture);
      }
    }
    EXPECT_TRUE(found);
  }
  // Refusing every file would satisfy the loop, so at least one must really have been written.
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace jz
