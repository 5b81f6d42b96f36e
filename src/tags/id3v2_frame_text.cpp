#include "base/text_codec.h"
#include "tags/id3v2_frame.h"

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
  out.append(char(0xFF)).append(char(0xFE));
  for (const QChar c : valid) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
}

// Offset of the terminator of a text that starts at start: the first 00 00
// pair on a pair boundary (encodings 1, 2) or the first 00 (others); when
// there is none, the position where the search stopped.
qsizetype FindTerminator(const QByteArray& data, qsizetype start, quint8 encoding) {
  qsizetype i = start;
  if (encoding == 1 || encoding == 2) {
    while (i < data.size() - 1 && !(data[i] == '\0' && data[i + 1] == '\0')) i += 2;
  } else {
    while (i < data.size() && data[i] != '\0') ++i;
  }
  return i;
}

}  // namespace

QString TID3v2Frame::DecodeText(qsizetype start, qsizetype end, quint8 encoding) const {
  if (end > Data.size() - 1) end = Data.size() - 1;
  if (start < 0) start = 0;
  if (start > end) return QString();
  const qsizetype n = end - start + 1;
  const auto* bytes = reinterpret_cast<const quint8*>(Data.constData()) + start;
  QString text;
  switch (encoding) {
    case 1: {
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
      if (UseCodePage && CodePage.Number != 0) text = DecodeCodePage(CodePage.Number, view);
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
  if (Data.size() < offset + bytes.size()) Data.resize(offset + bytes.size(), '\0');
  std::copy(bytes.cbegin(), bytes.cend(), Data.begin() + offset);
  return bytes.size();
}

bool TID3v2Frame::NeedsUnicode(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return true;
  }
  return false;
}

QString TID3v2Frame::GetText() const {
  if (!Readable || Data.isEmpty()) return QString();
  return DecodeText(1, Data.size() - 1, quint8(Data[0]));
}

void TID3v2Frame::SetText(const QString& text) {
  const bool unicode = AlwaysWriteUnicode || NeedsUnicode(text);
  Data = QByteArray(unicode ? 2 * text.size() + 3 : text.size() + 1, '\0');
  Data[0] = char(unicode ? 1 : 0);
  EncodeText(text, 1, unicode);
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

void TID3v2Frame::GetLanguageText(QByteArray& language, QString& description, QString& text) const {
  language.clear();
  description.clear();
  text.clear();
  if (!Readable || Data.size() < 5) return;
  const auto encoding = quint8(Data[0]);
  language = Data.mid(1, 3);
  const qsizetype term = FindTerminator(Data, 4, encoding);
  description = DecodeText(4, term, encoding);
  const qsizetype textStart = term + ((encoding == 1 || encoding == 2) ? 2 : 1);
  text = DecodeText(textStart, Data.size() - 1, encoding);
}

void TID3v2Frame::SetLanguageText(const QByteArray& language, const QString& description, const QString& text) {
  const bool unicode = AlwaysWriteUnicode || NeedsUnicode(text) || NeedsUnicode(description);
  const QByteArray lang = language.size() == 3 ? language : QByteArray("eng");
  QByteArray out;
  out.reserve(unicode ? 2 * (description.size() + text.size()) + 10 : description.size() + text.size() + 5);
  out += char(unicode ? 1 : 0);
  out += lang;
  AppendText(out, description, unicode);
  out.append(unicode ? 2 : 1, '\0');
  AppendText(out, text, unicode);
  Data = out;
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

// ---- pictures ----

bool TID3v2Frame::GetPicture(QByteArray& mimeType, quint8& pictureType, QByteArray& sink,
                             QString& description) const {
  QByteArrayView picture;
  if (!GetPictureView(mimeType, pictureType, picture, description)) return false;
  sink.append(picture);
  return true;
}

bool TID3v2Frame::GetPictureView(QByteArray& mimeType, quint8& pictureType, QByteArrayView& picture,
                                 QString& description) const {
  mimeType.clear();
  description.clear();
  picture = QByteArrayView();
  if (!Readable || Data.size() <= (Version() == 2 ? 6 : 4)) {
    pictureType = 0;
    return false;
  }
  quint8 encoding = quint8(Data[0]);
  if (encoding > 3) encoding = 0;
  qsizetype descStart = 0;
  if (Version() == 2) {
    mimeType = Data.mid(1, 3);
    pictureType = quint8(Data[4]);
    descStart = 5;
  } else {
    qsizetype zero = Data.indexOf('\0', 1);
    if (zero < 0) zero = Data.size();
    mimeType = Data.mid(1, zero - 1);
    if (zero + 1 >= Data.size()) return false;  // no picture type byte
    pictureType = quint8(Data[zero + 1]);
    descStart = zero + 2;
  }
  const qsizetype term = FindTerminator(Data, descStart, encoding);
  description = DecodeText(descStart, term, encoding);
  const qsizetype pictureStart = term + ((encoding == 1 || encoding == 2) ? 2 : 1);
  if (pictureStart >= Data.size()) return false;
  picture = QByteArrayView(Data.constData() + pictureStart, Data.size() - pictureStart);
  return true;
}

void TID3v2Frame::SetPicture(const QByteArray& mimeType, quint8 pictureType, const QByteArray& source,
                             const QString& description) {
  const bool unicode = NeedsUnicode(description);
  if (pictureType > 20) pictureType = 0;
  QByteArray out;
  out.reserve(mimeType.size() + 2 * description.size() + source.size() + 8);
  out += char(unicode ? 1 : 0);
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
  Data = out;
  ResetFlagsAfterChange();
  SetDataSize(-1);
}

}  // namespace jz
