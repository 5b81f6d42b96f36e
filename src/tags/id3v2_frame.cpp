#include "tags/id3v2_frame.h"

#include "base/io_util.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>

namespace jz {
namespace {

struct TFlagMask {
  bool Status;  // status byte (header byte 8) or format byte (header byte 9)
  quint8 V3;
  quint8 V4;
};

constexpr std::array<TFlagMask, 10> kFlagMasks = {{
    {true, 0x80, 0x40},   // TagAlterPreservation
    {true, 0x40, 0x20},   // FileAlterPreservation
    {true, 0x20, 0x10},   // ReadOnly
    {true, 0x1F, 0x8F},   // ReservedStatus
    {false, 0x80, 0x08},  // Compression
    {false, 0x40, 0x04},  // Encryption
    {false, 0x20, 0x40},  // GroupingIdentity
    {false, 0x00, 0x02},  // Unsynchronisation
    {false, 0x00, 0x01},  // DataLengthIndicator
    {false, 0x1F, 0xB0},  // ReservedFormat
}};

bool IsFrameIDChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

quint32 BigEndian(const QByteArray& b, int offset, int count) {
  quint32 n = 0;
  for (int i = 0; i < count; ++i) n = (n << 8) | quint8(b[offset + i]);
  return n;
}

// Bytes that a random-access device still holds after its position; sequential
// devices report what is buffered, which only makes reads shorter, never larger.
qint64 Remaining(QIODevice& stream) {
  if (stream.isSequential()) return stream.bytesAvailable();
  return std::max<qint64>(0, stream.size() - stream.pos());
}

// Reads exactly n bytes, or returns false without allocating more than the
// device holds.
bool ReadExactly(QIODevice& stream, qint64 n, QByteArray& out) {
  out.clear();
  if (n <= 0) return n == 0;
  if (n > Remaining(stream)) return false;
  // Exactly n bytes: resize() would reserve room to grow, up to twice as much.
  out = QByteArray(qsizetype(n), Qt::Uninitialized);
  const qint64 got = ReadFully(stream, out.data(), n);
  if (got == n) return true;
  out.clear();
  return false;
}

// Reads up to n bytes into dst; returns the count read (missing bytes stay as they are).
qint64 ReadUpTo(QIODevice& stream, char* dst, qint64 n) {
  if (n <= 0) return 0;
  const qint64 got = ReadFully(stream, dst, n);
  return got < 0 ? 0 : got;
}

QString SizeTooSmallMessage(const QByteArray& frameID, qint64 size) {
  return QStringLiteral("Frame %1: its size (%2) is smaller than its group and data length bytes")
      .arg(QString::fromLatin1(frameID))
      .arg(size);
}

}  // namespace

TID3v2Frame::TID3v2Frame(QByteArrayView frameID, quint8 version)
    : Readable(true), CodePage(DefaultCodePage()), Version_(version) {
  const int idLength = version == 2 ? 3 : 4;
  Header = QByteArray(version == 2 ? 6 : 10, '\0');
  if (frameID.size() == idLength && IsValidFrameID(frameID)) {
    FrameID = frameID.toByteArray();
  } else {
    FrameID = version == 2 ? QByteArray("XXX") : QByteArray("XXXX");
  }
  std::copy(FrameID.cbegin(), FrameID.cend(), Header.begin());
}

TFrameReadStatus TID3v2Frame::ReadFromStream(QIODevice& stream, qint64 frameAreaEnd, QString* message) {
  const int idLength = Version_ == 2 ? 3 : 4;
  const int headerLength = Version_ == 2 ? 6 : 10;
  if (Header.size() != headerLength) Header = QByteArray(headerLength, '\0');
  std::fill(Header.begin() + idLength, Header.end(), '\0');
  ReadUpTo(stream, Header.data() + idLength, headerLength - idLength);
  return ReadAfterHeader(stream, frameAreaEnd, message);
}

TFrameReadStatus TID3v2Frame::ReadAfterHeader(QIODevice& stream, qint64 frameAreaEnd, QString* message,
                                              TReadMode mode) {
  Readable = true;
  SkippedPictureBytes_ = 0;
  const int headerLength = Version_ == 2 ? 6 : 10;
  if (Header.size() != headerLength) Header.resize(headerLength, '\0');

  qint64 size = 0;
  if (Version_ == 2) {
    size = BigEndian(Header, 3, 3);
  } else if (Version_ == 3) {
    size = BigEndian(Header, 4, 4);
  } else {
    const quint8 b0 = quint8(Header[4]), b1 = quint8(Header[5]), b2 = quint8(Header[6]), b3 = quint8(Header[7]);
    const qint64 syncsafe = (qint64(b0) << 21) + (qint64(b1) << 14) + (qint64(b2) << 7) + qint64(b3);
    size = syncsafe;
    if ((b0 | b1 | b2 | b3) & 0x80) {
      // Some writers store plain 32-bit sizes in version 2.4. Take the size
      // after which the next frame (or padding, or the area's end) follows.
      const qint64 plain = BigEndian(Header, 4, 4);
      const qint64 contentStart = stream.pos();
      auto fits = [&](qint64 candidate) {
        const qint64 end = contentStart + candidate;
        if (end == frameAreaEnd) return true;
        if (stream.isSequential() || end < contentStart || end >= stream.size()) return false;
        if (!stream.seek(end)) return false;
        char next[4] = {0, 0, 0, 0};
        const qint64 got = ReadUpTo(stream, next, 4);
        if (got >= 1 && next[0] == '\0') return true;
        return got == 4 && IsValidFrameID(QByteArrayView(next, 4));
      };
      if (!fits(syncsafe) && fits(plain)) size = plain;
      if (!stream.isSequential()) stream.seek(contentStart);
    }
  }

  if (Version_ >= 3) {
    const quint8 format = quint8(Header[9]);
    if (format & (Version_ == 3 ? 0xDF : 0xBC)) Readable = false;
  }

  GroupID = 0;
  DataLengthIndicator = {0, 0, 0, 0};
  qint64 prefix = 0;  // group byte and data length indicator in front of the content
  if (Readable) prefix = (HasGroupID() ? 1 : 0) + (HasDataLengthIndicator() ? 4 : 0);

  if (IsUnsynchronised()) {
    // Undone in the one buffer that is read, which then becomes Data: a
    // frame costs its own size once.
    QByteArray stored;
    if (!ReadExactly(stream, size, stored)) return TFrameReadStatus::ShortContent;
    RemoveUnsynchronisationInPlace(stored);
    if (Readable) {
      if (stored.size() < prefix) {
        if (message) *message = SizeTooSmallMessage(FrameID, stored.size());
        return TFrameReadStatus::Malformed;
      }
      qsizetype at = 0;
      if (HasGroupID()) GroupID = quint8(stored[at++]);
      if (HasDataLengthIndicator()) {
        for (int i = 0; i < 4; ++i) DataLengthIndicator[i] = quint8(stored[at++]);
      }
      stored.remove(0, at);
    }
    Data = std::move(stored);
    return TFrameReadStatus::Ok;
  }

  if (Readable) {
    const qint64 n = size - prefix;
    if (n < 0) {
      if (message) *message = SizeTooSmallMessage(FrameID, size);
      return TFrameReadStatus::Malformed;
    }
    if (HasGroupID()) {
      char g = 0;
      ReadUpTo(stream, &g, 1);
      GroupID = quint8(g);
    }
    if (HasDataLengthIndicator()) {
      char dli[4] = {0, 0, 0, 0};
      ReadUpTo(stream, dli, 4);
      for (int i = 0; i < 4; ++i) DataLengthIndicator[i] = quint8(dli[i]);
    }
    if (mode == TReadMode::SkipPictureBodies && IsPictureFrame() && !stream.isSequential()) {
      return ReadPictureFields(stream, n);
    }
    if (!ReadExactly(stream, n, Data)) {
      Data.clear();
      return TFrameReadStatus::ShortContent;
    }
  } else {
    if (!ReadExactly(stream, size, Data)) {
      Data.clear();
      return TFrameReadStatus::ShortContent;
    }
  }
  return TFrameReadStatus::Ok;
}

TFrameReadStatus TID3v2Frame::ReadPictureFields(QIODevice& stream, qint64 size) {
  // The leading fields are short: read a little, more only for a long
  // description, and seek over the rest.
  constexpr qint64 kFirstRead = 512;
  Data.clear();
  if (size > Remaining(stream)) return TFrameReadStatus::ShortContent;
  const qint64 contentStart = stream.pos();
  qint64 have = 0;
  for (;;) {
    const qint64 want = std::min(size, std::max(kFirstRead, 4 * have));
    QByteArray more;
    if (!ReadExactly(stream, want - have, more)) {
      Data.clear();
      return TFrameReadStatus::ShortContent;
    }
    Data += more;
    have = want;
    const qsizetype fieldsEnd = PictureFieldsEnd(Data, Version_);
    if (fieldsEnd >= 0 && fieldsEnd < size) {
      Data.truncate(fieldsEnd);
      SkippedPictureBytes_ = size - fieldsEnd;
      if (have < size && !stream.seek(contentStart + size)) {
        Data.clear();
        SkippedPictureBytes_ = 0;
        return TFrameReadStatus::ShortContent;
      }
      return TFrameReadStatus::Ok;
    }
    // All of it read (no picture bytes, or fields without an end): as a full read.
    if (have == size) return TFrameReadStatus::Ok;
  }
}

QByteArray TID3v2Frame::Render() {
  ClearFlag(ffUnsynchronisation);
  QByteArray out;
  if (Readable) {
    ClearFlag(ffDataLengthIndicator);
    const bool group = HasGroupID();
    SetDataSize(Data.size() + (group ? 1 : 0));
    out.reserve(Header.size() + Data.size() + 1);
    out += Header;
    if (group) out += char(GroupID);
    out += Data;
  } else {
    SetDataSize(-1);
    out.reserve(Header.size() + Data.size());
    out += Header;
    out += Data;
  }
  return out;
}

QByteArray TID3v2Frame::RenderUnsynchronised() {
  QByteArray content;
  if (Readable) {
    ClearFlag(ffDataLengthIndicator);
    if (HasGroupID()) content += char(GroupID);
    content += Data;
  } else {
    content = Data;
  }
  bool changed = false;
  const QByteArray bytes = Unsynchronise(content, &changed);
  if (changed) {
    SetFlag(ffUnsynchronisation);
  } else {
    ClearFlag(ffUnsynchronisation);
  }
  SetDataSize(bytes.size());
  return Header + bytes;
}

bool TID3v2Frame::WriteToStream(QIODevice& stream) {
  const QByteArray bytes = Render();
  return stream.write(bytes) == bytes.size();
}

bool TID3v2Frame::WriteUnsynchronisedToStream(QIODevice& stream) {
  const QByteArray bytes = RenderUnsynchronised();
  return stream.write(bytes) == bytes.size();
}

void TID3v2Frame::SetDataSize(qint64 n) {
  if (n < 0) n = Data.size();
  const auto u = quint64(n);
  if (Version_ == 2) {
    if (Header.size() < 6) Header.resize(6, '\0');
    Header[3] = char((u >> 16) & 0xFF);
    Header[4] = char((u >> 8) & 0xFF);
    Header[5] = char(u & 0xFF);
  } else if (Version_ == 3) {
    if (Header.size() < 10) Header.resize(10, '\0');
    Header[4] = char((u >> 24) & 0xFF);
    Header[5] = char((u >> 16) & 0xFF);
    Header[6] = char((u >> 8) & 0xFF);
    Header[7] = char(u & 0xFF);
  } else {
    if (Header.size() < 10) Header.resize(10, '\0');
    Header[4] = char((u >> 21) & 0xFF);
    Header[5] = char((u >> 14) & 0x7F);
    Header[6] = char((u >> 7) & 0x7F);
    Header[7] = char(u & 0x7F);
  }
}

void TID3v2Frame::SetFlag(int flagIndex) {
  if (Version_ == 2 || flagIndex < 0 || flagIndex > 9 || Header.size() < 10) return;
  const TFlagMask& m = kFlagMasks[size_t(flagIndex)];
  const quint8 mask = Version_ == 3 ? m.V3 : m.V4;
  const int at = m.Status ? 8 : 9;
  Header[at] = char(quint8(Header[at]) | mask);
}

void TID3v2Frame::ClearFlag(int flagIndex) {
  if (Version_ == 2 || flagIndex < 0 || flagIndex > 9 || Header.size() < 10) return;
  const TFlagMask& m = kFlagMasks[size_t(flagIndex)];
  const quint8 mask = Version_ == 3 ? m.V3 : m.V4;
  const int at = m.Status ? 8 : 9;
  Header[at] = char(quint8(Header[at]) & quint8(~mask));
}

bool TID3v2Frame::TestFlag(int flagIndex) const {
  if (Version_ == 2 || flagIndex < 0 || flagIndex > 9 || Header.size() < 10) return false;
  const TFlagMask& m = kFlagMasks[size_t(flagIndex)];
  const quint8 mask = Version_ == 3 ? m.V3 : m.V4;
  return (quint8(Header[m.Status ? 8 : 9]) & mask) != 0;
}

void TID3v2Frame::ResetFlagsAfterChange() {
  for (int f : {ffReadOnly, ffReservedStatus, ffCompression, ffEncryption, ffUnsynchronisation,
                ffDataLengthIndicator, ffReservedFormat}) {
    ClearFlag(f);
  }
}

bool TID3v2Frame::HasGroupID() const {
  if (Version_ == 3) return (FormatFlags() & 0x20) != 0;
  if (Version_ == 4) return (FormatFlags() & 0x40) != 0;
  return false;
}

bool TID3v2Frame::IsUnsynchronised() const { return Version_ == 4 && (FormatFlags() & 0x02) != 0; }

bool TID3v2Frame::HasDataLengthIndicator() const { return Version_ == 4 && (FormatFlags() & 0x01) != 0; }

quint8 TID3v2Frame::StatusFlags() const {
  return (Version_ == 2 || Header.size() < 10) ? 0 : quint8(Header[8]);
}

quint8 TID3v2Frame::FormatFlags() const {
  return (Version_ == 2 || Header.size() < 10) ? 0 : quint8(Header[9]);
}

quint32 TID3v2Frame::StoredSize() const {
  if (Version_ == 2) return Header.size() >= 6 ? BigEndian(Header, 3, 3) : 0;
  if (Header.size() < 10) return 0;
  if (Version_ == 3) return BigEndian(Header, 4, 4);
  return (quint32(quint8(Header[4])) << 21) + (quint32(quint8(Header[5])) << 14) +
         (quint32(quint8(Header[6])) << 7) + quint32(quint8(Header[7]));
}

// ---- library helpers ----

bool IsValidFrameID(QByteArrayView id) {
  return std::all_of(id.begin(), id.end(), IsFrameIDChar);
}

quint32 SyncsafeToInt(const quint8* bytes) {
  return (quint32(bytes[0]) << 21) | (quint32(bytes[1]) << 14) | (quint32(bytes[2]) << 7) | quint32(bytes[3]);
}

std::array<quint8, 4> IntToSyncsafe(quint32 n) {
  return {quint8((n >> 21) & 0x7F), quint8((n >> 14) & 0x7F), quint8((n >> 7) & 0x7F), quint8(n & 0x7F)};
}

QByteArray Unsynchronise(QByteArrayView bytes, bool* changed) {
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 16 + 1);
  bool inserted = false;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const auto b = quint8(bytes[i]);
    out += char(b);
    if (b == 0xFF) {
      if (i + 1 == n) {
        out += '\0';
        inserted = true;
      } else {
        const auto next = quint8(bytes[i + 1]);
        if (next == 0x00 || next >= 0xE0) {
          out += '\0';
          inserted = true;
        }
      }
    }
  }
  if (changed) *changed = inserted;
  return out;
}

QByteArray RemoveUnsynchronisation(QByteArrayView bytes) {
  QByteArray out = bytes.toByteArray();
  RemoveUnsynchronisationInPlace(out);
  return out;
}

void RemoveUnsynchronisationInPlace(QByteArray& bytes) {
  char* data = bytes.data();
  const qsizetype n = bytes.size();
  qsizetype out = 0;
  bool afterFF = false;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = data[i];
    if (afterFF && c == '\0') {
      afterFF = false;  // the byte after a dropped 0x00 is examined afresh
      continue;
    }
    data[out++] = c;
    afterFF = quint8(c) == 0xFF;
  }
  bytes.truncate(out);
}

void TruncateAtPosition(QIODevice& stream) {
  if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
    file->flush();
    file->resize(file->pos());
    return;
  }
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
    const qint64 pos = buffer->pos();
    buffer->buffer().truncate(pos);
    buffer->seek(pos);
  }
}

}  // namespace jz
