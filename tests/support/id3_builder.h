#pragma once

// Builders that make ID3v2 tag bytes from code, for exact test fixtures.
//
//   QByteArray tag = TID3Builder(3)
//                        .Text("TIT2", "Hi")
//                        .Frame("APIC", PictureContent(3, "image/jpeg", 3, "Front", jpegBytes))
//                        .Padding(500)
//                        .Build();
//
// Everything is plain bytes: nothing here uses the tag library, so a builder
// never hides a fault of the reader it feeds. Sizes are computed unless a
// "declared" size is given explicitly (for hostile fixtures).

#include <QByteArray>
#include <QString>

#include <optional>

namespace jz::test {

// ---- numbers ----
// Syncsafe integer: 4 bytes of 7 bits each, most significant first.
QByteArray SyncsafeBytes(quint32 n);
QByteArray BigEndian32(quint32 n);
QByteArray BigEndian24(quint32 n);

// ---- frame content ----
// [encoding] [text]. Encoding 0: ISO-8859-1; 1: FF FE + UTF-16LE; 2: UTF-16BE
// without mark; 3: UTF-8. No terminator unless terminate is true (one 00 for
// encodings 0 and 3, 00 00 for 1 and 2).
QByteArray TextContent(const QString& text, quint8 encoding = 0, bool terminate = false);
// The text bytes of one encoding without the encoding byte (encoding 1 starts with FF FE).
QByteArray EncodedText(const QString& text, quint8 encoding);
// [encoding] [3-byte language] [description, terminated] [text].
QByteArray CommentContent(const QByteArray& language, const QString& description, const QString& text,
                          quint8 encoding = 0);
// Version 2.2: [encoding] [3-byte image format = mimeOrFormat] [type] [description, terminated] [picture].
// Versions 2.3/2.4: [encoding] [MIME type] [00] [type] [description, terminated] [picture].
QByteArray PictureContent(quint8 version, const QByteArray& mimeOrFormat, quint8 pictureType,
                          const QString& description, const QByteArray& picture, quint8 encoding = 0);

// ---- frames ----
// A whole frame: header (6 bytes for 2.2, 10 for 2.3/2.4) then stored bytes.
// The size field is stored.size() (24-bit, 32-bit or syncsafe by version).
// status/format flag bytes are ignored for version 2.2.
QByteArray FrameBytes(quint8 version, const QByteArray& id, const QByteArray& stored, quint8 statusFlags = 0,
                      quint8 formatFlags = 0);
// The same with the raw 32-bit (24-bit for 2.2) size field given as is, whatever
// the stored bytes: for 2.4 it is written exactly as the 4 bytes of
// declaredSizeField (so non-syncsafe sizes can be built).
QByteArray FrameBytesWithSizeField(quint8 version, const QByteArray& id, quint32 declaredSizeField,
                                   const QByteArray& stored, quint8 statusFlags = 0, quint8 formatFlags = 0);

// ---- tags ----
class TID3Builder {
 public:
  explicit TID3Builder(quint8 version = 3) : version_(version) {}

  TID3Builder& Revision(quint8 revision);
  // Extra raw bits of the header's flag byte (ORed with the bits that
  // Unsynchronise/ExtendedHeader/Footer set).
  TID3Builder& HeaderFlags(quint8 flags);

  // A frame of the tag's version; size computed from stored.
  TID3Builder& Frame(const QByteArray& id, const QByteArray& stored, quint8 statusFlags = 0, quint8 formatFlags = 0);
  // A text frame with TextContent(text, encoding).
  TID3Builder& Text(const QByteArray& id, const QString& text, quint8 encoding = 0);
  // Any bytes appended to the frame area as they are (hand-made frames, garbage).
  TID3Builder& Raw(const QByteArray& bytes);
  // n zero bytes after the frames.
  TID3Builder& Padding(int n);

  // An extended header with this body (the bytes after its size field). The
  // size field is computed: 2.3 body.size() (it does not count itself), 2.4
  // syncsafe(4 + body.size()). Sets the header flag 0x40.
  TID3Builder& ExtendedHeader(const QByteArray& body);
  // The same with the raw 4-byte size field given (hostile fixtures).
  TID3Builder& ExtendedHeaderRaw(const QByteArray& sizeField, const QByteArray& body);

  // A 10-byte "3DI" footer after the padding (2.4). Sets the header flag 0x10.
  TID3Builder& Footer();
  // Tag-level unsynchronisation of frames and padding (2.2/2.3 style). Sets 0x80.
  TID3Builder& Unsynchronise();
  // The header's size field (syncsafe-encoded) instead of the computed size.
  TID3Builder& DeclaredSize(quint32 size);
  // The header's 4 raw size bytes as given.
  TID3Builder& DeclaredSizeBytes(const QByteArray& fourBytes);

  // Header, extended header, frames, padding, footer.
  QByteArray Build() const;
  // Size of the frame area built so far (frames and raw bytes, no padding).
  qsizetype FramesSize() const { return frames_.size(); }

 private:
  quint8 version_;
  quint8 revision_ = 0;
  quint8 flags_ = 0;
  QByteArray frames_;
  int padding_ = 0;
  std::optional<QByteArray> extSizeField_;
  QByteArray extBody_;
  bool extended_ = false;
  bool footer_ = false;
  bool unsync_ = false;
  std::optional<QByteArray> declaredSize_;
};

// Bytes of an MPEG-1 Layer III frame header (128 kbit/s, 44.1 kHz) followed
// by zeros up to the frame length: something audio-like to put behind a tag.
QByteArray FakeAudio(int frames = 4);

// size bytes of a repeating pattern that starts at seed: picture bytes that
// differ from picture to picture.
QByteArray PatternBytes(int size, char seed);

}  // namespace jz::test
