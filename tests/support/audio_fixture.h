#pragma once

// Whole MP3 files for record, scan and embed tests: an optional ID3v2 tag
// (bytes from TID3Builder), MPEG frames, an optional ID3v1 record.
//
//   QByteArray file = jz::test::Mp3Bytes(TID3Builder(3).Text("TIT2", "Hi").Build(),
//                                       jz::test::Id3v1Bytes({.title = "Old", .track = 5}));

#include <QByteArray>
#include <QString>

namespace jz::test {

// The fields of a 128-byte ID3v1 record; texts are Windows-1252 bytes,
// padded with NUL. A track above 0 makes it ID3v1.1.
struct TId3v1Fields {
  QByteArray title = {};
  QByteArray artist = {};
  QByteArray album = {};
  QByteArray year = {};  // up to 4 bytes, NUL padded
  QByteArray comment = {};
  quint8 track = 0;
  quint8 genre = 255;
};
QByteArray Id3v1Bytes(const TId3v1Fields& fields);

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417-byte frames; 384 of them make
// 10 seconds and a little more.
QByteArray AudioFrames(int count = 384);
constexpr int kTenSecondFrames = 384;

// id3v2 + AudioFrames(frames) + id3v1.
QByteArray Mp3Bytes(const QByteArray& id3v2 = {}, const QByteArray& id3v1 = {}, int frames = kTenSecondFrames);

// The size of the ID3v2 tag at the start of the bytes (header + declared
// size + footer), 0 when there is none.
qsizetype Id3v2TagSize(const QByteArray& file);

// The bytes behind the ID3v2 tag: the audio and the ID3v1 record.
QByteArray BytesBehindTag(const QByteArray& file);

}  // namespace jz::test
