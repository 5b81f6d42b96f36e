#pragma once

// Files for tag writing tests: audio-like bytes, ID3v1 tags, a fixed cluster
// size, and a table of tags of every version and layout to round-trip.

#include "tags/cluster_size.h"

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace jz::test {

QByteArray Sha256(const QByteArray& bytes);
// Deterministic pseudo-random bytes full of FF Ex and FF 00 pairs, so that a
// writer that unsynchronises or touches them is caught.
QByteArray NoisyBytes(qsizetype size, quint32 seed);
// A 128-byte ID3v1 tag.
QByteArray Id3v1Bytes(const QByteArray& title = "v1 title");
// The bytes of a file range; empty when the file is shorter.
QByteArray FileRange(const QString& path, qint64 from, qint64 length = -1);

// Replaces the cluster size lookup while it lives.
class TFixedClusterSize {
 public:
  explicit TFixedClusterSize(qint64 size);
  ~TFixedClusterSize();
  TFixedClusterSize(const TFixedClusterSize&) = delete;
  TFixedClusterSize& operator=(const TFixedClusterSize&) = delete;

 private:
  TClusterSizeFunction previous_;
};

// One tag layout read, changed and written back.
struct TRoundTripCase {
  const char* Name;
  quint8 Version;
  bool Unsynchronised;
  bool ExtendedHeader;
  bool Footer;
  bool Grow;  // the new picture does not fit: the file is rewritten
};
std::vector<TRoundTripCase> RoundTripCases();
std::string RoundTripName(const TRoundTripCase& c);
void PrintTo(const TRoundTripCase& c, std::ostream* os);

// What a round-trip file holds before and after the change.
struct TRoundTripExpect {
  QString Title, Artist, Album, Comment;
  QByteArray PictureBytes, Mime;  // Mime as stored (the 2.2 image format for 2.2)
  quint8 PictureType = 3;
  QString Description;
};
// The tag of the case: title, artist, album, comment, a picture, 1000 bytes
// of padding (and the extended header, footer, unsynchronisation of the case).
QByteArray RoundTripTag(const TRoundTripCase& c, TRoundTripExpect* before);
// What lies behind the tag: audio bytes and an ID3v1 tag.
QByteArray RoundTripAudio();
// The change applied to the tag after reading: new title and album, and a new
// front cover picture larger (Grow) or smaller than the old one.
TRoundTripExpect RoundTripChange(const TRoundTripCase& c);

}  // namespace jz::test
