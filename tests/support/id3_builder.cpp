/*
 * Assembles ID3v2 tags byte by byte for test fixtures. The free functions encode numbers, text and
 * frame content; the builder's chained calls append finished frames to one buffer or record
 * options, and Build() joins everything without changing the builder. Frames keep the order of
 * their calls, while padding, extended header, footer and flags take their fixed places in Build()
 * whenever they were requested. Field values are not validated, so malformed tags can be made on
 * purpose.
 */
#include "support/id3_builder.h"

namespace jz::test {

// Only the low 28 bits of n survive, so 268435455 is the largest size it can express. Example: 300
// = 2 * 128 + 44 gives 00 00 02 2C.
QByteArray SyncsafeBytes(quint32 n) {
  QByteArray b(4, '\0');
  b[0] = char((n >> 21) & 0x7F);
  b[1] = char((n >> 14) & 0x7F);
  b[2] = char((n >> 7) & 0x7F);
  b[3] = char(n & 0x7F);
  return b;
}

QByteArray BigEndian32(quint32 n) {
  QByteArray b(4, '\0');
  b[0] = char((n >> 24) & 0xFF);
  b[1] = char((n >> 16) & 0xFF);
  b[2] = char((n >> 8) & 0xFF);
  b[3] = char(n & 0xFF);
  return b;
}

// The top byte of n is dropped, so a size of 16777216 or more wraps.
QByteArray BigEndian24(quint32 n) {
  QByteArray b(3, '\0');
  b[0] = char((n >> 16) & 0xFF);
  b[1] = char((n >> 8) & 0xFF);
  b[2] = char(n & 0xFF);
  return b;
}

QByteArray EncodedText(const QString& text, quint8 encoding) {
  QByteArray out;
  switch (encoding) {
    case 1:
      out.append(char(0xFF)).append(char(0xFE));
      // Walks UTF-16 code units, so a character beyond U+FFFF comes out as its surrogate pair,
      // four bytes.
      for (QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
      break;
    case 2:
      for (QChar c : text) out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
      break;
    case 3:
      out = text.toUtf8();
      break;
    default:
      // Unknown encoding numbers land here too, while the callers still write the number they were
      // given as the encoding byte.
      out = text.toLatin1();
      break;
  }
  return out;
}

// UTF-16 needs a two-byte terminator because a single 00 is half of an ordinary character: "A" is
// 41 00 in encoding 1.
static QByteArray Terminator(quint8 encoding) {
  return (encoding == 1 || encoding == 2) ? QByteArray(2, '\0') : QByteArray(1, '\0');
}

QByteArray TextContent(const QString& text, quint8 encoding, bool terminate) {
  QByteArray out(1, char(encoding));
  out += EncodedText(text, encoding);
  if (terminate) out += Terminator(encoding);
  return out;
}

QByteArray CommentContent(const QByteArray& language, const QString& description, const QString& text,
                          quint8 encoding) {
  QByteArray out(1, char(encoding));
  // The language field has no terminator, so its width must be exact: "en" becomes 65 6E 00 and
  // longer codes are cut.
  out += language.left(3).leftJustified(3, '\0');
  // With encoding 1 the description and the text each get their own FF FE mark, and an empty
  // description is still FF FE 00 00.
  out += EncodedText(description, encoding) + Terminator(encoding);
  out += EncodedText(text, encoding);
  return out;
}

QByteArray PictureContent(quint8 version, const QByteArray& mimeOrFormat, quint8 pictureType,
                          const QString& description, const QByteArray& picture, quint8 encoding) {
  QByteArray out(1, char(encoding));
  if (version == 2) {
    out += mimeOrFormat.left(3).leftJustified(3, '\0');
  } else {
    // The MIME type ends with one zero byte whatever the encoding, which governs only the
    // description.
    out += mimeOrFormat;
    out += '\0';
  }
  out += char(pictureType);
  out += EncodedText(description, encoding) + Terminator(encoding);
  out += picture;
  return out;
}

QByteArray FrameBytesWithSizeField(quint8 version, const QByteArray& id, quint32 declaredSizeField,
                                   const QByteArray& stored, quint8 statusFlags, quint8 formatFlags) {
  // The id is not padded or cut: pass 3 characters for version 2 and 4 otherwise, or the header
  // length is wrong.
  QByteArray out = id;
  if (version == 2) {
    out += BigEndian24(declaredSizeField);
  } else {
    out += BigEndian32(declaredSizeField);
    out += char(statusFlags);
    out += char(formatFlags);
  }
  out += stored;
  return out;
}

QByteArray FrameBytes(quint8 version, const QByteArray& id, const QByteArray& stored, quint8 statusFlags,
                      quint8 formatFlags) {
  const auto n = quint32(stored.size());
  if (version == 4) {
    const QByteArray ss = SyncsafeBytes(n);
    // Packs the syncsafe bytes into one number so that BigEndian32 writes the same bytes back: 300
    // becomes 0x0000022C, stored as 00 00 02 2C.
    const quint32 field = (quint32(quint8(ss[0])) << 24) | (quint32(quint8(ss[1])) << 16) |
                          (quint32(quint8(ss[2])) << 8) | quint32(quint8(ss[3]));
    return FrameBytesWithSizeField(version, id, field, stored, statusFlags, formatFlags);
  }
  return FrameBytesWithSizeField(version, id, n, stored, statusFlags, formatFlags);
}

TID3Builder& TID3Builder::Revision(quint8 revision) {
  revision_ = revision;
  return *this;
}

TID3Builder& TID3Builder::HeaderFlags(quint8 flags) {
  // Bits add up over calls and cannot be cleared again.
  flags_ |= flags;
  return *this;
}

TID3Builder& TID3Builder::Frame(const QByteArray& id, const QByteArray& stored, quint8 statusFlags,
                                quint8 formatFlags) {
  // The frame size is fixed here, before Build() unsynchronises, so it does not count the zero
  // bytes inserted later.
  frames_ += FrameBytes(version_, id, stored, statusFlags, formatFlags);
  return *this;
}

TID3Builder& TID3Builder::Text(const QByteArray& id, const QString& text, quint8 encoding) {
  return Frame(id, TextContent(text, encoding));
}

TID3Builder& TID3Builder::Raw(const QByteArray& bytes) {
  frames_ += bytes;
  return *this;
}

TID3Builder& TID3Builder::Padding(int n) {
  padding_ += n;
  return *this;
}

TID3Builder& TID3Builder::ExtendedHeader(const QByteArray& body) {
  extended_ = true;
  // Drops a size field left by an earlier ExtendedHeaderRaw, so the last of the two calls wins.
  extSizeField_.reset();
  extBody_ = body;
  return *this;
}

TID3Builder& TID3Builder::ExtendedHeaderRaw(const QByteArray& sizeField, const QByteArray& body) {
  extended_ = true;
  extSizeField_ = sizeField;
  extBody_ = body;
  return *this;
}

TID3Builder& TID3Builder::Footer() {
  footer_ = true;
  return *this;
}

TID3Builder& TID3Builder::Unsynchronise() {
  unsync_ = true;
  return *this;
}

TID3Builder& TID3Builder::DeclaredSize(quint32 size) {
  declaredSize_ = SyncsafeBytes(size);
  return *this;
}

TID3Builder& TID3Builder::DeclaredSizeBytes(const QByteArray& fourBytes) {
  // Keeps the tag header at exactly 10 bytes even when fewer or more than four bytes are given.
  declaredSize_ = fourBytes.left(4).leftJustified(4, '\0');
  return *this;
}

// Inserts 00 after an FF that is followed by 00 or by E0 and above, or that ends the data. FF FB
// becomes FF 00 FB. FF 00 must become FF 00 00, or a reader that removes the 00 after each FF
// would lose a real byte.
static QByteArray UnsynchroniseBytes(const QByteArray& in) {
  QByteArray out;
  out.reserve(in.size() + in.size() / 8 + 1);
  for (qsizetype i = 0; i < in.size(); ++i) {
    out += in[i];
    if (quint8(in[i]) == 0xFF && (i + 1 == in.size() || in[i + 1] == '\0' || quint8(in[i + 1]) >= 0xE0)) {
      out += '\0';
    }
  }
  return out;
}

QByteArray TID3Builder::Build() const {
  QByteArray ext;
  if (extended_) {
    if (extSizeField_) {
      ext = *extSizeField_;
    } else if (version_ == 4) {
      ext = SyncsafeBytes(quint32(4 + extBody_.size()));
    } else {
      ext = BigEndian32(quint32(extBody_.size()));
    }
    ext += extBody_;
  }
  QByteArray body = frames_ + QByteArray(padding_, '\0');
  // Runs before the extended header is joined on, so that header stays as it was given.
  if (unsync_) body = UnsynchroniseBytes(body);
  const QByteArray content = ext + body;

  quint8 flags = flags_;
  if (unsync_) flags |= 0x80;
  if (extended_) flags |= 0x40;
  if (footer_) flags |= 0x10;

  // Counts the content after unsynchronisation but neither the 10-byte header nor the footer. A
  // declared size replaces it in both of those places.
  QByteArray sizeBytes = declaredSize_ ? *declaredSize_ : SyncsafeBytes(quint32(content.size()));
  QByteArray header("ID3");
  header += char(version_);
  header += char(revision_);
  header += char(flags);
  header += sizeBytes;

  QByteArray out = header + content;
  if (footer_) {
    out += "3DI";
    out += char(version_);
    out += char(revision_);
    out += char(flags);
    out += sizeBytes;
  }
  return out;
}

QByteArray FakeAudio(int frames) {
  // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, no padding: 417 bytes per frame.
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  // Bit rate index 9 (128 kbit/s) and sample rate index 0 (44100 Hz); 144000 * 128 / 44100 is
  // 417.9, cut to 417.
  frame[2] = char(0x90);
  frame[3] = char(0x64);
  QByteArray out;
  for (int i = 0; i < frames; ++i) out += frame;
  return out;
}

QByteArray PatternBytes(int size, char seed) {
  QByteArray bytes(size, '\0');
  // As 7 is odd, the sequence passes through all 256 byte values before it repeats. Seed 1 starts
  // 1, 8, 15.
  for (int i = 0; i < size; ++i) bytes[i] = char(seed + i * 7);
  return bytes;
}

}  // namespace jz::test
