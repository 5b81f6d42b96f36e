/*
 * Reads, edits and renders a single ID3v2 frame of version 2.2, 2.3 or 2.4. Reading stores the raw
 * header in header_, settles the content size, undoes unsynchronisation and splits off the group
 * byte and data length indicator, leaving the content in data_. When readable_ is false those
 * extra fields stay inside data_, and rendering relies on that. Rendering patches a copy of the
 * header with the size it really writes, so the size in header_ may lag behind data_.
 */
#include "tags/id3v2_frame.h"

#include "base/byte_io.h"
#include "base/io_util.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>

namespace jz {
namespace {

struct TFlagMask {
  bool Status;  // status byte (header byte 8) or format byte (header byte 9)
  // A zero mask means the version lacks the flag: setting it changes nothing and testing it gives
  // false.
  quint8 V3;
  quint8 V4;
};

// Rows are looked up by the flag's numeric value, so their order must follow the enum. This stops
// the build when the flag count or the last value changes.
static_assert(kAllFrameFlags.size() == 10 && int(TFrameFlag::ReservedFormat) == 9, "one mask row per flag");

constexpr std::array<TFlagMask, 10> kFlagMasks = {{
    {true, 0x80, 0x40},   // TagAlterPreservation
    {true, 0x40, 0x20},   // FileAlterPreservation
    {true, 0x20, 0x10},   // ReadOnly
    {true, 0x1F, 0x8F},   // ReservedStatus
    {false, 0x80, 0x08},  // Compression
    {false, 0x40, 0x04},  // Encryption
    {false, 0x20, 0x40},  // GroupingIdentity
    {false, 0x00, 0x02},  // Unsynchronisation
    {false, 0x00, 0x01},  // dataLengthIndicator_
    {false, 0x1F, 0xB0},  // ReservedFormat
}};

bool IsFrameIDChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The size field of a frame header: 24 bits (2.2), 32 bits (2.3) or
// syncsafe (2.4, the top bit of each byte not removed); 0 for a short header.
quint32 SizeField(const QByteArray& header, quint8 version) {
  TByteReader reader(header);
  if (version == 2) {
    reader.Skip(3);
    return reader.U24();
  }
  reader.Skip(4);
  return version == 3 ? reader.U32() : reader.Syncsafe32();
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
  // A length of zero succeeds with an empty result; a negative one fails.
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

// Sets or clears one flag in a frame header; version 2.2 headers have none.
void SetFlagIn(QByteArray& header, quint8 version, TFrameFlag flag, bool on) {
  const int index = int(flag);
  if (version == 2 || index < 0 || index >= int(kFlagMasks.size()) || header.size() < 10) return;
  const TFlagMask& m = kFlagMasks[size_t(index)];
  const quint8 mask = version == 3 ? m.V3 : m.V4;
  const int at = m.Status ? 8 : 9;
  // Clearing Encryption (0x04) in a 2.4 format byte of 0x44 gives 0x44 & 0xFB = 0x40, so the
  // grouping bit survives.
  header[at] = char(on ? quint8(header[at]) | mask : quint8(header[at]) & quint8(~mask));
}

// Stores a data size in a frame header's size field: 24 bits (2.2), 32 bits
// (2.3) or syncsafe (2.4). Higher bits are dropped: writes refuse such sizes
// before any frame is rendered.
void SetSizeIn(QByteArray& header, quint8 version, qint64 n) {
  const auto u = quint32(n);
  if (version == 2) {
    if (header.size() < 6) header.resize(6, '\0');
    const auto bytes = U24Bytes(u);
    std::copy(bytes.begin(), bytes.end(), header.begin() + 3);
    return;
  }
  if (header.size() < 10) header.resize(10, '\0');
  // A size of 300 becomes 00 00 01 2C in version 2.3 and 00 00 02 2C in 2.4, where each byte
  // carries seven bits (2 * 128 + 44).
  const auto bytes = version == 3 ? U32Bytes(u) : SyncsafeBytes(u);
  std::copy(bytes.begin(), bytes.end(), header.begin() + 4);
}

TCoreError SizeTooSmall(const QByteArray& frameID, qint64 size) {
  return TCoreError(TErrorKind::FrameSizeTooSmall).WithSystem(QString::fromLatin1(frameID)).WithNumber(size);
}

}  // namespace

TID3v2Frame::TID3v2Frame(QByteArrayView frameID, quint8 version) : version_(version), codePage_(DefaultCodePage()) {
  const int idLength = version == 2 ? 3 : 4;
  header_ = QByteArray(version == 2 ? 6 : 10, '\0');
  // The length is compared separately because IsValidFrameID looks at the characters alone.
  // Anything unfit is replaced by the experimental identifier, so the header gets an identifier of
  // the right length.
  if (frameID.size() == idLength && IsValidFrameID(frameID)) {
    frameID_ = frameID.toByteArray();
  } else {
    frameID_ = version == 2 ? QByteArray("XXX") : QByteArray("XXXX");
  }
  std::copy(frameID_.cbegin(), frameID_.cend(), header_.begin());
}

// Expects the identifier to have been consumed from the stream already. It is taken from header_,
// and the remaining 3 bytes (2.2) or 6 bytes (2.3, 2.4) are read behind it; bytes the stream
// cannot supply stay zero.
TFrameReadStatus TID3v2Frame::ReadFromStream(QIODevice& stream, qint64 frameAreaEnd, TCoreError* message) {
  const int idLength = version_ == 2 ? 3 : 4;
  const int headerLength = version_ == 2 ? 6 : 10;
  char head[10] = {};
  std::copy_n(header_.constData(), std::min<qsizetype>(idLength, header_.size()), head);
  ReadUpTo(stream, head + idLength, headerLength - idLength);
  return ReadAfterHeader(QByteArrayView(head, headerLength), stream, frameAreaEnd, message);
}

// The stream must stand directly behind the header. On Ok it stands behind the frame's content,
// ready for the next header. frameID_ is not refreshed from the header passed in, so the object
// must have been built for that identifier.
TFrameReadStatus TID3v2Frame::ReadAfterHeader(QByteArrayView header, QIODevice& stream, qint64 frameAreaEnd,
                                              TCoreError* message, TReadMode mode) {
  ContentChanged();
  readable_ = true;
  skippedPictureBytes_ = 0;
  const int headerLength = version_ == 2 ? 6 : 10;
  header_ = QByteArray(headerLength, '\0');
  std::copy_n(header.data(), std::min<qsizetype>(headerLength, header.size()), header_.begin());

  qint64 size = SizeField(header_, version_);
  if (version_ == 4) {
    const qint64 syncsafe = size;
    const quint32 plain = ReadU32At(header_.constData() + 4);
    // Syncsafe bytes have a clear top bit, so a set one shows that the field is no proper syncsafe
    // number. For 00 00 80 00 the candidates are 16384 (syncsafe) and 32768 (plain).
    if (plain & 0x80808080) {
      // Some writers store plain 32-bit sizes in version 2.4. Take the size
      // after which the next frame (or padding, or the area's end) follows.
      const qint64 contentStart = stream.pos();
      // Checks whether a candidate size ends where something plausible begins: the end of the
      // area, a zero byte of padding, or four identifier characters. Except for the exact end of
      // the area, this needs a device that can seek.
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
      // The syncsafe reading has priority and also stays when neither candidate fits.
      if (!fits(syncsafe) && fits(plain)) size = plain;
      // The probes moved the position, and the content must be read from its start.
      if (!stream.isSequential()) stream.seek(contentStart);
    }
  }

  if (version_ >= 3) {
    const quint8 format = quint8(header_[9]);
    // The masks leave out the bits handled here: grouping (0x20) in 2.3; grouping,
    // unsynchronisation and data length indicator (0x43) in 2.4. Compression, encryption or a
    // reserved bit therefore makes the content opaque.
    if (format & (version_ == 3 ? 0xDF : 0xBC)) readable_ = false;
  }

  groupID_ = 0;
  dataLengthIndicator_ = {0, 0, 0, 0};
  qint64 prefix = 0;  // group byte and data length indicator in front of the content
  if (readable_) prefix = (HasGroupID() ? 1 : 0) + (HasDataLengthIndicator() ? 4 : 0);

  if (IsUnsynchronised()) {
    // Undone in the one buffer that is read, which then becomes data_: a
    // frame costs its own size once.
    QByteArray stored;
    // Unsynchronisation also covers the group byte and the indicator, so the whole stored content
    // is read and restored before they are picked out.
    if (!ReadExactly(stream, size, stored)) return TFrameReadStatus::ShortContent;
    RemoveUnsynchronisationInPlace(stored);
    if (readable_) {
      // Removing inserted zeros can shrink the buffer below the header's size, so the restored
      // length is what counts.
      if (stored.size() < prefix) {
        if (message) *message = SizeTooSmall(frameID_, stored.size());
        return TFrameReadStatus::Malformed;
      }
      qsizetype at = 0;
      if (HasGroupID()) groupID_ = quint8(stored[at++]);
      if (HasDataLengthIndicator()) {
        for (int i = 0; i < 4; ++i) dataLengthIndicator_[i] = quint8(stored[at++]);
      }
      stored.remove(0, at);
    }
    data_ = std::move(stored);
    return TFrameReadStatus::Ok;
  }

  if (readable_) {
    // The size field includes the prefix. With both fields present the prefix is 5, so a stored
    // size of 3 gives -2 and the frame is malformed.
    const qint64 n = size - prefix;
    if (n < 0) {
      if (message) *message = SizeTooSmall(frameID_, size);
      return TFrameReadStatus::Malformed;
    }
    if (HasGroupID()) {
      char g = 0;
      ReadUpTo(stream, &g, 1);
      groupID_ = quint8(g);
    }
    if (HasDataLengthIndicator()) {
      char dli[4] = {0, 0, 0, 0};
      ReadUpTo(stream, dli, 4);
      for (int i = 0; i < 4; ++i) dataLengthIndicator_[i] = quint8(dli[i]);
    }
    if (mode == TReadMode::SkipPictureBodies && IsPictureFrame() && !stream.isSequential()) {
      return ReadPictureFields(stream, n);
    }
    if (!ReadExactly(stream, n, data_)) {
      data_.clear();
      return TFrameReadStatus::ShortContent;
    }
  } else {
    // Opaque content is kept whole, including a group byte or indicator. Render adds no group byte
    // to such a frame, so nothing is doubled when it is written back.
    if (!ReadExactly(stream, size, data_)) {
      data_.clear();
      return TFrameReadStatus::ShortContent;
    }
  }
  return TFrameReadStatus::Ok;
}

TFrameReadStatus TID3v2Frame::ReadPictureFields(QIODevice& stream, qint64 size) {
  // The leading fields are short: read a little, more only for a long
  // description, and seek over the rest.
  constexpr qint64 kFirstRead = 512;
  data_.clear();
  // Checked up front because the picture bytes are skipped, so a truncated body would otherwise go
  // unnoticed.
  if (size > Remaining(stream)) return TFrameReadStatus::ShortContent;
  const qint64 contentStart = stream.pos();
  qint64 have = 0;
  for (;;) {
    // The window grows fourfold up to the frame's size: for 3000 bytes it is 512, then 2048, then
    // 3000. Each pass reads just the part that is still lacking.
    const qint64 want = std::min(size, std::max(kFirstRead, 4 * have));
    QByteArray more;
    if (!ReadExactly(stream, want - have, more)) {
      data_.clear();
      return TFrameReadStatus::ShortContent;
    }
    data_ += more;
    have = want;
    const qsizetype fieldsEnd = PictureFieldsEnd(data_, version_);
    // A negative end means the fields are not complete yet. An end equal to size means no picture
    // bytes follow, which the full-read exit below handles.
    if (fieldsEnd >= 0 && fieldsEnd < size) {
      data_.truncate(fieldsEnd);
      // From here data_ holds the leading fields alone, so rendering the frame in this state would
      // leave out the picture.
      skippedPictureBytes_ = size - fieldsEnd;
      // When the window already reached the frame's end, the stream is in place and needs no seek.
      if (have < size && !stream.seek(contentStart + size)) {
        data_.clear();
        skippedPictureBytes_ = 0;
        return TFrameReadStatus::ShortContent;
      }
      return TFrameReadStatus::Ok;
    }
    // All of it read (no picture bytes, or fields without an end): as a full read.
    if (have == size) return TFrameReadStatus::Ok;
  }
}

QByteArray TID3v2Frame::HeaderWithSize(qint64 size, bool unsynchronised) const {
  QByteArray header = header_;
  SetFlagIn(header, version_, TFrameFlag::Unsynchronisation, unsynchronised);
  // Rendering a readable frame never writes the four indicator bytes, so the flag must go. In an
  // opaque frame they are still part of data_, and the flag has to keep announcing them.
  if (readable_) SetFlagIn(header, version_, TFrameFlag::DataLengthIndicator, false);
  SetSizeIn(header, version_, size);
  return header;
}

QByteArray TID3v2Frame::Render() const {
  QByteArray out;
  RenderTo(out);
  return out;
}

void TID3v2Frame::RenderTo(QByteArray& out) const {
  const bool group = readable_ && HasGroupID();
  // The group byte counts towards the size: 100 content bytes with a group are stored as 101.
  const qint64 stored = data_.size() + (group ? 1 : 0);
  out.reserve(out.size() + header_.size() + stored);
  out += HeaderWithSize(stored, false);
  if (group) out += char(groupID_);
  out += data_;
}

// The group byte is put in front before the zeros are inserted, mirroring the order in which
// ReadAfterHeader undoes them. The flag is set only if a zero was inserted, and the size counts
// the inserted bytes.
QByteArray TID3v2Frame::RenderUnsynchronised() const {
  QByteArray content;
  if (readable_ && HasGroupID()) content += char(groupID_);
  content += data_;
  bool changed = false;
  const QByteArray bytes = Unsynchronise(content, &changed);
  return HeaderWithSize(bytes.size(), changed) + bytes;
}

bool TID3v2Frame::WriteToStream(QIODevice& stream) const {
  const QByteArray bytes = Render();
  return stream.write(bytes) == bytes.size();
}

bool TID3v2Frame::WriteUnsynchronisedToStream(QIODevice& stream) const {
  const QByteArray bytes = RenderUnsynchronised();
  return stream.write(bytes) == bytes.size();
}

void TID3v2Frame::SetData(QByteArray data) { ReplaceData(std::move(data)); }

// New data replaces a partly read picture too, hence the reset count. The size in header_ stays as
// it was until SetDataSize is called.
void TID3v2Frame::ReplaceData(QByteArray data) {
  data_ = std::move(data);
  skippedPictureBytes_ = 0;
  ContentChanged();
}

void TID3v2Frame::SetUseCodePage(bool on) {
  useCodePage_ = on;
  ContentChanged();
}

void TID3v2Frame::SetCodePage(const TCodePage& codePage) {
  codePage_ = codePage;
  ContentChanged();
}

// A negative n stands for the current length of data_, without a group byte.
void TID3v2Frame::SetDataSize(qint64 n) { SetSizeIn(header_, version_, n < 0 ? data_.size() : n); }

void TID3v2Frame::SetFlag(TFrameFlag flag) { SetFlagIn(header_, version_, flag, true); }

void TID3v2Frame::ClearFlag(TFrameFlag flag) { SetFlagIn(header_, version_, flag, false); }

bool TID3v2Frame::TestFlag(TFrameFlag flag) const {
  const int index = int(flag);
  if (version_ == 2 || index < 0 || index >= int(kFlagMasks.size()) || header_.size() < 10) return false;
  const TFlagMask& m = kFlagMasks[size_t(index)];
  const quint8 mask = version_ == 3 ? m.V3 : m.V4;
  return (quint8(header_[m.Status ? 8 : 9]) & mask) != 0;
}

void TID3v2Frame::ResetFlagsAfterChange() {
  // The two preservation flags and GroupingIdentity are left alone; clearing the latter would make
  // rendering drop the group byte.
  for (TFrameFlag f : {TFrameFlag::ReadOnly, TFrameFlag::ReservedStatus, TFrameFlag::Compression,
                       TFrameFlag::Encryption, TFrameFlag::Unsynchronisation, TFrameFlag::DataLengthIndicator,
                       TFrameFlag::ReservedFormat}) {
    ClearFlag(f);
  }
}

bool TID3v2Frame::HasGroupID() const {
  // The grouping bit differs between versions, and these literals must agree with kFlagMasks.
  if (version_ == 3) return (FormatFlags() & 0x20) != 0;
  if (version_ == 4) return (FormatFlags() & 0x40) != 0;
  return false;
}

bool TID3v2Frame::IsUnsynchronised() const { return version_ == 4 && (FormatFlags() & 0x02) != 0; }

bool TID3v2Frame::HasDataLengthIndicator() const { return version_ == 4 && (FormatFlags() & 0x01) != 0; }

quint8 TID3v2Frame::StatusFlags() const {
  return (version_ == 2 || header_.size() < 10) ? 0 : quint8(header_[8]);
}

quint8 TID3v2Frame::FormatFlags() const {
  return (version_ == 2 || header_.size() < 10) ? 0 : quint8(header_[9]);
}

quint32 TID3v2Frame::StoredSize() const {
  if (version_ != 2 && header_.size() < 10) return 0;
  return SizeField(header_, version_);
}

// ---- library helpers ----

bool IsValidFrameID(QByteArrayView id) {
  // An empty identifier passes as well, so callers must check the length.
  return std::all_of(id.begin(), id.end(), IsFrameIDChar);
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
        // FF E0 would look like an MPEG sync and becomes FF 00 E0. FF 00 becomes FF 00 00, since
        // removal would otherwise drop the genuine zero. FF 41 is left as it is. A final FF gets a
        // zero because the byte that will follow is unknown here.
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

// Works on input that arrives in pieces: afterFF carries over to the next call, so a pair split
// between two pieces is still recognised, and consumed tells where to resume when dst fills up
// first. Source and destination may start at the same address, because writing never overtakes
// reading.
qsizetype RemoveUnsynchronisationRun(const char* src, qsizetype srcSize, char* dst, qsizetype dstSize,
                                     bool& afterFF, qsizetype& consumed) {
  qsizetype in = 0;
  qsizetype out = 0;
  while (in < srcSize && out < dstSize) {
    const char c = src[in++];
    if (afterFF && c == '\0') {
      afterFF = false;  // the byte after a dropped 0x00 is examined afresh
      continue;
    }
    dst[out++] = c;
    afterFF = quint8(c) == 0xFF;
  }
  consumed = in;
  return out;
}

void RemoveUnsynchronisationInPlace(QByteArray& bytes) {
  char* data = bytes.data();
  bool afterFF = false;
  qsizetype consumed = 0;
  bytes.truncate(RemoveUnsynchronisationRun(data, bytes.size(), data, bytes.size(), afterFF, consumed));
}

void TruncateAtPosition(QIODevice& stream) {
  if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
    // Buffered writes must reach the file before its length is set.
    file->flush();
    file->resize(file->pos());
    return;
  }
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
    const qint64 pos = buffer->pos();
    buffer->buffer().truncate(pos);
    // Puts the position at the new end of the data, so later writes continue there.
    buffer->seek(pos);
  }
}

}  // namespace jz
