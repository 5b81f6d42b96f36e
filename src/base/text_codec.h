#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace jz {

// ISO-8859-1: every byte is the code point of the same value (ID3v2 encoding 0).
QString DecodeLatin1(QByteArrayView bytes);
// Characters above U+00FF become '?'.
QByteArray EncodeLatin1(const QString& text);

// Windows-1252, the Western European 8-bit code page: ID3v1 texts and years,
// and .m3u playlists. The five undefined bytes map to the C1 controls of the
// same value, as Windows does.
QString DecodeWindows1252(QByteArrayView bytes);
// Unrepresentable characters become '?'.
QByteArray EncodeWindows1252(const QString& text);

// Decodes with a Windows code page number through Qt's converters (ICU).
// Returns a null QString when the code page is unknown or the conversion
// fails, so that callers can fall back.
QString DecodeCodePage(quint32 codePage, QByteArrayView bytes);

// The text with every unpaired UTF-16 surrogate replaced by U+FFFD, so that
// it can be encoded as valid UTF-16 or UTF-8; valid pairs stay.
QString ReplaceUnpairedSurrogates(const QString& text);

// Removes every leading and trailing character of code U+0020 or below
// (blanks, NUL and other controls), as the tag readers trim texts.
QString TrimControls(const QString& text);

}  // namespace jz
