#pragma once

#include "base/core_error.h"
#include "tags/code_page.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

class QIODevice;

namespace jz {

// The flags of a frame header, numbered 0 to 9 in this order: the first
// four are bits of the status byte, the others of the format byte; each has
// a mask per version (none in version 2.2).
enum class TFrameFlag : int {
  TagAlterPreservation,
  FileAlterPreservation,
  ReadOnly,
  ReservedStatus,
  Compression,
  Encryption,
  GroupingIdentity,
  Unsynchronisation,
  DataLengthIndicator,
  ReservedFormat,
};

inline constexpr std::array<TFrameFlag, 10> kAllFrameFlags = {
    TFrameFlag::TagAlterPreservation, TFrameFlag::FileAlterPreservation, TFrameFlag::ReadOnly,
    TFrameFlag::ReservedStatus,       TFrameFlag::Compression,           TFrameFlag::Encryption,
    TFrameFlag::GroupingIdentity,     TFrameFlag::Unsynchronisation,     TFrameFlag::DataLengthIndicator,
    TFrameFlag::ReservedFormat,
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

  quint8 Version() const { return version_; }
  const QByteArray& FrameID() const { return frameID_; }
  // 6 bytes (version 2.2) or 10 bytes: identifier, size field, flag bytes.
  const QByteArray& Header() const { return header_; }
  // The content after the group byte and data length indicator.
  const QByteArray& Data() const { return data_; }
  // Raw content as it is, header untouched (the size follows when rendered).
  void SetData(QByteArray data);
  quint8 GroupID() const { return groupID_; }
  const std::array<quint8, 4>& DataLengthIndicator() const { return dataLengthIndicator_; }
  // False for a compressed or encrypted frame, or one with unknown format
  // flags: its content is kept and written back as it is, never interpreted.
  bool Readable() const { return readable_; }

  // Text settings, copied from the tag when the frame is read or made.
  bool AlwaysWriteUnicode() const { return alwaysWriteUnicode_; }
  void SetAlwaysWriteUnicode(bool on) { alwaysWriteUnicode_ = on; }
  bool UseCodePage() const { return useCodePage_; }
  void SetUseCodePage(bool on);
  const TCodePage& CodePage() const { return codePage_; }
  void SetCodePage(const TCodePage& codePage);

  // Reads the header bytes after the identifier (already read by the tag) and
  // the content. frameAreaEnd is the end of the tag's frame area in the
  // stream's coordinates; version 2.4 frames use it to decide between a
  // syncsafe and a plain 32-bit size. message receives the text of a Malformed read.
  TFrameReadStatus ReadFromStream(QIODevice& stream, qint64 frameAreaEnd, TCoreError* message = nullptr);
  // The same when the caller has already read the whole header (6 or 10
  // bytes, shorter ones filled with zeros).
  // In SkipPictureBodies mode a picture frame (APIC, PIC) that is neither
  // unsynchronised nor compressed or encrypted keeps only the bytes up to its
  // picture in Data; SkippedPictureBytes() counts the rest.
  TFrameReadStatus ReadAfterHeader(QByteArrayView header, QIODevice& stream, qint64 frameAreaEnd,
                                   TCoreError* message = nullptr, TReadMode mode = TReadMode::Full);
  // Writes header and content without unsynchronisation. False when the
  // device refused bytes.
  bool WriteToStream(QIODevice& stream) const;
  // Writes a version 2.4 frame with frame-level unsynchronisation.
  bool WriteUnsynchronisedToStream(QIODevice& stream) const;
  // The header and content exactly as WriteToStream would write them: the
  // size field set, unsynchronisation and data length indicator cleared.
  QByteArray Render() const;
  // Render appended to out (a tag renders its frames one after another
  // into one buffer).
  void RenderTo(QByteArray& out) const;
  QByteArray RenderUnsynchronised() const;

  // n = -1 means the length of Data.
  void SetDataSize(qint64 n = -1);
  void SetFlag(TFrameFlag flag);
  void ClearFlag(TFrameFlag flag);
  bool TestFlag(TFrameFlag flag) const;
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
  TLanguageText GetLanguageText() const;
  void SetLanguageText(const QByteArray& language, const QString& description, const QString& text);

  // Pictures: the fields, parsed once and kept until the content or the text
  // settings change; and the picture type alone (no description decoded).
  const TPictureFields& GetPicture() const;
  quint8 PictureType() const;
  // source may view this frame's own data.
  void SetPicture(const QByteArray& mimeType, quint8 pictureType, QByteArrayView source, const QString& description);
  // APIC, or PIC in version 2.2.
  bool IsPictureFrame() const;
  // The picture bytes a SkipPictureBodies read left out of Data (0 otherwise).
  qint64 SkippedPictureBytes() const { return skippedPictureBytes_; }

 private:
  // A cache that a copy of the frame does not take over (its views would
  // point into the other frame's data).
  struct TPictureCache {
    std::optional<TPictureFields> Fields;
    TPictureCache() = default;
    TPictureCache(const TPictureCache&) {}
    TPictureCache& operator=(const TPictureCache&) {
      Fields.reset();
      return *this;
    }
  };

  TPictureFields ParsePictureFields() const;
  // Readable and long enough for the fields of a picture.
  bool MayHoldPicture() const;
  // The leading fields of a picture frame in SkipPictureBodies mode.
  TFrameReadStatus ReadPictureFields(QIODevice& stream, qint64 size);
  // The header with the size field for size stored bytes.
  QByteArray HeaderWithSize(qint64 size, bool unsynchronised) const;
  // New content: no picture bytes skipped, the cache dropped.
  void ReplaceData(QByteArray data);
  // Every change of data_ or of the text settings goes through here.
  void ContentChanged() { pictureCache_.Fields.reset(); }

  quint8 version_;
  QByteArray frameID_;
  QByteArray header_;
  QByteArray data_;
  quint8 groupID_ = 0;
  std::array<quint8, 4> dataLengthIndicator_{};
  bool readable_ = true;
  bool alwaysWriteUnicode_ = false;
  bool useCodePage_ = false;
  TCodePage codePage_;
  qint64 skippedPictureBytes_ = 0;
  mutable TPictureCache pictureCache_;
};

// True when every character is 0-9 or A-Z (an empty text passes).
bool IsValidFrameID(QByteArrayView id);
// Where the picture bytes of a picture frame's content begin: after the
// encoding, MIME type, picture type and terminated description; -1 when the
// bytes end before the description's terminator.
qsizetype PictureFieldsEnd(const QByteArray& data, quint8 version);
// Inserts 0x00 after every 0xFF followed by 0x00 or >= 0xE0, and after a final 0xFF.
QByteArray Unsynchronise(QByteArrayView bytes, bool* changed = nullptr);
// Drops every 0x00 that directly follows a 0xFF.
QByteArray RemoveUnsynchronisation(QByteArrayView bytes);
// The same within the array itself (it only ever gets shorter).
void RemoveUnsynchronisationInPlace(QByteArray& bytes);
// The same from src into dst (which may be src itself), a run at a time:
// afterFF carries the state from one run to the next. Stops when src or dst
// is used up; returns the bytes written, consumed the bytes taken from src.
qsizetype RemoveUnsynchronisationRun(const char* src, qsizetype srcSize, char* dst, qsizetype dstSize,
                                     bool& afterFF, qsizetype& consumed);
// Ends a file at its current position, or sets a memory buffer's size to it.
void TruncateAtPosition(QIODevice& stream);

}  // namespace jz
