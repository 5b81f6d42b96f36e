/*
 * Turns the content bytes of text, language and picture frames into strings and fields, and builds
 * those bytes again from new values. Byte 0 of the content names the encoding, and the readers
 * pass it on to the search for terminators and to the decoding. The setters pick one encoding for
 * the whole frame, replace the content, then reset the flags and store the new size in the header.
 * Pictures are located by one layout pass that the full parse, the type look-up and the skipping
 * read share.
 */
#include "base/text_codec.h"
#include "tags/id3v2_frame.h"

#include <algorithm>

namespace jz {
namespace {

// A text as a frame stores it: FF FE and UTF-16LE, or ISO-8859-1 (characters
// above U+00FF become '?'). Every text a frame writes goes through here, so
// each is valid in its encoding: an unpaired surrogate becomes U+FFFD, as
// readers drop a frame whose UTF-16 they cannot decode.
void AppendText(QByteArray& out, const QString& text, bool unicode) {
  if (!unicode) {
    out += EncodeLatin1(text);
    return;
  }
  const QString valid = ReplaceUnpairedSurrogates(text);
  out.reserve(out.size() + 2 + 2 * valid.size());
  // The mark is written for an empty text too, as DecodeText takes the first two bytes of encoding
  // 1 as the mark and never as text.
  out.append(char(0xFF)).append(char(0xFE));
  for (const QChar c : valid) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
}

// Offset of the terminator of a text that starts at start: the first 00 00
// pair on a pair boundary (encodings 1, 2) or the first 00 (others); when
// there is none, the position where the search stopped.
qsizetype FindTerminator(const QByteArray& data, qsizetype start, quint8 encoding) {
  qsizetype i = start;
  // Stepping by pairs from start keeps two zeros of neighbouring characters from passing as a
  // terminator: 41 00 00 01 is "A" and U+0100, with no end in it.
  if (encoding == 1 || encoding == 2) {
    while (i < data.size() - 1 && !(data[i] == '\0' && data[i + 1] == '\0')) i += 2;
  } else {
    while (i < data.size() && data[i] != '\0') ++i;
  }
  return i;
}

}  // namespace

// Both start and end are inclusive offsets into the content. Callers may pass the terminator's
// first byte as end: it is trimmed as a control character, or lost as an odd byte in UTF-16.
QString TID3v2Frame::DecodeText(qsizetype start, qsizetype end, quint8 encoding) const {
  // Empty content makes end -1, so the check below returns before any byte is touched.
  if (end > data_.size() - 1) end = data_.size() - 1;
  if (start < 0) start = 0;
  if (start > end) return QString();
  const qsizetype n = end - start + 1;
  const auto* bytes = reinterpret_cast<const quint8*>(data_.constData()) + start;
  QString text;
  switch (encoding) {
    case 1: {
      // One unit less for the mark, an odd last byte being dropped: mark, "Hi" and the first
      // terminator byte are 7 bytes, and 7 / 2 - 1 = 2 characters. Fewer than 4 bytes give no
      // text.
      const qsizetype count = n / 2 - 1;
      if (count > 0) {
        const bool bigEndian = bytes[0] == 0xFE && bytes[1] == 0xFF;
        text.resize(count);
        for (qsizetype k = 0; k < count; ++k) {
          const quint8 a = bytes[2 + 2 * k], b = bytes[3 + 2 * k];
          text[k] = QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
        }
      }
      break;
    }
    case 2: {
      const qsizetype count = n / 2;
      text.resize(count);
      for (qsizetype k = 0; k < count; ++k) text[k] = QChar(char16_t((bytes[2 * k] << 8) | bytes[2 * k + 1]));
      break;
    }
    case 3:
      text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), n);
      break;
    default: {
      const QByteArrayView view(reinterpret_cast<const char*>(bytes), n);
      if (useCodePage_ && codePage_.Number != 0) text = DecodeCodePage(codePage_.Number, view);
      // Also the fallback when the code page yielded nothing.
      if (text.isEmpty()) text = DecodeLatin1(view);
      break;
    }
  }
  return TrimControls(text);
}

qsizetype TID3v2Frame::EncodeText(const QString& text, qsizetype offset, bool unicode) {
  QByteArray bytes;
  AppendText(bytes, text, unicode);
  if (offset < 0) offset = 0;
  // Grows the content when needed but never shrinks it, and leaves the header's size field alone:
  // the caller sets both right, as SetText does.
  if (data_.size() < offset + bytes.size()) data_.resize(offset + bytes.size(), '\0');
  std::copy(bytes.cbegin(), bytes.cend(), data_.begin() + offset);
  ContentChanged();
  return bytes.size();
}

bool TID3v2Frame::NeedsUnicode(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return true;
  }
  return false;
}

QString TID3v2Frame::GetText() const {
  if (!readable_ || data_.isEmpty()) return QString();
  return DecodeText(1, data_.size() - 1, quint8(data_[0]));
}

void TID3v2Frame::SetText(const QString& text) {
  const bool unicode = alwaysWriteUnicode_ || NeedsUnicode(text);
  // Sized exactly: the encoding byte, then one byte per character, or the two-byte mark and two
  // bytes per UTF-16 unit.
  ReplaceData(QByteArray(unicode ? 2 * text.size() + 3 : text.size() + 1, '\0'));
  data_[0] = char(unicode ? 1 : 0);
  EncodeText(text, 1, unicode);
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

TLanguageText TID3v2Frame::GetLanguageText() const {
  TLanguageText fields;
  // The encoding byte, three language bytes and at least one byte more.
  if (!readable_ || data_.size() < 5) return fields;
  const auto encoding = quint8(data_[0]);
  fields.Language = data_.mid(1, 3);
  const qsizetype term = FindTerminator(data_, 4, encoding);
  fields.Description = DecodeText(4, term, encoding);
  // For 00 "eng" "Hi" 00 "Yo" the terminator is at 6 and the text starts at 7. Without a
  // terminator this lands behind the last byte, and DecodeText returns an empty text.
  const qsizetype textStart = term + ((encoding == 1 || encoding == 2) ? 2 : 1);
  fields.Text = DecodeText(textStart, data_.size() - 1, encoding);
  return fields;
}

void TID3v2Frame::SetLanguageText(const QByteArray& language, const QString& description, const QString& text) {
  // One encoding byte covers both texts, so a wide character in either makes both UTF-16, each
  // with its own mark.
  const bool unicode = alwaysWriteUnicode_ || NeedsUnicode(text) || NeedsUnicode(description);
  const QByteArray lang = language.size() == 3 ? language : QByteArray("eng");
  QByteArray out;
  out.reserve(unicode ? 2 * (description.size() + text.size()) + 10 : description.size() + text.size() + 5);
  out += char(unicode ? 1 : 0);
  out += lang;
  AppendText(out, description, unicode);
  out.append(unicode ? 2 : 1, '\0');
  AppendText(out, text, unicode);
  ReplaceData(std::move(out));
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

// ---- pictures ----

namespace {

// Where the fields of a picture frame's content lie.
struct TPictureLayout {
  bool HasType = false;        // the content reaches the picture type byte
  quint8 Encoding = 0;         // of the description (0 for an unknown one)
  qsizetype MimeStart = 1;
  qsizetype MimeLength = 0;
  qsizetype TypeAt = 0;
  qsizetype DescriptionStart = 0;
  qsizetype DescriptionEnd = 0;   // its terminator, or where the search for it stopped
  qsizetype PictureStart = 0;     // after the terminator
  bool Terminated = false;        // the terminator is within the bytes
};

// With 00 "image/png" 00 03 "c" 00 in version 2.3, the MIME type ends at 10, the type is at 11,
// the description runs from 12 to its terminator at 13, and the picture starts at 14.
TPictureLayout PictureLayout(const QByteArray& data, quint8 version) {
  TPictureLayout l;
  if (data.isEmpty()) return l;
  l.Encoding = quint8(data[0]);
  if (l.Encoding > 3) l.Encoding = 0;
  if (version == 2) {
    l.MimeLength = std::min<qsizetype>(3, data.size() - 1);
    l.TypeAt = 4;
  } else {
    qsizetype zero = data.indexOf('\0', 1);
    // An unterminated MIME type puts TypeAt past the end, so HasType stays false and the later
    // offsets stay 0.
    if (zero < 0) zero = data.size();
    l.MimeLength = zero - 1;
    l.TypeAt = zero + 1;
  }
  l.HasType = l.TypeAt < data.size();
  if (!l.HasType) return l;
  l.DescriptionStart = l.TypeAt + 1;
  const bool wide = l.Encoding == 1 || l.Encoding == 2;
  l.DescriptionEnd = FindTerminator(data, l.DescriptionStart, l.Encoding);
  // A wide terminator needs its second byte within the data as well.
  l.Terminated = l.DescriptionEnd + (wide ? 1 : 0) < data.size();
  l.PictureStart = l.DescriptionEnd + (wide ? 2 : 1);
  return l;
}

}  // namespace

qsizetype PictureFieldsEnd(const QByteArray& data, quint8 version) {
  const TPictureLayout l = PictureLayout(data, version);
  return l.HasType && l.Terminated ? l.PictureStart : -1;
}

// A read that skipped the picture bytes counts them as if they were there.
bool TID3v2Frame::MayHoldPicture() const {
  // The fixed bytes are encoding, three-letter format, type and description terminator (6), or
  // encoding, MIME terminator, type and description terminator (4); a picture needs one byte more.
  return readable_ && data_.size() + skippedPictureBytes_ > (Version() == 2 ? 6 : 4);
}

// The reference, like the view in it, holds only until the content or a text setting changes.
const TPictureFields& TID3v2Frame::GetPicture() const {
  if (!pictureCache_.Fields) pictureCache_.Fields = ParsePictureFields();
  return *pictureCache_.Fields;
}

TPictureFields TID3v2Frame::ParsePictureFields() const {
  TPictureFields fields;
  if (!MayHoldPicture()) return fields;
  const TPictureLayout l = PictureLayout(data_, Version());
  fields.Mime = data_.mid(l.MimeStart, l.MimeLength);
  if (!l.HasType) return fields;
  fields.Type = quint8(data_[l.TypeAt]);
  fields.Description = DecodeText(l.DescriptionStart, l.DescriptionEnd, l.Encoding);
  // Fields found so far are returned even when no picture byte follows; Ok then stays false.
  if (l.PictureStart >= data_.size() + skippedPictureBytes_) return fields;
  fields.Ok = true;
  // False after a read that skipped the picture: Ok is set, but Bytes stays empty.
  if (l.PictureStart < data_.size()) {
    fields.Bytes = QByteArrayView(data_.constData() + l.PictureStart, data_.size() - l.PictureStart);
  }
  return fields;
}

quint8 TID3v2Frame::PictureType() const {
  // Without a cached parse only the layout is worked out, and the cache is left unfilled.
  if (pictureCache_.Fields) return pictureCache_.Fields->Type;
  if (!MayHoldPicture()) return 0;
  const TPictureLayout l = PictureLayout(data_, Version());
  return l.HasType ? quint8(data_[l.TypeAt]) : 0;
}

bool TID3v2Frame::IsPictureFrame() const { return frameID_ == (Version() == 2 ? "PIC" : "APIC"); }

void TID3v2Frame::SetPicture(const QByteArray& mimeType, quint8 pictureType, QByteArrayView source,
                             const QString& description) {
  const bool unicode = NeedsUnicode(description);
  if (pictureType > 20) pictureType = 0;
  QByteArray out;
  out.reserve(mimeType.size() + 2 * description.size() + source.size() + 8);
  out += char(unicode ? 1 : 0);
  // Version 2.2 stores exactly three format letters without a terminator, which is why
  // PictureLayout expects the type at offset 4.
  if (Version() == 2) {
    if (mimeType.size() == 3) {
      out += mimeType;
    } else {
      out += mimeType == "image/png" ? QByteArray("PNG") : QByteArray("JPG");
    }
  } else {
    out += mimeType;
    out += '\0';
  }
  out += char(pictureType);
  AppendText(out, description, unicode);
  out.append(unicode ? 2 : 1, '\0');
  out += source;
  // Only now may the old content go: source can point into it and has just been copied to out.
  ReplaceData(std::move(out));
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

}  // namespace jz
