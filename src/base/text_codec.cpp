/*
 * Converts between 8-bit text and the UTF-16 of QString, and tidies decoded strings. Both
 * Windows-1252 directions share one table: decoding indexes it, encoding searches it. Other code
 * pages go through Qt's decoder. No state is kept between calls.
 */
#include "base/text_codec.h"

#include <QStringDecoder>

#include <array>

namespace jz {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString DecodeLatin1(QByteArrayView bytes) {
  return QString::fromLatin1(bytes);
}

QByteArray EncodeLatin1(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
  return out;
}

QString DecodeWindows1252(QByteArrayView bytes) {
  QString out;
  out.resize(bytes.size());
  QChar* dst = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // 0x80 takes entry 0, U+20AC; 0xE9 lies outside the table's range and stays U+00E9.
    dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
  return out;
}

QByteArray EncodeWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    // Code points U+0080 to U+009F must go through the table: U+0081 is found there, U+0080 is not
    // and becomes '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.append(char(u));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k) {
      if (kCp1252High[k] == u) {
        // U+2122 is entry 25, so it becomes byte 0x99.
        mapped = char(0x80 + k);
        break;
      }
    }
    // A surrogate pair is one character: one '?' for both halves.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    out.append(mapped);
  }
  return out;
}

QString DecodeCodePage(quint32 codePage, QByteArrayView bytes) {
  if (codePage == 0) return QString();
  // Tried in order until Qt knows one: 1251 asks for "windows-1251", then "cp1251". A decoding
  // error ends the search without trying the next name.
  const char* prefixes[] = {"windows-", "cp", "ibm-"};
  for (const char* prefix : prefixes) {
    const QByteArray name = QByteArray(prefix) + QByteArray::number(codePage);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) continue;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return QString();
    return text;
  }
  return QString();
}

QString ReplaceUnpairedSurrogates(const QString& text) {
  QString out = text;  // shared until the first replacement
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ++i;  // a valid pair
      continue;
    }
    // The first write detaches the copy, leaving the input as it was. One unit replaces one, so
    // indices stay aligned.
    out[i] = QChar::ReplacementCharacter;
  }
  return out;
}

QString TrimControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  // Text made only of such characters ends with begin equal to end, giving an empty result.
  return text.mid(begin, end - begin);
}

}  // namespace jz
