// The test tag builders and our reader agree with TagLib on the same bytes,
// so fixtures built in code are real ID3v2 tags.

#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::CommentContent;
using test::PictureContent;
using test::TID3Builder;

// Goes through wide characters, so text outside Latin-1 survives.
QString FromTagLib(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }

// encoding is the ID3v2 text encoding byte: 0 Latin-1, 1 UTF-16 with a byte order mark, 2
// UTF-16BE, 3 UTF-8. The last two came with 2.4, so the 2.3 cases keep to 0 and 1.
struct TInteropCase {
  const char* name;
  quint8 version;
  quint8 encoding;
  bool unsync;
  bool footer;
  bool extended;
};

// Empty, as it only ties the parameter type to the tests.
class BuilderInterop : public testing::TestWithParam<TInteropCase> {};

// Both readers get the same file. Ours is compared with the values put in, then TagLib mostly with
// ours, so a failure in the first half points at the builder or our reader before TagLib plays a
// part.
TEST_P(BuilderInterop, TagLibSeesWhatWeRead) {
  const TInteropCase& c = GetParam();
  QByteArray picture(3000, '\0');
  // 37 is odd, so 256 bytes in a row hold each value once; 0xFF first comes at i = 83 (37 * 83 =
  // 3071 = 11 * 256 + 255).
  for (int i = 0; i < picture.size(); ++i) picture[i] = char((i * 37) & 0xFF);  // includes FF E0 and FF 00
  const QString title = QString::fromUtf16(u"Titel \u00e4");
  TID3Builder b(c.version);
  if (c.extended) b.ExtendedHeader(c.version == 4 ? QByteArray::fromHex("0100") : QByteArray(6, '\0'));
  // Only title and artist are written as UTF-8. In that case the comment and the picture
  // description use encoding 0, which gives the same text because both are ASCII.
  b.Text("TIT2", title, c.encoding)
      .Text("TPE1", "Artist", c.encoding)
      .Frame("COMM", CommentContent("eng", "", "Kommentar", c.encoding == 3 ? 0 : c.encoding))
      .Frame("APIC", PictureContent(c.version, "image/png", 3, "Front", picture, c.encoding == 3 ? 0 : c.encoding))
      .Padding(256);
  if (c.unsync) b.Unsynchronise();
  if (c.footer) b.Footer();
  const QByteArray bytes = b.Build() + test::FakeAudio(8);

  test::TTempDir dir;
  const QString path = dir.Write("i.mp3", bytes);

  TID3v2Tag ours;
  ASSERT_EQ(ours.ReadFromFile(path), rc::Success);
  EXPECT_EQ(ours.Title(), title);
  EXPECT_EQ(ours.Artist(), "Artist");
  EXPECT_EQ(ours.Comment(), "Kommentar");
  const auto pictures = ours.GetAllPictureFrames();
  // Fatal, because the next line indexes the list.
  ASSERT_EQ(pictures.size(), 1u);
  const TPictureFields fields = pictures[0]->GetPicture();
  ASSERT_TRUE(fields.Ok);
  EXPECT_EQ(fields.Bytes, picture);

  TagLib::MPEG::File file(path.toLocal8Bit().constData());
  ASSERT_TRUE(file.isValid());
  TagLib::ID3v2::Tag* theirs = file.ID3v2Tag();
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(int(theirs->header()->majorVersion()), int(c.version));
  EXPECT_EQ(FromTagLib(theirs->title()), ours.Title());
  EXPECT_EQ(FromTagLib(theirs->artist()), ours.Artist());
  EXPECT_EQ(FromTagLib(theirs->comment()), ours.Comment());
  // TagLib's complete size counts the 10-byte header and a footer if there is one, so TagSize()
  // has to count them as well.
  EXPECT_EQ(qint64(theirs->header()->completeTagSize()), qint64(ours.TagSize()));
  const auto& apics = theirs->frameListMap()["APIC"];
  ASSERT_EQ(apics.size(), 1u);
  auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(apics.front());
  ASSERT_NE(apic, nullptr);
  // fields.Bytes was found equal to the source picture above, so this ties all three together.
  EXPECT_EQ(QByteArray(apic->picture().data(), int(apic->picture().size())), fields.Bytes);
  EXPECT_EQ(QString::fromStdString(apic->mimeType().to8Bit()), QString::fromLatin1(fields.Mime));
  EXPECT_EQ(int(apic->type()), int(fields.Type));
  EXPECT_EQ(FromTagLib(apic->description()), fields.Description);
}

// The cases cover all four encodings. Each name becomes part of a test name, so it must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, BuilderInterop,
                         testing::Values(TInteropCase{"v23_latin1", 3, 0, false, false, false},
                                         TInteropCase{"v23_utf16", 3, 1, false, false, false},
                                         // (TagLib 1.13 counts a 2.3 extended header's size as
                                         // if it included its own 4 bytes, so no 2.3 case has one.)
                                         TInteropCase{"v23_unsync", 3, 1, true, false, false},
                                         TInteropCase{"v24_utf8_footer", 4, 3, false, true, false},
                                         TInteropCase{"v24_utf16be_ext", 4, 2, false, false, true}),
                         [](const testing::TestParamInfo<TInteropCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace jz
