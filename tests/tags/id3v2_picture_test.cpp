/*
 * Checks how picture frames are parsed, written and managed inside an ID3v2 tag. Raw frame content
 * goes in through FrameWith or SetPicture, and Get turns the parsed fields into an owned TPicture
 * that the tests compare. The frame tests cover broken content, kept fields that must be renewed
 * after a change, and the byte layouts for versions 2.2 to 2.4. The tag tests then find, replace
 * and delete frames by description or by pointer, and check which frames remain and in what order.
 */
#include "support/id3_builder.h"
#include "tags/code_page.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::PictureContent;
using test::TID3Builder;

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Owned snapshot of a frame's picture fields, usable after the frame has changed or gone. Type
// starts at -1 so that a skipped assignment differs from the 0 that a failed parse reports.
struct TPicture {
  bool Ok = false;
  QByteArray Mime;
  int Type = -1;
  QByteArray Bytes;
  QString Description;
};

// Besides copying, this compares PictureType() with the parsed fields, so each test that goes
// through Get also checks that the two ways to ask for the type agree.
TPicture Get(const TID3v2Frame& f) {
  const TPictureFields fields = f.GetPicture();
  EXPECT_EQ(f.PictureType(), fields.Type);
  TPicture p;
  p.Ok = fields.Ok;
  p.Mime = fields.Mime;
  p.Type = fields.Type;
  // Bytes is a view into the frame's data; toByteArray makes a deep copy so the result does not
  // depend on the frame staying unchanged.
  p.Bytes = fields.Bytes.toByteArray();
  p.Description = fields.Description;
  return p;
}

TID3v2Frame FrameWith(quint8 version, const QByteArray& data) {
  TID3v2Frame f(version == 2 ? "PIC" : "APIC", version);
  f.SetData(data);
  return f;
}

TEST(ID3v2PictureTest, PictureFieldsCases) {
  const QByteArray jpeg = Hex("ffd8ffe0");
  struct Case {
    const char* name;
    quint8 version;
    QByteArray data;
    bool ok;
    const char* mime;
    int type;
    const char16_t* description;
    QByteArray bytes;
  };
  // The failing rows show how much survives a broken frame. Content that is too short gives no
  // fields at all: the six-byte 2.2 row holds a readable "JPG" and type 3, yet both are reported
  // empty. Longer content keeps what was read before the break, so "ends after terminator" still
  // reports image/png, type 4 and "d". Type 200 is passed through on reading although it has no
  // name in PictureTypeNames.
  const Case cases[] = {
      {"2.3 latin1", 3, Hex("00") + "image/jpeg" + Hex("0003") + "Front" + Hex("00") + jpeg, true, "image/jpeg", 3,
       u"Front", jpeg},
      {"2.3 utf16", 3, Hex("01") + "image/jpeg" + Hex("0003") + Hex("fffe46000000") + jpeg, true, "image/jpeg", 3, u"F",
       jpeg},
      {"2.2", 2, Hex("00") + "JPG" + Hex("0300") + jpeg, true, "JPG", 3, u"", jpeg},
      {"4 bytes", 3, Hex("00696d00"), false, "", 0, u"", QByteArray()},
      {"2.2 six bytes", 2, Hex("004a5047 0300"), false, "", 0, u"", QByteArray()},
      {"ends after terminator", 3, Hex("00") + "image/png" + Hex("0004") + "d" + Hex("00"), false, "image/png", 4,
       u"d", QByteArray()},
      {"ends after mime", 3, Hex("00") + "image/png" + Hex("00"), false, "image/png", 0, u"", QByteArray()},
      {"no mime terminator", 3, Hex("00") + "image/png", false, "image/png", 0, u"", QByteArray()},
      {"type 200", 4, Hex("00") + "image/png" + Hex("00c800") + jpeg, true, "image/png", 200, u"", jpeg},
      {"unknown encoding read as 0", 3, Hex("09") + "x" + Hex("0001") + "ab" + Hex("00") + jpeg, true, "x", 1, u"ab",
       jpeg},
      {"utf8 description", 3, Hex("03") + "x" + Hex("0001") + Hex("c3a400") + jpeg, true, "x", 1, u"\u00e4", jpeg},
      {"utf16be description", 3, Hex("02") + "x" + Hex("0001") + Hex("004100000a0b") , true, "x", 1, u"A",
       Hex("0a0b")},
      {"utf16 without terminator", 3, Hex("01") + "x" + Hex("0001") + Hex("fffe4100"), false, "x", 1, u"A",
       QByteArray()},
  };
  for (const Case& c : cases) {
    const TPicture p = Get(FrameWith(c.version, c.data));
    EXPECT_EQ(p.Ok, c.ok) << c.name;
    EXPECT_EQ(p.Mime, QByteArray(c.mime)) << c.name;
    EXPECT_EQ(p.Type, c.type) << c.name;
    EXPECT_EQ(p.Description, QString::fromUtf16(c.description)) << c.name;
    EXPECT_EQ(p.Bytes, c.bytes) << c.name;
  }
}

TEST(ID3v2PictureTest, PictureBytesAreAViewIntoTheFrameData) {
  const TID3v2Frame f = FrameWith(3, PictureContent(3, "image/png", 3, "", "PNG!"));
  const TPictureFields fields = f.GetPicture();
  EXPECT_TRUE(fields.Ok);
  EXPECT_EQ(fields.Bytes, QByteArrayView("PNG!"));
  // "PNG!" is the last part of the content, so a true view must start exactly four bytes before
  // the end of the frame's data. Equal bytes alone would not tell a view from a copy.
  EXPECT_EQ(fields.Bytes.data(), f.Data().constData() + f.Data().size() - 4);  // not a copy
}

// The fields are parsed once and kept; every change of the content or of the
// text settings that decode the description makes them parsed again.
TEST(ID3v2PictureTest, FieldsFollowTheFramesChanges) {
  TID3v2Frame f = FrameWith(3, PictureContent(3, "image/png", 3, "a", "PNG!"));
  // This first read fills the kept fields. Without it the checks after SetPicture could pass even
  // if the change did not discard an earlier parse.
  EXPECT_EQ(f.GetPicture().Description, "a");
  EXPECT_EQ(&f.GetPicture(), &f.GetPicture());  // kept, not parsed per call

  f.SetPicture("image/jpeg", 4, "JPEG", "b");
  EXPECT_EQ(f.GetPicture().Mime, "image/jpeg");
  EXPECT_EQ(f.GetPicture().Description, "b");
  EXPECT_EQ(f.GetPicture().Bytes, QByteArrayView("JPEG"));
  EXPECT_EQ(f.PictureType(), 4);

  f.SetData(PictureContent(3, "image/gif", 5, "c", "GIF8"));
  EXPECT_EQ(f.GetPicture().Mime, "image/gif");
  EXPECT_EQ(f.PictureType(), 5);

  // 0xE1: a-acute in ISO-8859-1, small alpha in Windows-1253.
  f.SetData(Hex("00") + "image/png" + Hex("0003e100") + "PNG!");
  // Reading here matters for the next step: the Latin-1 result is now kept, so the alpha expected
  // below can appear only if the code page setters cause a new parse of unchanged bytes.
  EXPECT_EQ(f.GetPicture().Description, QString(QChar(0xE1)));
  f.SetUseCodePage(true);
  f.SetCodePage(GreekCodePages()[0]);
  EXPECT_EQ(f.GetPicture().Description, QString(QChar(0x03B1)));

  // A copy keeps its fields when the original changes.
  TID3v2Frame copy = f;
  // The copy was made after a parse, when the kept Bytes view pointed at data shared with the
  // original. Its view must still show the old picture once the original has new content.
  f.SetPicture("image/png", 3, "other", "d");
  EXPECT_EQ(copy.GetPicture().Bytes, QByteArrayView("PNG!"));
  EXPECT_EQ(f.GetPicture().Bytes, QByteArrayView("other"));
}

TEST(ID3v2PictureTest, UnreadableFrameShowsNoPicture) {
  // Encrypted (format flag 0x40): the content is kept, never interpreted.
  const QByteArray bytes = test::FrameBytes(3, "APIC", PictureContent(3, "image/png", 3, "d", "PNG!"), 0, 0x40);
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // The frame already got its ID from the constructor, so reading starts behind the four ID bytes,
  // at the size field.
  ASSERT_TRUE(buffer.seek(4));
  TID3v2Frame f("APIC", 3);
  ASSERT_EQ(f.ReadFromStream(buffer, bytes.size()), TFrameReadStatus::Ok);
  ASSERT_FALSE(f.Readable());
  const TPicture p = Get(f);
  EXPECT_FALSE(p.Ok);
  // Zero is the parser's answer for a missing type, not the -1 default of TPicture, which Get has
  // overwritten.
  EXPECT_EQ(p.Type, 0);
  EXPECT_TRUE(p.Mime.isEmpty());
  EXPECT_TRUE(p.Bytes.isEmpty());
}

TEST(ID3v2PictureTest, SetPictureLayouts) {
  const QByteArray picture(1000, 'p');
  {
    TID3v2Frame f("APIC", 3);
    const QString desc = QString::fromUtf16(u"\u0141abc");
    f.SetPicture("image/jpeg", 3, picture, desc);
    // U+0141 is not in Latin-1, so the description is stored as UTF-16: encoding byte, 10 bytes of
    // MIME type, its terminator, type byte, byte order mark, 4 characters of 2 bytes, a two-byte
    // terminator and the picture, 1025 bytes together.
    EXPECT_EQ(f.Data().size(), 1 + 10 + 1 + 1 + 2 + 2 * desc.size() + 2 + 1000);
    EXPECT_EQ(quint8(f.Data()[0]), 1);
    EXPECT_EQ(f.Data().right(1000), picture);
    EXPECT_EQ(f.StoredSize(), quint32(f.Data().size()));
    const TPicture p = Get(f);
    EXPECT_TRUE(p.Ok);
    EXPECT_EQ(p.Description, desc);
    EXPECT_EQ(p.Bytes, picture);
  }
  {
    TID3v2Frame f("APIC", 4);
    f.SetPicture("image/png", 33, "xy", "d");
    // Type 33 lies beyond the 21 named types and is written as 0. The two zero bytes after the
    // MIME type are its terminator and that type.
    EXPECT_EQ(f.Data(), Hex("00") + "image/png" + Hex("0000") + "d" + Hex("00") + "xy");
  }
  struct Format {
    const char* mime;
    const char* format;
  };
  // Version 2.2 stores a three-letter format in place of the MIME type. "image/" is dropped,
  // "jpeg" becomes JPG, a bare format passes unchanged and an empty type falls back to JPG. The
  // 0300 behind it is type 3 and the terminator of the empty description.
  for (const Format& c : {Format{"image/png", "PNG"}, Format{"image/jpg", "JPG"}, Format{"GIF", "GIF"},
                          Format{"image/jpeg", "JPG"}, Format{"", "JPG"}}) {
    TID3v2Frame f("PIC", 2);
    f.SetPicture(c.mime, 3, "z", "");
    EXPECT_EQ(f.Data(), Hex("00") + c.format + Hex("0300") + "z") << c.mime;
  }
  {
    TID3v2Frame f("PIC", 2);
    f.SetPicture("image/png", 3, "z", QString(QChar(0x141)));
    // Five bytes for encoding, three-letter format and type, then byte order mark, one character,
    // two-byte terminator and one picture byte: 12. The 2.2 format has no terminator of its own.
    EXPECT_EQ(f.Data().size(), 5 + 2 + 2 * 1 + 2 + 1);
  }
  {
    // Flags are reset as for any new content.
    TID3v2Frame f("APIC", 4);
    for (TFrameFlag flag : {TFrameFlag::TagAlterPreservation, TFrameFlag::FileAlterPreservation, TFrameFlag::ReadOnly,
                            TFrameFlag::GroupingIdentity, TFrameFlag::Compression, TFrameFlag::Encryption,
                            TFrameFlag::DataLengthIndicator}) {
      f.SetFlag(flag);
    }
    // 0x70 is 0x40 + 0x20 + 0x10 for the three status flags; 0x4D is 0x40 grouping + 0x08
    // compression + 0x04 encryption + 0x01 data length indicator.
    ASSERT_EQ(quint8(f.Header()[8]), 0x70);
    ASSERT_EQ(quint8(f.Header()[9]), 0x4D);
    f.SetPicture("image/png", 3, "z", "");
    // New content clears read-only (0x10) and the flags that describe how the old content was
    // encoded. Both alter-preservation flags and the grouping flag stay.
    EXPECT_EQ(quint8(f.Header()[8]), 0x60);
    EXPECT_EQ(quint8(f.Header()[9]), 0x40);
  }
}

TEST(ID3v2PictureTest, TagPictureOperations) {
  TID3v2Tag tag;
  QByteArray none;
  // "*" and "*" on a tag without pictures: image/jpeg and an empty description.
  QByteArray source = "JPEGDATA";
  tag.AddPicture("*", 3, source, "*");
  ASSERT_EQ(tag.Frames().size(), 1u);
  TPicture p = Get(*tag.Frames()[0]);
  EXPECT_EQ(p.Mime, "image/jpeg");
  EXPECT_EQ(p.Description, "");
  EXPECT_EQ(p.Type, 3);

  // No source or an empty source on a tag without such a frame: nothing.
  tag.RemovePicture("X");
  tag.AddPicture("image/png", 4, none, "X");
  EXPECT_EQ(tag.Frames().size(), 1u);

  // A back cover with description X becomes the front cover; nothing added.
  QByteArray back = "BACK";
  tag.AddPicture("image/png", 4, back, "X");
  ASSERT_EQ(tag.Frames().size(), 2u);
  QByteArray front = "FRONT";
  // The match goes by description, not by type: frame 0 already is a front cover, yet the frame
  // with description X is the one rewritten.
  tag.AddPicture("image/jpg", 3, front, "X");
  ASSERT_EQ(tag.Frames().size(), 2u);
  p = Get(*tag.Frames()[1]);
  EXPECT_EQ(p.Type, 3);
  EXPECT_EQ(p.Mime, "image/jpg");
  EXPECT_EQ(p.Bytes, "FRONT");

  // An empty source and MIME "*": the frame keeps its bytes and MIME type,
  // takes the new type; the caller's source stays as it is.
  const QByteArray empty;
  tag.AddPicture("*", 5, empty, "X");
  p = Get(*tag.Frames()[1]);
  EXPECT_EQ(p.Type, 5);
  EXPECT_EQ(p.Mime, "image/jpg");
  EXPECT_EQ(p.Bytes, "FRONT");
  EXPECT_TRUE(empty.isEmpty());

  EXPECT_EQ(tag.IndexOfPictureFrame("X"), 1);
  // Descriptions are compared case-sensitively. "*" finds the first picture frame, and "" finds it
  // too because its description is empty.
  EXPECT_EQ(tag.IndexOfPictureFrame("x"), -1);
  EXPECT_EQ(tag.IndexOfPictureFrame("*"), 0);
  EXPECT_EQ(tag.IndexOfPictureFrame(""), 0);

  // RemovePicture deletes the frame that AddPicture would set.
  tag.RemovePicture("X");
  ASSERT_EQ(tag.Frames().size(), 1u);
  EXPECT_EQ(tag.IndexOfPictureFrame("X"), -1);
}

TEST(ID3v2PictureTest, FramesCreatedForTheTagVersion) {
  TID3v2Tag tag(2);
  QByteArray png = "png";
  tag.AddPicture("image/png", 3, png, "");
  ASSERT_EQ(tag.Frames().size(), 1u);
  EXPECT_EQ(tag.Frames()[0]->FrameID(), "PIC");
  EXPECT_EQ(tag.Frames()[0]->Data(), Hex("00") + "PNG" + Hex("0300") + "png");
  EXPECT_EQ(tag.GetAllPictureFrames().size(), 1u);
}

TEST(ID3v2PictureTest, DeleteFrameAndForeignFrames) {
  TID3v2Tag tag;
  tag.SetTitle("t");
  TID3v2Frame foreign("APIC", 3);
  // A frame is recognised by its address, so one that belongs to no tag gives -1, as does a null
  // pointer.
  EXPECT_EQ(tag.DeleteFrame(&foreign), -1);
  EXPECT_EQ(tag.DeleteFrame(nullptr), -1);
  EXPECT_EQ(tag.DeleteFrame(tag.Frames()[0]), 0);
  EXPECT_TRUE(tag.Frames().empty());
}

TEST(ID3v2PictureTest, ThousandPicturesDeletedKeepOtherFramesInOrder) {
  TID3Builder builder(3);
  builder.Text("TIT2", "first");
  for (int i = 0; i < 1000; ++i) {
    // The modulo keeps the types within the named range 0 to 20, while the running number as
    // description lets the deletion loop check the order.
    builder.Frame("APIC", PictureContent(3, "image/png", quint8(i % 21), QString::number(i), QByteArray(16, char(i))));
    if (i % 100 == 0) builder.Text("TXXX", QString::number(i));
  }
  builder.Text("TPE1", "last");
  QByteArray bytes = builder.Build();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromStream(buffer), rc::Success);
  // The pointers are collected once and used throughout the deletions, so removing one frame must
  // not move or free another.
  const std::vector<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
  ASSERT_EQ(pictures.size(), 1000u);
  // Every frame stays valid until it is deleted itself.
  for (size_t i = 0; i < pictures.size(); ++i) {
    TPicture p = Get(*pictures[i]);
    EXPECT_EQ(p.Description, QString::number(i));
    EXPECT_GE(tag.DeleteFrame(pictures[i]), 0);
  }
  EXPECT_TRUE(tag.GetAllPictureFrames().empty());
  // TIT2, ten TXXX frames (for i = 0, 100, up to 900) and TPE1 remain, which puts the TXXX with
  // text k * 100 at index k + 1.
  ASSERT_EQ(tag.Frames().size(), 12u);
  EXPECT_EQ(tag.Frames().front()->GetText(), "first");
  for (int k = 0; k < 10; ++k) EXPECT_EQ(tag.Frames()[size_t(k + 1)]->GetText(), QString::number(k * 100));
  EXPECT_EQ(tag.Frames().back()->GetText(), "last");
}

TEST(ID3v2PictureTest, PictureTypeNames) {
  // A picture's type byte is the index into this table, so the size and the order of the entries
  // matter as much as the texts.
  ASSERT_EQ(PictureTypeNames.size(), 21u);
  EXPECT_STREQ(PictureTypeNames[0], "Other");
  EXPECT_STREQ(PictureTypeNames[3], "Cover (front)");
  EXPECT_STREQ(PictureTypeNames[6], "Media (e.g. lable side of CD)");
  EXPECT_STREQ(PictureTypeNames[17], "A bright coloured fish");
  EXPECT_STREQ(PictureTypeNames[20], "Publisher/Studio logotype");
}

}  // namespace
}  // namespace jz
