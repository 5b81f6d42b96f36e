/*
 * Converts between file name bytes and QString, carrying undecodable bytes as lone surrogates, and
 * takes paths apart. Decoding checks the bytes sequence by sequence and escapes one byte at a time
 * where none is valid. Encoding and display both rest on a search for surrogates outside a valid
 * pair, since a paired one belongs to an ordinary character.
 */
#include "base/file_names.h"

#include <QDir>
#include <QFile>

namespace jz {
namespace {

// Byte 0xE9 becomes U+DCE9, and subtracting the base gives 0xE9 back. Bytes below 0x80 are valid
// on their own and are not escaped.
constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) is kept as U+DC00 + b

bool IsEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not valid).
int ValidSequenceLength(const unsigned char* s, qsizetype i, qsizetype n) {
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  int len = 0;
  char32_t value = 0;
  // 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences begin at 0xC2. For C3 A9
  // the lead gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    value = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end counts as invalid before its missing bytes are read.
  if (i + len > n) return 0;
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return 0;
    value = (value << 6) | (cc & 0x3F);
  }
  // The lead byte alone can't rule these out: E0 80 80 has the right shape but yields 0, an
  // overlong form.
  if (len == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return 0;
  if (len == 4 && (value < 0x10000 || value > 0x10FFFF)) return 0;
  return len;
}

// The index of the first surrogate at or after from that is not half of a
// valid pair, or -1.
qsizetype NextLoneSurrogate(const QString& text, qsizetype from) {
  const qsizetype n = text.size();
  for (qsizetype i = from; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (!QChar::isSurrogate(u)) continue;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      // Steps over the low half too, which would otherwise look like a lone surrogate on the next
      // turn.
      ++i;
      continue;
    }
    return i;
  }
  return -1;
}

}  // namespace

#ifdef Q_OS_WIN
QByteArray EncodeFileName(const QString& path) { return QFile::encodeName(path); }
QString DecodeFileName(QByteArrayView bytes) { return QFile::decodeName(bytes.toByteArray()); }
#else
QByteArray EncodeFileName(const QString& path) {
  // Without escapes Qt's own conversion is enough.
  if (!HasEscapedBytes(path)) return path.toUtf8();
  QByteArray out;
  // UTF-8 needs at most three bytes per UTF-16 unit; a surrogate pair takes four for its two
  // units.
  out.reserve(path.size() * 3);
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = path[i].unicode();
    if (IsEscape(c) && !(i > 0 && QChar::isHighSurrogate(path[i - 1].unicode()))) {
      out.append(static_cast<char>(c - kEscapeBase));
      continue;
    }
    // The run up to the next escape in one conversion.
    qsizetype j = i + 1;
    while (j < n && !IsEscape(path[j].unicode())) ++j;
    out.append(QStringView(path).mid(i, j - i).toUtf8());
    i = j - 1;
  }
  return out;
}

QString DecodeFileName(QByteArrayView bytes) {
  if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
  QString out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const int len = ValidSequenceLength(s, i, n);
    if (len == 0) {
      out.append(QChar(static_cast<char16_t>(kEscapeBase + s[i])));
      // Only one byte is consumed, so a valid sequence starting at the very next byte is still
      // recognised.
      ++i;
      continue;
    }
    out.append(QString::fromUtf8(bytes.sliced(i, len)));
    i += len;
  }
  return out;
}
#endif

bool HasEscapedBytes(const QString& path) {
  for (qsizetype i = NextLoneSurrogate(path, 0); i >= 0; i = NextLoneSurrogate(path, i + 1)) {
    // Other lone surrogates, such as U+D800, stand for no byte and don't count.
    if (IsEscape(path[i].unicode())) return true;
  }
  return false;
}

QString DisplayFileName(const QString& path) {
  QString out = path;
  for (qsizetype i = NextLoneSurrogate(path, 0); i >= 0; i = NextLoneSurrogate(path, i + 1)) {
    // One unit replaces one unit, so indexes found in path also fit out.
    out[i] = QChar::ReplacementCharacter;
  }
  return out;
}

QChar PathDelimiter() { return QDir::separator(); }

QString UserCacheFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  // A relative value would make the folder depend on the current directory.
  if (base.isEmpty() || !base.startsWith(u'/')) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    base = home + QStringLiteral("/.cache");
  }
  return base + QStringLiteral("/jacketizer");
}

QString FileNamePart(const QString& path) {
  const qsizetype delimiter = qMax(path.lastIndexOf(PathDelimiter()), path.lastIndexOf(u'/'));
  // With no delimiter the index is -1, so mid(0) returns the whole path; a path ending in a
  // delimiter gives an empty name.
  return path.mid(delimiter + 1);
}

QString FileExtension(const QString& path) {
  // Searching the name part alone keeps a dot in a folder name out: "a.b/c" has no extension.
  const QString name = FileNamePart(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

}  // namespace jz
