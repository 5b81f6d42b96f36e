#pragma once

#include "tags/code_page.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

class QIODevice;

namespace jz {

// Flag indices of a frame header: 0-3 are bits of the status byte, 4-9 of the
// format byte; each has a mask per version (none in version 2.2).
enum TFrameFlag : int {
  ffTagAlterPreservation = 0,
  ffFileAlterPreservation = 1,
  ffReadOnly = 2,
  ffReservedStatus = 3,
  ffCompression = 4,
  ffEncryption = 5,
  ffGroupingIdentity = 6,
  ffUnsynchronisation = 7,
  ffDataLengthIndicator = 8,
  ffReservedFormat = 9,
};

// How a frame's read ended. The tag turns ShortContent into result code 6 and
// Malformed into code 12 (with its message reported).
enum class TFrameReadStatus { Ok, ShortContent, Malformed };

// How much of a tag a read takes. SkipPictureBodies keeps every picture
// frame's header and leading fields (MIME type, picture type, description)
// and seeks over the picture bytes, whose count is kept: enough to list
// pictures without reading them. A tag read so is never written back.
enum class TReadMode { Full, SkipPictureBodies };

// The fields of a picture frame (APIC, or PIC in version 2.2).
struct TPictureFields {
  bool Ok = false;         // the content holds every field and at least one picture byte
  QByteArray Mime;         // the MIME type (version 2.2: the three-letter image format)
  quint8 Type = 0;         // 0 as well when the content ends before the type byte
  QString Description;     // decoded, control characters trimmed
  // The picture bytes as a view into the frame's data: valid while the frame
  // lives unchanged. Empty unless Ok, and after a read that skipped them.
  QByteArrayView Bytes;
};

// The fields of a frame with language, description and text (COMM, USLT).
struct TLanguageText {
  QByteArray Language;
  QString Description;
  QString Text;
};

// One frame of an ID3v2 tag: identifier, raw header (size and flag bytes) and
// content bytes.
class TID3v2Frame {
 public:
  TID3v2Frame(QByteArrayView frameID, quint8 version);

  quint8 Version() const { return Version_; }

  // Reads the header bytes after the identifier (already read by the tag) and
  // the content. frameAreaEnd is the end of the tag's frame area in the
  // stream's coordinates; version 2.4 frames use it to decide between a
  // syncsafe and a plain 32-bit size. message receives the text of a Malformed read.
  TFrameReadStatus ReadFromStream(QIODevice& stream, qint64 frameAreaEnd, QString* message = nullptr);
  // The same when the caller has already read the whole header into Header.
  // In SkipPictureBodies mode a picture frame (APIC, PIC) that is neither
  // unsynchronised nor compressed or encrypted keeps only the bytes up to its
  // picture in Data; SkippedPictureBytes() counts the rest.
  TFrameReadStatus ReadAfterHeader(QIODevice& stream, qint64 frameAreaEnd, QString* message = nullptr,
                                   TReadMode mode = TReadMode::Full);
  // Writes header and content without unsynchronisation. False when the
  // device refused bytes.
  bool WriteToStream(QIODevice& stream);
  // Writes a version 2.4 frame with frame-level unsynchronisation.
  bool WriteUnsynchronisedToStream(QIODevice& stream);
  // The header and content exactly as WriteToStream would write them.
  QByteArray Render();
  QByteArray RenderUnsynchronised();

  // n = -1 means the length of Data.
  void SetDataSize(qint64 n = -1);
  void SetFlag(int flagIndex);
  void ClearFlag(int flagIndex);
  bool TestFlag(int flagIndex) const;
  // Clears read-only, the reserved bits, compression, encryption,
  // unsynchronisation and data length indicator; keeps the preservation flags
  // and grouping identity.
  void ResetFlagsAfterChange();
  bool HasGroupID() const;
  bool IsUnsynchronised() const;
  bool HasDataLengthIndicator() const;
  quint8 StatusFlags() const;
  quint8 FormatFlags() const;
  // The data size as stored in the header's size field.
  quint32 StoredSize() const;

  // Text (encodings 0-3; encoding 0 is ISO-8859-1).
  QString DecodeText(qsizetype start, qsizetype end, quint8 encoding) const;
  qsizetype EncodeText(const QString& text, qsizetype offset, bool unicode);
  static bool NeedsUnicode(const QString& text);
  QString GetText() const;
  void SetText(const QString& text);
  // Empty fields for an unreadable frame or one shorter than 5 bytes.
  TLanguageText LanguageText() const;
  void SetLanguageText(const QByteArray& language, const QString& description, const QString& text);

  // Pictures: the fields, and the picture type alone (no description decoded).
  TPictureFields PictureFields() const;
  quint8 PictureType() const;
  void SetPicture(const QByteArray& mimeType, quint8 pictureType, const QByteArray& source, const QString& description);
  // APIC, or PIC in version 2.2.
  bool IsPictureFrame() const;
  // The picture bytes a SkipPictureBodies read left out of Data (0 otherwise).
  qint64 SkippedPictureBytes() const { return SkippedPictureBytes_; }

  QByteArray FrameID;
  QByteArray Header;  // 6 bytes (version 2.2) or 10 bytes
  QByteArray Data;
  quint8 GroupID = 0;
  std::array<quint8, 4> DataLengthIndicator{};
  bool Readable = true;
  bool AlwaysWriteUnicode = false;
  bool UseCodePage = false;
  TCodePage CodePage;

 private:
  // Readable and long enough for the fields of a picture.
  bool MayHoldPicture() const;
  // The leading fields of a picture frame in SkipPictureBodies mode.
  TFrameReadStatus ReadPictureFields(QIODevice& stream, qint64 size);

  quint8 Version_;
  qint64 SkippedPictureBytes_ = 0;
};

// True when every character is 0-9 or A-Z (an empty text passes).
bool IsValidFrameID(QByteArrayView id);
// Where the picture bytes of a picture frame's content begin: after the
// encoding, MIME type, picture type and terminated description; -1 when the
// bytes end before the description's terminator.
qsizetype PictureFieldsEnd(const QByteArray& data, quint8 version);
// b0<<21 | b1<<14 | b2<<7 | b3, the top bits not removed (tag header size).
quint32 SyncsafeToInt(const quint8* bytes);
std::array<quint8, 4> IntToSyncsafe(quint32 n);
// Inserts 0x00 after every 0xFF followed by 0x00 or >= 0xE0, and after a final 0xFF.
QByteArray Unsynchronise(QByteArrayView bytes, bool* changed = nullptr);
// Drops every 0x00 that directly follows a 0xFF.
QByteArray RemoveUnsynchronisation(QByteArrayView bytes);
// The same within the array itself (it only ever gets shorter).
void RemoveUnsynchronisationInPlace(QByteArray& bytes);
// Ends a file at its current position, or sets a memory buffer's size to it.
void TruncateAtPosition(QIODevice& stream);

}  // namespace jz
