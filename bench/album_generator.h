#pragma once

// A deterministic album of MP3 files and cover pictures for the benchmarks.
//
// Every file is a real MPEG-1 Layer III frame stream (128 kbit/s, 44.1 kHz,
// pseudo-random frame bodies) of about 5 MB behind an ID3v2.3 or 2.4 tag;
// the layout varies with the file's number: some tags have padding and some
// none, some carry a front cover, some files also end with an ID3v1 tag and
// a few have only an ID3v1 tag. The same options always give the same bytes.

#include <QByteArray>
#include <QString>

#include <vector>

namespace jz::bench {

// What the tags of the album look like.
enum class TAlbumLayout {
  Mixed,     // the mix described above (the album a user has)
  Roomy,     // every file has an ID3v2 tag with 64 KiB of padding: a cover fits in place
  NoPadding  // every file has an ID3v2 tag without padding: every write rewrites the file
};

struct TAlbumOptions {
  int FileCount = 101;
  qint64 FileBytes = 5'000'000;  // about this much audio per file
  TAlbumLayout Layout = TAlbumLayout::Mixed;
};

// What one generated file holds.
struct TAlbumFile {
  QString Name;
  int Version = 0;  // ID3v2 major version; 0 without ID3v2 tag
  qint32 Padding = 0;
  bool FrontCover = false;
  bool Id3v1 = false;
};

// The bytes of file number index of the album.
QByteArray AlbumFileBytes(int index, const TAlbumOptions& options, TAlbumFile* description = nullptr);

// Writes the album's files into folder (which must exist); false on a write failure.
bool WriteAlbum(const QString& folder, const TAlbumOptions& options, std::vector<TAlbumFile>* files = nullptr);

// A deterministic picture: a smooth gradient with shapes and fine noise, so
// that it compresses like a photo rather than like a flat colour.
QByteArray PictureRgb(int width, int height, quint32 seed);
QByteArray EncodeJpeg(const QByteArray& rgb, int width, int height, int quality);
QByteArray EncodePng(const QByteArray& rgb, int width, int height);

// The two covers: "cover.jpg" (1500 x 1500 JPEG) and "cover.png" (3000 x 3000 PNG).
bool WriteCovers(const QString& folder);

// Writes bytes into a file; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace jz::bench
