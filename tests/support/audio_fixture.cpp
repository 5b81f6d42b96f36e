/*
 * Assembles MP3 files in memory from an optional ID3v2 tag, MPEG frames and an optional ID3v1
 * record, and measures the leading tag so that tests can compare what lies behind it.
 */
#include "support/audio_fixture.h"

#include "support/mpeg_builder.h"

namespace jz::test {
namespace {

// Cuts or pads to exactly size bytes, which keeps the fields after it at their fixed offsets.
void AppendField(QByteArray& out, const QByteArray& value, int size) {
  QByteArray field = value.left(size);
  field.append(QByteArray(size - field.size(), '\0'));
  out.append(field);
}

}  // namespace

QByteArray Id3v1Bytes(const TId3v1Fields& fields) {
  QByteArray out("TAG");
  AppendField(out, fields.title, 30);
  AppendField(out, fields.artist, 30);
  AppendField(out, fields.album, 30);
  AppendField(out, fields.year, 4);
  // ID3v1.1 takes the last two comment bytes for a NUL and the track: 28 + 1 + 1 is still 30, and
  // the record stays at 128 bytes.
  if (fields.track > 0) {
    AppendField(out, fields.comment, 28);
    out.append('\0');
    out.append(static_cast<char>(fields.track));
  } else {
    AppendField(out, fields.comment, 30);
  }
  out.append(static_cast<char>(fields.genre));
  return out;
}

QByteArray AudioFrames(int count) { return MpegFrames(MpegFrameFormat(1, 3, 128, 44100), count); }

QByteArray Mp3Bytes(const QByteArray& id3v2, const QByteArray& id3v1, int frames) {
  return id3v2 + AudioFrames(frames) + id3v1;
}

qsizetype Id3v2TagSize(const QByteArray& file) {
  if (file.size() < 10 || !file.startsWith("ID3")) return 0;
  const auto* b = reinterpret_cast<const quint8*>(file.constData());
  // Seven bits count per byte: 00 00 02 01 means 2 * 128 + 1 = 257, so the tag takes 267 bytes
  // with its header.
  const qsizetype size = (qsizetype(b[6] & 0x7F) << 21) | (qsizetype(b[7] & 0x7F) << 14) |
                         (qsizetype(b[8] & 0x7F) << 7) | qsizetype(b[9] & 0x7F);
  const bool footer = b[3] == 4 && (b[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

QByteArray BytesBehindTag(const QByteArray& file) { return file.mid(Id3v2TagSize(file)); }

}  // namespace jz::test
