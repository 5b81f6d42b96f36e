/*
 * Makes the inputs and the expected values for tests that read a tag, change it and write it back.
 * A case from RoundTripCases drives the rest: RoundTripTag builds the old tag and records what it
 * holds, RoundTripAudio gives the bytes that follow it, and RoundTripChange gives the values to
 * apply and to find again afterwards. The noise comes from fixed seeds, so repeated calls give
 * equal bytes. The cluster size override keeps its number in a variable shared by the whole file,
 * which FixedCluster reads at each call.
 */
#include "support/tag_write_fixture.h"

#include "support/id3_builder.h"
#include "tags/id3v2_frame.h"

#include <QCryptographicHash>
#include <QFile>

namespace jz::test {
namespace {

qint64 g_fixedCluster = 2048;
qint64 FixedCluster(const QString&) {
  return g_fixedCluster;
}

QByteArray Id(const TRoundTripCase& c, const char* v22, const char* v23) {
  return c.Version == 2 ? QByteArray(v22) : QByteArray(v23);
}

}  // namespace

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray NoisyBytes(qsizetype size, quint32 seed) {
  QByteArray out(size, '\0');
  // The product wraps modulo 2^32: seed 3 starts from 3668352332. A state of 0 would stay 0
  // through the shifts below.
  quint32 x = seed * 2654435761u + 12345u;
  for (qsizetype i = 0; i < size; ++i) {
    // The state moves on for each byte, including those whose value is fixed by their position.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Every 7th byte 0xFF, followed by whatever comes next (often >= 0xE0 or 0x00).
    const quint8 b = (i % 7 == 0) ? 0xFF : (i % 7 == 1 ? ((x & 1) ? 0xE3 : 0x00) : quint8(x >> 8));
    out[i] = static_cast<char>(b);
  }
  return out;
}

QByteArray Id3v1Bytes(const QByteArray& title) {
  QByteArray tag("TAG");
  // Cut first, then filled: leftJustified alone would leave a longer title as it is and shift the
  // fields behind it.
  tag += title.left(30).leftJustified(30, '\0');
  // With the genre byte below this makes 3 + 4 * 30 + 4 + 1 = 128 bytes.
  tag += QByteArray(30, '\0') + QByteArray(30, '\0') + QByteArray("2001") + QByteArray(30, '\0');
  tag += char(12);
  return tag;
}

QByteArray FileRange(const QString& path, qint64 from, qint64 length) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return {};
  // A negative length reads to the end of the file.
  return length < 0 ? f.readAll() : f.read(length);
}

TFixedClusterSize::TFixedClusterSize(qint64 size) {
  // Set before the function is installed, so that a lookup through it finds the new size.
  g_fixedCluster = size;
  previous_ = SetClusterSizeFunction(&FixedCluster);
}

TFixedClusterSize::~TFixedClusterSize() {
  SetClusterSizeFunction(previous_);
}

std::vector<TRoundTripCase> RoundTripCases() {
  std::vector<TRoundTripCase> cases;
  // Gives 4 cases for 2.2, 6 for 2.3 and 10 for 2.4, as extended headers start with 2.3 and
  // footers with 2.4.
  for (quint8 v : {2, 3, 4}) {
    for (bool grow : {false, true}) {
      cases.push_back({"plain", v, false, false, false, grow});
      cases.push_back({"unsync", v, true, false, false, grow});
      if (v >= 3) cases.push_back({"extended", v, false, true, false, grow});
      if (v == 4) cases.push_back({"footer", v, false, false, true, grow});
      if (v == 4) cases.push_back({"all", v, true, true, true, grow});
    }
  }
  return cases;
}

std::string RoundTripName(const TRoundTripCase& c) {
  return "v2" + std::to_string(c.Version) + "_" + c.Name + (c.Grow ? "_rewritten" : "_in_place");
}

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TRoundTripCase& c, std::ostream* os) {
  *os << RoundTripName(c);
}

QByteArray RoundTripTag(const TRoundTripCase& c, TRoundTripExpect* before) {
  before->Title = QStringLiteral("Old title");
  before->Artist = QStringLiteral("Müller");
  before->Album = QStringLiteral("An album");
  before->Comment = QStringLiteral("A comment");
  before->PictureBytes = QByteArray("\xFF\xD8\xFF\xE0", 4) + NoisyBytes(3000, 7);
  before->Mime = c.Version == 2 ? QByteArray("JPG") : QByteArray("image/jpeg");
  before->PictureType = 3;
  before->Description = QStringLiteral("Front");

  // Built from the values in before, so the tag and the expectation cannot drift apart.
  const std::vector<std::pair<QByteArray, QByteArray>> frames = {
      {Id(c, "TT2", "TIT2"), TextContent(before->Title)},
      {Id(c, "TP1", "TPE1"), TextContent(before->Artist)},
      {Id(c, "TAL", "TALB"), TextContent(before->Album)},
      {Id(c, "COM", "COMM"), CommentContent("eng", QString(), before->Comment)},
      {Id(c, "PIC", "APIC"),
       PictureContent(c.Version, before->Mime, before->PictureType, before->Description, before->PictureBytes)},
  };
  TID3Builder b(c.Version);
  if (c.ExtendedHeader) {
    b.ExtendedHeader(c.Version == 3 ? QByteArray(6, '\0') : QByteArray("\x01\x00", 2));
  }
  if (c.Unsynchronised && c.Version == 4) {
    // Version 2.4: each frame is unsynchronised by itself (format flag 0x02).
    b.HeaderFlags(0x80);
    for (const auto& [id, content] : frames) {
      b.Raw(FrameBytes(4, id, jz::Unsynchronise(content), 0, 0x02));
    }
  } else {
    // Before 2.4 the scheme covers the tag as a whole, so the frames go in unchanged.
    for (const auto& [id, content] : frames) b.Frame(id, content);
    if (c.Unsynchronised) b.Unsynchronise();
  }
  b.Padding(1000);
  if (c.Footer) b.Footer();
  return b.Build();
}

QByteArray RoundTripAudio() {
  // The ID3v1 tag must come last: readers look for it in the final 128 bytes.
  return FakeAudio(8) + NoisyBytes(20000, 3) + Id3v1Bytes();
}

TRoundTripExpect RoundTripChange(const TRoundTripCase& c) {
  TRoundTripExpect after;
  after.Title = QStringLiteral("Neuer Titel ÿ");
  after.Artist = QStringLiteral("Müller");
  after.Album = QStringLiteral("Другой альбом");  // needs UTF-16
  after.Comment = QStringLiteral("A comment");
  // The old picture has 3004 bytes. Grow makes it 6004, and the 3000 more do not fit in the 1000
  // bytes of padding; otherwise it shrinks to 1504.
  after.PictureBytes = QByteArray("\xFF\xD8\xFF\xE0", 4) + NoisyBytes(c.Grow ? 6000 : 1500, 11);
  after.Mime = c.Version == 2 ? QByteArray("JPG") : QByteArray("image/jpg");
  after.PictureType = 3;
  after.Description = QStringLiteral("Neu : Ł");
  return after;
}

}  // namespace jz::test
