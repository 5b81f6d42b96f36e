/*
 * Checks how ID3v2 text is decoded and encoded, from the bytes of a single frame up to the
 * properties of a whole tag. Frame tests put content straight into a frame or let a setter build
 * it, then compare bytes and strings. Tag tests call the setters, or read a tag built in memory,
 * and then look at the frames behind the properties. Much of this turns on the first content byte,
 * which names the encoding: 0 is ISO-8859-1, 1 is UTF-16 with a byte order mark, 2 is UTF-16BE
 * without one and 3 is UTF-8. The tests touch no files and share no state, so they can run in any
 * order.
 */
#include "support/id3_builder.h"
#include "tags/code_page.h"
#include "tags/frame_ids.h"
#include "tags/genres.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string_view>

namespace jz {
namespace {

using test::CommentContent;
using test::TID3Builder;

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Sets the content directly, without a frame header or flags, so a test sees the text rules alone.
TID3v2Frame FrameWith(const QByteArray& id, quint8 version, const QByteArray& data) {
  TID3v2Frame f(id, version);
  f.SetData(data);
  return f;
}

// QBuffer wants a pointer to a non-const array, and that array must outlive it, hence the local
// copy. The ASSERT needs a void function and leaves just this helper: after a failed read the
// calling test still goes on.
void Read(TID3v2Tag& tag, const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  ASSERT_EQ(tag.ReadFromStream(buffer), rc::Success);
}

TEST(ID3v2TextTest, GetTextDecodesEveryEncoding) {
  struct Case {
    const char* data;
    const char16_t* text;
  };
  // The first byte of each string is the encoding. In the last case 41 01 is U+0141 in
  // little-endian order and 5a 00 is Z; in "01fffe480069" the pair 48 00 gives H and the lone 69
  // is dropped. QByteArray::fromHex skips the blank in the UTF-16BE case.
  const Case cases[] = {
      {"00486900", u"Hi"},              // terminator trimmed
      {"01fffe48006900", u"Hi"},        // UTF-16LE with mark
      {"01feff00480069", u"Hi"},        // UTF-16BE with mark
      {"02004800 69", u"Hi"},           // UTF-16BE without mark
      {"03c3a4", u"\u00e4"},            // UTF-8
      {"002020412020", u"A"},           // blanks trimmed
      {"07e4", u"\u00e4"},              // unknown encoding: 8-bit
      {"00e4f6fc", u"\u00e4\u00f6\u00fc"},  // ISO-8859-1
      {"00", u""},
      {"01fffe", u""},
      {"01fffe480069", u"H"},           // odd last byte ignored
      {"0141", u""},                    // too short for a mark
      {"01fffe41015a00", u"\u0141Z"},
  };
  for (const Case& c : cases) {
    const TID3v2Frame f = FrameWith("TIT2", 3, Hex(c.data));
    EXPECT_EQ(f.GetText(), QString::fromUtf16(c.text)) << c.data;
  }
  // A NUL between two values stays inside the text.
  EXPECT_EQ(FrameWith("TIT2", 4, Hex("0061006200")).GetText(), QString("a") + QChar(0) + QString("b"));
  // Content without even an encoding byte must give empty text rather than a read past the end.
  EXPECT_EQ(FrameWith("TIT2", 3, QByteArray()).GetText(), QString());
  // Encrypted (format flag 0x40): the content is kept, never interpreted.
  const QByteArray bytes = test::FrameBytes(3, "TIT2", Hex("004142"), 0, 0x40);
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // The constructor already has the frame ID, so reading starts behind its four bytes, at the size
  // field.
  ASSERT_TRUE(buffer.seek(4));
  TID3v2Frame unreadable("TIT2", 3);
  // The read status is Ok although the content can't be interpreted: such a frame stays in use
  // with its raw bytes, and just the text comes back empty.
  ASSERT_EQ(unreadable.ReadFromStream(buffer, bytes.size()), TFrameReadStatus::Ok);
  ASSERT_FALSE(unreadable.Readable());
  EXPECT_EQ(unreadable.Data(), Hex("004142"));
  EXPECT_EQ(unreadable.GetText(), QString());
}

TEST(ID3v2TextTest, DecodeTextClampsRange) {
  // The explicit length 7 is needed because the literal starts with a NUL, here the encoding byte
  // at index 0.
  const TID3v2Frame f = FrameWith("TIT2", 3, QByteArray("\0abcdef", 7));
  EXPECT_EQ(f.DecodeText(1, 100, 0), "abcdef");
  // The two numbers are the first and last index, both included. The start -5 is raised to 1,
  // behind the encoding byte, so bytes 1 to 2 give "ab"; a start after the end, or past the last
  // index 6, gives empty text.
  EXPECT_EQ(f.DecodeText(-5, 2, 0), "ab");
  EXPECT_EQ(f.DecodeText(5, 2, 0), QString());
  EXPECT_EQ(f.DecodeText(7, 7, 0), QString());
}

TEST(ID3v2TextTest, CodePageDecodingWithFallback) {
  // 0xE1 is Greek small alpha in Windows-1253 and a-acute in ISO-8859-1.
  TID3v2Frame f = FrameWith("TIT2", 3, Hex("00e1"));
  EXPECT_EQ(f.GetText(), QString(QChar(0xE1)));
  // Both settings matter: the switch turns code page decoding on and the code page says which
  // table is used. They act when the text is read, so the stored byte E1 stays the same
  // throughout.
  f.SetUseCodePage(true);
  f.SetCodePage(GreekCodePages()[0]);
  EXPECT_EQ(f.GetText(), QString(QChar(0x03B1)));
  // A code page that does not convert falls back to ISO-8859-1.
  f.SetCodePage(TCodePage{"nonsense", 999999, 0});
  // The fallback keeps the text readable: E1 comes out as a-acute again, as if no code page were
  // set.
  EXPECT_EQ(f.GetText(), QString(QChar(0xE1)));
  // Encodings 1-3 are not affected.
  f.SetData(Hex("03c3a4"));
  f.SetCodePage(GreekCodePages()[0]);
  // C3 A4 is one UTF-8 character, U+00E4. Through the Greek table it would have become two.
  EXPECT_EQ(f.GetText(), QString(QChar(0xE4)));
}

TEST(ID3v2TextTest, SetTextLayouts) {
  struct Case {
    const char16_t* text;
    bool always;
    const char* data;
  };
  // Without the Unicode switch the characters decide: U+00FC still fits one byte, U+0141 doesn't
  // and forces encoding 1 with the mark FF FE. No terminator is written, and empty text leaves
  // just the encoding byte.
  const Case cases[] = {
      {u"M\u00fcller", false, "004dfc6c6c6572"},
      {u"\u0141x", false, "01fffe41017800"},
      {u"ab", true, "01fffe61006200"},
      {u"", false, "00"},
  };
  for (const Case& c : cases) {
    TID3v2Frame f("TPE1", 3);
    f.SetAlwaysWriteUnicode(c.always);
    f.SetText(QString::fromUtf16(c.text));
    EXPECT_EQ(f.Data().toHex(), QByteArray(c.data));
    // The stored size has to follow the new content, not the size the frame had before.
    EXPECT_EQ(f.StoredSize(), quint32(f.Data().size()));
    EXPECT_EQ(f.GetText(), QString::fromUtf16(c.text));
  }
}

TEST(ID3v2TextTest, UnpairedSurrogatesAreWrittenAsReplacementCharacters) {
  // Code units as they are, valid or not.
  const auto units = [](std::u16string_view u) {
    // The length comes from the view, and the code units are copied without conversion, so the
    // broken surrogates reach the code under test.
    return QString(reinterpret_cast<const QChar*>(u.data()), qsizetype(u.size()));
  };
  struct Case {
    const char* name;
    std::u16string_view text;
    const char* utf16le;  // as written, after FF FE
  };
  // In "high, then a pair" the first D83D is followed by another high surrogate, so it turns into
  // U+FFFD (FD FF), while the following D83D DE00 is a valid pair and stays. The literal before
  // "B" is split because a hex escape would otherwise take the B as a further digit.
  const Case cases[] = {
      {"high surrogate at the end", u"A\xD83D", "4100fdff"},
      {"low surrogate at the start", u"\xDC00" u"B", "fdff4200"},
      {"high, then a pair", u"\xD83D\xD83D\xDE00", "fdff3dd800de"},
      {"a pair the wrong way round", u"\xDE00\xD83D", "fdfffdff"},
      {"a valid pair stays", u"\xD83D\xDE00", "3dd800de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = units(c.text);
    const QByteArray encoded = Hex("fffe") + Hex(c.utf16le);

    TID3v2Frame title("TIT2", 3);
    title.SetText(text);
    EXPECT_EQ(title.Data().toHex(), (Hex("01") + encoded).toHex());

    TID3v2Frame comment("COMM", 3);
    comment.SetLanguageText("eng", text, text);
    // Description and text carry a mark of their own, and the two zero bytes between them end the
    // description.
    EXPECT_EQ(comment.Data().toHex(), (Hex("01656e67") + encoded + Hex("0000") + encoded).toHex());

    TID3v2Frame picture("APIC", 3);
    picture.SetPicture("image/jpeg", 3, "jpeg", text);
    // The 00 of "0003" ends the MIME type, which is 8-bit even in a UTF-16 frame; 03 is the
    // picture type.
    EXPECT_EQ(picture.Data().toHex(),
              (Hex("01") + "image/jpeg" + Hex("0003") + encoded + Hex("0000") + "jpeg").toHex());

    TID3v2Frame encodedAt("TIT2", 3);
    // Writing at offset 0 of an empty frame has to grow its data. The return value is the number
    // of bytes written, the mark included.
    EXPECT_EQ(encodedAt.EncodeText(text, 0, true), encoded.size());
    EXPECT_EQ(encodedAt.Data().toHex(), encoded.toHex());

    // The album text copied into a new cover's description, as an embed does.
    TID3v2Tag tag;
    tag.SetAlbum(text);
    QByteArray jpeg("jpeg");
    tag.AddPicture("image/jpeg", 3, jpeg, tag.Album());
    ASSERT_EQ(tag.Frames().size(), 2u);
    // The album was repaired when it was stored, so Album() hands on U+FFFD and the description
    // gets the same bytes.
    EXPECT_TRUE(tag.Frames()[0]->Data().endsWith(encoded));
    EXPECT_TRUE(tag.Frames()[1]->Data().endsWith(encoded + Hex("0000") + "jpeg"));
  }
}

TEST(ID3v2TextTest, EncodeTextAndNeedsUnicode) {
  TID3v2Frame f("TIT2", 3);
  f.SetData(QByteArray(10, '\0'));
  // Six bytes: two for the mark and two for each letter. They go to offset 1, behind the place of
  // the encoding byte.
  EXPECT_EQ(f.EncodeText("ab", 1, true), 6);
  EXPECT_EQ(f.Data().mid(1, 6), Hex("fffe61006200"));
  EXPECT_EQ(f.EncodeText(QString(QChar(0xFF)), 0, false), 1);
  EXPECT_EQ(quint8(f.Data()[0]), 0xFF);
  EXPECT_FALSE(TID3v2Frame::NeedsUnicode(QString(QChar(0xFF))));
  // U+0100 is the first character that one ISO-8859-1 byte can't hold.
  EXPECT_TRUE(TID3v2Frame::NeedsUnicode(QString(QChar(0x100))));
  EXPECT_FALSE(TID3v2Frame::NeedsUnicode(QString()));
}

TEST(ID3v2TextTest, LanguageTextReadAndWrite) {
  struct Case {
    QByteArray data;
    const char* language;
    const char16_t* description;
    const char16_t* text;
  };
  // The content is the encoding byte, three language letters, a description with terminator, then
  // the text. With nothing behind the language even the language is reported empty; one more byte,
  // 41, is enough to get "eng" and the description "A". A description without terminator takes the
  // rest and leaves the text empty.
  const Case cases[] = {
      {CommentContent("eng", "desc", "text"), "eng", u"desc", u"text"},
      {CommentContent("deu", "", "Kommentar", 1), "deu", u"", u"Kommentar"},
      {CommentContent("eng", "d\u0141", "t", 1), "eng", u"d\u0141", u"t"},
      {CommentContent("fra", "x", "y", 3), "fra", u"x", u"y"},
      {CommentContent("eng", "be", "text", 2), "eng", u"be", u"text"},
      {Hex("00656e67"), "", u"", u""},  // 4 bytes: all empty
      {Hex("00656e6741"), "eng", u"A", u""},  // no terminator
      {Hex("01656e67fffe4100"), "eng", u"A", u""},
  };
  for (const Case& c : cases) {
    const TID3v2Frame f = FrameWith("COMM", 3, c.data);
    const TLanguageText fields = f.GetLanguageText();
    EXPECT_EQ(fields.Language, QByteArray(c.language)) << c.data.toHex().constData();
    EXPECT_EQ(fields.Description, QString::fromUtf16(c.description)) << c.data.toHex().constData();
    EXPECT_EQ(fields.Text, QString::fromUtf16(c.text)) << c.data.toHex().constData();
  }

  TID3v2Frame f("COMM", 3);
  f.SetLanguageText("de", "d", "t");
  // "de" isn't three letters long, so "eng" (65 6e 67) is written in its place.
  EXPECT_EQ(f.Data(), Hex("00656e67") + "d" + QByteArray(1, '\0') + "t");
  f.SetLanguageText("ger", "", QString(QChar(0x141)));
  EXPECT_EQ(f.Data(), Hex("01676572fffe0000fffe4101"));
  // Two bytes for each of the 0 + 1 characters, plus 10 fixed ones: encoding 1, language 3, two
  // marks 4 and the terminator 2.
  EXPECT_EQ(f.Data().size(), 2 * 0 + 2 * 1 + 10);
}

TEST(ID3v2TextTest, TagPropertiesRead) {
  TID3v2Tag tag;
  Read(tag, TID3Builder(3)
                .Text("TIT2", "Title")
                .Text("TPE1", "Artist")
                .Text("TALB", "Album")
                .Text("TYER", "1999")
                .Text("TCON", "(17)")
                .Text("TRCK", "7/12")
                .Frame("COMM", CommentContent("eng", "iTunNORM", "junk"))
                .Frame("COMM", CommentContent("deu", "", "the comment"))
                .Build());
  EXPECT_EQ(tag.Title(), "Title");
  EXPECT_EQ(tag.Artist(), "Artist");
  EXPECT_EQ(tag.Album(), "Album");
  EXPECT_EQ(tag.Year(), "1999");
  EXPECT_EQ(tag.Genre(), "Rock");
  EXPECT_EQ(tag.Track(), "7/12");
  // The first COMM frame has a description and is passed over; the comment is the one with an
  // empty description, whatever its language.
  EXPECT_EQ(tag.Comment(), "the comment");
  // Indexes count the frames in file order from 0, so the two COMM frames are 6 and 7. "*" matches
  // any description and an empty language any language, but an empty description matches just an
  // empty one. Language codes are compared with case.
  EXPECT_EQ(tag.IndexOfLanguageFrame(TFrameRow::Comment, "eng", "*"), 6);
  EXPECT_EQ(tag.IndexOfLanguageFrame(TFrameRow::Comment, "", "iTunNORM"), 6);
  EXPECT_EQ(tag.IndexOfLanguageFrame(TFrameRow::Comment, "deu", ""), 7);
  EXPECT_EQ(tag.IndexOfLanguageFrame(TFrameRow::Comment, "DEU", ""), -1);
  EXPECT_EQ(tag.IndexOfLanguageFrame(TFrameRow::Comment, "eng", ""), -1);
}

TEST(ID3v2TextTest, YearFramePerVersion) {
  for (quint8 v : {2, 3, 4}) {
    TID3v2Tag tag(v);
    tag.SetYear("2001");
    ASSERT_EQ(tag.Frames().size(), 1u);
    // The year lives in a different frame in each version, and 2.4 replaced TYER by TDRC.
    EXPECT_EQ(tag.Frames()[0]->FrameID(), QByteArray(v == 2 ? "TYE" : v == 3 ? "TYER" : "TDRC"));
    EXPECT_EQ(tag.Frames()[0]->Version(), v);
    EXPECT_EQ(tag.Year(), "2001");
  }
}

TEST(ID3v2TextTest, YearSetter) {
  struct Case {
    const char* in;
    const char* stored;  // nullptr: removed
  };
  // The trimmed text must be a number from 1 to 9999 and is stored with four digits, so "99"
  // becomes "0099". Anything else removes the frame.
  const Case cases[] = {{" 1999 ", "1999"}, {"99", "0099"}, {"abc", nullptr}, {"0", nullptr},
                        {"10000", nullptr}, {"9999", "9999"}, {"1", "0001"}, {"", nullptr}};
  for (const Case& c : cases) {
    TID3v2Tag tag;
    // A year is set first, so that bad input is seen to delete the old frame and not just to
    // create none.
    tag.SetYear("2000");
    tag.SetYear(c.in);
    if (c.stored) {
      EXPECT_EQ(tag.Year(), c.stored) << c.in;
    } else {
      EXPECT_TRUE(tag.Frames().empty()) << c.in;
    }
  }
}

TEST(ID3v2TextTest, SettersCreateReplaceAndDelete) {
  TID3v2Tag tag;
  tag.SetTitle("");  // nothing to delete, nothing created
  EXPECT_TRUE(tag.Frames().empty());
  tag.SetArtist(QString::fromUtf16(u"M\u00fcller"));
  tag.SetTitle("T");
  tag.SetAlbum("A");
  ASSERT_EQ(tag.Frames().size(), 3u);
  EXPECT_EQ(tag.Frames()[0]->Data(), Hex("004dfc6c6c6572"));
  tag.SetArtist(QString::fromUtf16(u"\u0141"));
  // The existing frame is reused at index 0, and its encoding byte changes with the text from 00
  // to 01.
  EXPECT_EQ(tag.Frames()[0]->Data(), Hex("01fffe4101"));
  tag.SetTitle("");
  ASSERT_EQ(tag.Frames().size(), 2u);
  EXPECT_EQ(tag.Frames()[0]->FrameID(), "TPE1");
  EXPECT_EQ(tag.Frames()[1]->FrameID(), "TALB");
  tag.SetTrack("7");
  EXPECT_EQ(tag.Track(), "7");
  // Rows that the version lacks are never created.
  tag.SetFrameText(TFrameRow{36}, "x");  // TDEN: 2.4 only
  // The three are TPE1, TALB and the new TRCK.
  EXPECT_EQ(tag.Frames().size(), 3u);
  tag.SetFrameText(TFrameRow::Picture, "x");  // not a text frame
  EXPECT_EQ(tag.Frames().size(), 3u);
  TID3v2Tag v24(4);
  v24.SetFrameText(TFrameRow{36}, "2020");
  EXPECT_EQ(v24.Frames().back()->FrameID(), "TDEN");
}

TEST(ID3v2TextTest, SetterCopiesTagSettings) {
  TID3v2Tag tag;
  tag.SetAlwaysWriteUnicode(true);
  tag.SetTitle("ab");
  // Both letters would fit ISO-8859-1, so the UTF-16 form shows that the tag's setting reached the
  // new frame before its text was encoded.
  EXPECT_EQ(tag.Frames()[0]->Data(), Hex("01fffe61006200"));
  EXPECT_TRUE(tag.Frames()[0]->AlwaysWriteUnicode());
}

TEST(ID3v2TextTest, Genre) {
  struct Case {
    const char* set;
    const char* stored;
    const char* read;
  };
  // A known name is found without regard to case and stored behind its number with the spelling
  // given; reading goes by the number and returns the table's spelling. Unknown names are stored
  // as they are.
  const Case cases[] = {
      {"rock", "(17)rock", "Rock"},
      {"Rock", "(17)Rock", "Rock"},
      {"Blues", "(0)Blues", "Blues"},
      {"Pop (Remix)", "Pop (Remix)", "Pop (Remix)"},
      {"(255)", "(255)", "(255)"},
      {"Nonsense", "Nonsense", "Nonsense"},
  };
  for (const Case& c : cases) {
    TID3v2Tag tag;
    tag.SetGenre(c.set);
    EXPECT_EQ(tag.GetFrameText(TFrameRow::Genre), c.stored) << c.set;
    EXPECT_EQ(tag.Genre(), c.read) << c.set;
  }
  struct Parse {
    const char* text;
    const char* genre;
  };
  // The number wins over the text behind it, so "(13)Anything" is Pop. It is reduced to 8 bits:
  // 273 - 256 = 17, Rock. Text without a usable number, or with one that has no genre such as 148,
  // comes back unchanged.
  for (const Parse& p : {Parse{"(17)", "Rock"}, Parse{"(17)Rock", "Rock"}, Parse{"(13)Anything", "Pop"},
                         Parse{"(x)", "(x)"}, Parse{"(147)", "Synthpop"}, Parse{"(148)", "(148)"},
                         Parse{"(273)", "Rock"}, Parse{"17)", "Rock"}, Parse{")17(", ")17("},
                         Parse{"", ""}, Parse{"()", "()"}}) {
    EXPECT_EQ(TagTextToGenre(p.text), p.genre) << p.text;
  }
  EXPECT_EQ(GenreToTagText("synthpop"), "(147)synthpop");
}

TEST(ID3v2TextTest, Comment) {
  TID3v2Tag tag;
  tag.SetTitle("t");
  tag.SetComment("c");
  ASSERT_EQ(tag.Frames().size(), 2u);
  EXPECT_EQ(tag.Frames()[1]->FrameID(), "COMM");
  EXPECT_EQ(tag.Frames()[1]->Data(), Hex("00656e6700") + "c");
  EXPECT_EQ(tag.Comment(), "c");

  // An existing comment in another language is rewritten with "eng".
  TID3v2Tag other;
  Read(other, TID3Builder(3).Frame("COMM", CommentContent("deu", "", "alt")).Text("TIT2", "x").Build());
  other.SetComment("neu");
  // The frame keeps its place at index 0; the language is replaced together with the text.
  EXPECT_EQ(other.Frames()[0]->Data(), Hex("00656e6700") + "neu");
  other.SetComment("");
  ASSERT_EQ(other.Frames().size(), 1u);
  EXPECT_EQ(other.Frames()[0]->FrameID(), "TIT2");

  // A language code of the wrong length becomes eng; a described comment is its own frame.
  TID3v2Tag t2;
  t2.SetLanguageFrameText(TFrameRow::Comment, "de", "d", "one");
  t2.SetLanguageFrameText(TFrameRow::Comment, "eng", "d", "two");
  // "de" was stored as "eng", so the second call finds the same frame and replaces its text.
  ASSERT_EQ(t2.Frames().size(), 1u);
  EXPECT_EQ(t2.GetLanguageFrameText(TFrameRow::Comment, "eng", "d"), "two");
  // Comment() looks for an empty description, so the frame described as "d" doesn't count.
  EXPECT_EQ(t2.Comment(), QString());
}

TEST(ID3v2TextTest, IsTextFrameID) {
  EXPECT_TRUE(TID3v2Tag::IsTextFrameID("TIT2"));
  EXPECT_TRUE(TID3v2Tag::IsTextFrameID("TT2"));
  // An ID needs the length of a real one, three or four characters, besides the leading T.
  EXPECT_FALSE(TID3v2Tag::IsTextFrameID("TT"));
  EXPECT_FALSE(TID3v2Tag::IsTextFrameID("----"));
  EXPECT_FALSE(TID3v2Tag::IsTextFrameID("APIC"));
}

TEST(ID3v2TextTest, CodePageTable) {
  EXPECT_EQ(DefaultCodePage().Description, "System default");
  EXPECT_EQ(DefaultCodePage().Number, 0u);
  ASSERT_EQ(CyrillicCodePages().size(), 3u);
  EXPECT_EQ(CyrillicCodePages()[2].Number, 28595u);
  // Index repeats the entry's position within its own list, counted from 0.
  EXPECT_EQ(CyrillicCodePages()[2].Index, 2);
  EXPECT_EQ(ArabicCodePages()[0].Description, "MS Windows Arabisch");
  EXPECT_EQ(JapaneseCodePages()[0].Number, 932u);
}

}  // namespace
}  // namespace jz
