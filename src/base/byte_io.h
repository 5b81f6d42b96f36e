#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <QtEndian>

#include <array>
#include <bit>

namespace jz {

// Big-endian and syncsafe integers of the byte formats this program reads
// (ID3v2, ID3v1, MPEG frame headers, Xing/VBRI headers).
//
// TByteReader reads from a byte span and checks every read: a read that would
// run past the end reads nothing, returns 0 (or an empty view) and sets the
// reader's failed state, which stays set. Callers read a whole record and
// test Ok() once.
class TByteReader {
 public:
  explicit TByteReader(QByteArrayView bytes) : bytes_(bytes) {}
  TByteReader(const char* data, qsizetype size) : bytes_(data, size) {}

  bool Ok() const { return ok_; }
  qsizetype Position() const { return pos_; }
  qsizetype Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // True when n more bytes can be read.
  bool Has(qsizetype n) const { return n >= 0 && n <= Remaining(); }

  quint8 U8() { return quint8(Take(1, 8)); }
  quint16 U16() { return quint16(Take(2, 8)); }
  quint32 U24() { return quint32(Take(3, 8)); }
  quint32 U32() { return quint32(Take(4, 8)); }
  // Four bytes of seven bits each (b0<<21 | b1<<14 | b2<<7 | b3). The top bit
  // of each byte is not removed: a tag header with it set reads as the larger
  // number, as the header's size check expects.
  quint32 Syncsafe32() { return quint32(Take(4, 7)); }

  // The next n bytes as a view into the span.
  QByteArrayView Bytes(qsizetype n) {
    if (!Require(n)) return {};
    const QByteArrayView out = bytes_.sliced(pos_, n);
    pos_ += n;
    return out;
  }
  bool Skip(qsizetype n) {
    if (!Require(n)) return false;
    pos_ += n;
    return true;
  }
  // Moves to an absolute offset within the span (the end included).
  bool Seek(qsizetype at) {
    if (at < 0 || at > bytes_.size()) return Fail();
    pos_ = at;
    return true;
  }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  bool Require(qsizetype n) { return ok_ && Has(n) ? true : Fail(); }
  // n bytes most significant first, shifted by 8 or (syncsafe) 7 bits each.
  quint64 Take(qsizetype n, int bitsPerByte) {
    if (!Require(n)) return 0;
    quint64 v = 0;
    for (qsizetype i = 0; i < n; ++i) v = (v << bitsPerByte) + quint8(bytes_[pos_ + i]);
    pos_ += n;
    return v;
  }

  QByteArrayView bytes_;
  qsizetype pos_ = 0;
  bool ok_ = true;
};

// Reads at a fixed offset of a buffer the caller has checked to be long enough.
inline quint32 ReadU32At(const char* p) {
  return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) |
         quint32(quint8(p[3]));
}
inline quint32 ReadU24At(const char* p) {
  return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint32(quint8(p[2]));
}
inline quint32 ReadSyncsafeAt(const char* p) {
  return (quint32(quint8(p[0])) << 21) | (quint32(quint8(p[1])) << 14) | (quint32(quint8(p[2])) << 7) |
         quint32(quint8(p[3]));
}

// Writing: the bytes of an integer, most significant first. Syncsafe keeps
// the low seven bits of each of four bytes, so n must be below 2^28 (higher
// bits are dropped; callers check the limit first).
inline std::array<char, 4> U32Bytes(quint32 n) {
  return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}
inline std::array<char, 3> U24Bytes(quint32 n) { return {char(n >> 16), char(n >> 8), char(n)}; }
inline std::array<char, 4> SyncsafeBytes(quint32 n) {
  return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

// Appends to a byte array.
class TByteWriter {
 public:
  explicit TByteWriter(QByteArray& out) : out_(out) {}
  TByteWriter& U8(quint8 v) {
    out_.append(char(v));
    return *this;
  }
  TByteWriter& U16(quint16 v) {
    out_.append(char(v >> 8)).append(char(v));
    return *this;
  }
  TByteWriter& U24(quint32 v) { return Append(U24Bytes(v)); }
  TByteWriter& U32(quint32 v) { return Append(U32Bytes(v)); }
  TByteWriter& Syncsafe32(quint32 v) { return Append(SyncsafeBytes(v)); }
  TByteWriter& Bytes(QByteArrayView bytes) {
    out_.append(bytes);
    return *this;
  }

 private:
  template <std::size_t N>
  TByteWriter& Append(const std::array<char, N>& bytes) {
    out_.append(bytes.data(), qsizetype(N));
    return *this;
  }
  QByteArray& out_;
};

// Counts the bytes of p[0..n) that are not 0x00 into count, and sets first
// (when count was 0) to offset plus the index of the first of them. Padding
// is nearly always all zeros: 64 bytes are tested at a time, eight bytes at a
// time where one is not zero.
inline void CountNonZeroBytes(const char* p, qint64 n, qint64 offset, qint64& count, qint64& first) {
  constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const auto word = [p](qint64 at) { return qFromLittleEndian<quint64>(p + at); };
  const auto add = [&](qint64 at, quint64 w) {
    // Bit 7 of each byte of the mask is set exactly where the byte is not 0.
    const quint64 mask = (((w & kLow7) + kLow7) | w) & ~kLow7;
    if (mask == 0) return;
    if (count == 0) first = offset + at + std::countr_zero(mask) / 8;
    count += std::popcount(mask);
  };
  qint64 i = 0;
  for (; i + 64 <= n; i += 64) {
    quint64 any = 0;
    for (int k = 0; k < 64; k += 8) any |= word(i + k);
    if (any == 0) continue;
    for (int k = 0; k < 64; k += 8) add(i + k, word(i + k));
  }
  for (; i + 8 <= n; i += 8) add(i, word(i));
  for (; i < n; ++i) {
    if (p[i] != '\0' && count++ == 0) first = offset + i;
  }
}

// Whether the n bytes at p are all 0x00.
inline bool AllZeroBytes(const char* p, qint64 n) {
  qint64 count = 0;
  qint64 first = -1;
  CountNonZeroBytes(p, n, 0, count, first);
  return count == 0;
}


}  // namespace jz
