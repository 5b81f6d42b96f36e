#include "tags/mpeg_info.h"

#include "base/byte_io.h"
#include "base/io_util.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace jz {
namespace {

// Bitrates in kbit/s by table row and the 4-bit index (15 is invalid).
constexpr qint32 kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer 3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 Layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 Layer 2 and 3
};

constexpr qint32 kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG-2.5
};

// The scan reads blocks that start at the candidate that needed them, so
// every byte is read about once. The first block is small, since the first
// frame is usually found right at the start, and confirming it needs its own
// bytes and the header of the frame behind it (two frames of 320 kbit/s at
// 32 kHz fit); later blocks grow, so that a long run of bytes without a frame
// costs few reads.
constexpr qint64 kFirstBlockSize = 4 * 1024;
constexpr qint64 kMaxBlockSize = 1024 * 1024;

TByteReader ReaderOf(const quint8* bytes, qsizetype size) {
  return TByteReader(reinterpret_cast<const char*>(bytes), size);
}

// A window of stream bytes that moves forward with the scan. The first block
// lives in the window itself; larger ones on the heap.
class TScanWindow {
 public:
  TScanWindow(QIODevice& stream, qint64 size) : stream_(stream), size_(size), streamPos_(stream.pos()) {}

  // Pointer to the byte at pos with min(need, size - pos) bytes behind it
  // readable, or nullptr when the stream delivers fewer bytes than its size.
  const quint8* At(qint64 pos, qint64 need) {
    const qint64 want = std::min(need, size_ - pos);
    if (pos >= start_ && pos + want <= start_ + held_) return Bytes() + (pos - start_);
    const qint64 length = std::min(std::max(block_, need), size_ - pos);
    block_ = std::min(block_ * 4, kMaxBlockSize);
    char* target = data_;
    std::unique_ptr<char[]> grown;
    if (length > capacity_) {
      grown = std::make_unique_for_overwrite<char[]>(size_t(length));
      target = grown.get();
    }
    // The new block starts at pos. Bytes from pos on that are at hand move to
    // its front, and the stream goes on from where the last read ended: a
    // candidate near the end of a block costs neither a seek back nor a
    // second read of those bytes. Otherwise the stream seeks, unless it
    // already stands at pos (the first block, or one right behind the last).
    const qint64 end = start_ + held_;
    qint64 kept = 0;
    if (pos >= start_ && pos < end && end == streamPos_) {
      kept = end - pos;
      std::memmove(target, data_ + (pos - start_), size_t(kept));
    } else if (pos != streamPos_ && !stream_.seek(pos)) {
      held_ = 0;
      streamPos_ = -1;
      return nullptr;
    }
    if (grown) {
      heap_ = std::move(grown);
      data_ = heap_.get();
      capacity_ = length;
    }
    start_ = pos;
    const qint64 got = ReadFully(stream_, data_ + kept, length - kept);
    held_ = kept + std::max<qint64>(got, 0);
    streamPos_ = start_ + held_;
    if (held_ < want) return nullptr;
    return Bytes();
  }

  // The first position from pos on, below limit and within the bytes at
  // hand, that holds 0xFF; the end of those bytes (or limit) when none does.
  qint64 NextSyncByte(qint64 pos, qint64 limit) const {
    const qint64 end = std::min(limit, start_ + held_);
    if (pos < start_ || pos >= end) return pos + 1;
    const void* hit = std::memchr(data_ + (pos - start_), 0xFF, size_t(end - pos));
    return hit == nullptr ? end : start_ + (static_cast<const char*>(hit) - data_);
  }

 private:
  const quint8* Bytes() const { return reinterpret_cast<const quint8*>(data_); }

  QIODevice& stream_;
  qint64 size_;
  qint64 streamPos_;  // where the stream stands, so that no seek is made to where it is
  qint64 block_ = kFirstBlockSize;
  char first_[kFirstBlockSize];
  std::unique_ptr<char[]> heap_;
  char* data_ = first_;
  qint64 capacity_ = kFirstBlockSize;
  qint64 held_ = 0;  // bytes at data_
  qint64 start_ = 0;
};

}  // namespace

quint16 TMpegInfo::FrameLength(qint32 version, qint32 layer, qint32 bitrate, qint32 sampleRate, bool padding) {
  if (sampleRate <= 0 || bitrate < 0 || bitrate > 448) return 0;
  const qint64 pad = padding ? 1 : 0;
  qint64 length = 0;
  if (layer == 1) {
    length = 4 * (12000LL * bitrate / sampleRate + pad);
  } else if (layer == 2 || (layer == 3 && version == 1)) {
    length = 144000LL * bitrate / sampleRate + pad;
  } else if (layer == 3 && (version == 2 || version == 3)) {
    length = 72000LL * bitrate / sampleRate + pad;
  } else {
    return 0;
  }
  if (length <= 0 || length > std::numeric_limits<quint16>::max()) return 0;
  return static_cast<quint16>(length);
}

qint32 TMpegInfo::FrameFactor(qint32 version, qint32 layer) {
  if (layer == 1) return 48;
  if (layer == 2 || (layer == 3 && version == 1)) return 144;
  if (layer == 3 && (version == 2 || version == 3)) return 72;
  return 0;
}

MpegFrameHeader TMpegInfo::DecodeFrameHeader(const quint8* bytes, qsizetype offset) {
  MpegFrameHeader h;
  const quint32 word = ReadU32At(reinterpret_cast<const char*>(bytes + offset));
  const quint32 b0 = word >> 24, b1 = (word >> 16) & 0xFF, b2 = (word >> 8) & 0xFF, b3 = word & 0xFF;
  if (b0 != 0xFF || b1 < 0xE0) return h;
  switch ((b1 >> 3) & 3) {
    case 0: h.Version = 3; break;
    case 2: h.Version = 2; break;
    case 3: h.Version = 1; break;
    default: return h;  // reserved
  }
  switch ((b1 >> 1) & 3) {
    case 3: h.Layer = 1; break;
    case 2: h.Layer = 2; break;
    case 1: h.Layer = 3; break;
    default: h.Layer = 4; return h;  // reserved
  }
  h.Protection = (b1 & 1) == 0;
  const int bitrateIndex = b2 >> 4;
  if (bitrateIndex == 15) return h;
  const int row = h.Version == 1 ? h.Layer - 1 : (h.Layer == 1 ? 3 : 4);
  h.Bitrate = kBitrates[row][bitrateIndex];
  const int rateIndex = (b2 >> 2) & 3;
  if (rateIndex == 3) return h;
  h.SampleRate = kSampleRates[h.Version - 1][rateIndex];
  h.Padding = (b2 & 2) != 0;
  h.ChannelMode = quint8(b3 >> 6);
  h.ModeExtension = quint8((b3 >> 4) & 3);
  h.Copyright = (b3 & 8) != 0;
  h.Original = (b3 & 4) != 0;
  h.Emphasis = quint8(b3 & 3);
  if (h.Layer == 2) {
    const bool mono = h.ChannelMode == 3;
    const qint32 br = h.Bitrate;
    if (!mono && (br == 32 || br == 48 || br == 56 || br == 80)) return h;
    if (mono && (br == 224 || br == 256 || br == 320 || br == 384)) return h;
  }
  h.FrameLength = FrameLength(h.Version, h.Layer, h.Bitrate, h.SampleRate, h.Padding);
  h.Valid = h.FrameLength != 0;
  return h;
}

VbrInfo TMpegInfo::FindXingHeader(const MpegFrameHeader& header, const quint8* frame, qsizetype size) {
  VbrInfo info;
  const bool mono = header.ChannelMode == 3;
  const qsizetype d = header.Version == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  if (header.FrameLength < d + 12) return info;
  // "Xing", 32 flag bits, then the frame count, present when flag bit 0 is set.
  TByteReader r = ReaderOf(frame, size);
  r.Skip(d);
  const bool tagged = r.Bytes(4) == QByteArrayView("Xing");
  const quint32 flags = r.U32();
  const quint32 frames = r.U32();
  if (!r.Ok() || !tagged) return info;
  info.Found = true;
  info.InfoFrameLength = header.FrameLength;
  if (flags & 1) info.FrameCount = frames;
  return info;
}

VbrInfo TMpegInfo::FindVbriHeader(const MpegFrameHeader& header, const quint8* frame, qsizetype size) {
  VbrInfo info;
  if (header.FrameLength < 54) return info;
  // At 36: "VBRI", version, delay, quality (16 bits each), byte count, frame count.
  TByteReader r = ReaderOf(frame, size);
  r.Skip(36);
  const bool tagged = r.Bytes(4) == QByteArrayView("VBRI");
  r.Skip(10);
  const quint32 frames = r.U32();
  if (!r.Ok() || !tagged) return info;
  info.Found = true;
  info.InfoFrameLength = header.FrameLength;
  info.FrameCount = frames;
  return info;
}

TResultCode TMpegInfo::LoadFromStream(QIODevice& stream, qint64 streamSize) {
  Valid = false;
  FirstHeaderPosition = -1;
  const qint64 n = streamSize >= 0 ? streamSize : stream.size();
  const qint64 s = stream.pos();
  FileSize = n;
  if (s < 0 || n <= 0) return rc::NoMpegFrame;

  TScanWindow window(stream, n);
  for (qint64 p = s; p + 3 < n; ++p) {
    const quint8* head = window.At(p, 4);
    if (head == nullptr) return rc::NoMpegFrame;  // the stream holds fewer bytes than it claims
    if (head[0] != 0xFF) {
      // Skip to the next sync byte in the bytes at hand (the loop's ++p
      // lands on it); positions without one can never start a frame.
      p = window.NextSyncByte(p, n - 3) - 1;
      continue;
    }
    MpegFrameHeader h = DecodeFrameHeader(head, 0);
    if (!h.Valid) continue;
    const qint64 l1 = h.FrameLength;
    if (p + l1 + 3 >= n) continue;

    // The frame and the header behind it (p + l1 + 3 < n: all in the stream).
    // The info headers lie within the frame.
    const qint64 avail = l1 + 4;
    const quint8* frame = window.At(p, avail);
    if (frame == nullptr) return rc::NoMpegFrame;
    VbrInfo vbr = FindXingHeader(h, frame, avail);
    bool vbri = false;
    if (!vbr.Found) {
      vbr = FindVbriHeader(h, frame, avail);
      vbri = vbr.Found;
    }
    if (!vbri) {
      const MpegFrameHeader second = DecodeFrameHeader(frame, l1);
      if (!second.Valid) continue;
      const qint64 q = p + l1 + second.FrameLength;
      if (q + 3 >= n) continue;
      // The two sync bytes of the third frame (q - p + 2 <= 2 * 2881 + 2).
      frame = window.At(p, q - p + 2);
      if (frame == nullptr) return rc::NoMpegFrame;
      if (frame[q - p] != 0xFF || frame[q - p + 1] < 0xE0) continue;
    }

    quint16 bitrate = 0;
    quint32 frameCount = 0;
    qint64 bytes = 0;
    if (vbr.Found) {
      // Average bitrate from the frame count; a count of 0 or an average that
      // is 0 or does not fit 16 bits drops the candidate.
      bytes = n - p - qint64(vbr.InfoFrameLength);
      const qint32 factor = FrameFactor(h.Version, h.Layer);
      if (vbr.FrameCount == 0 || factor == 0 || bytes <= 0) continue;
      const double average = (double(h.SampleRate) / 1000.0) * double(bytes) / (double(vbr.FrameCount) * double(factor));
      if (!(average >= 1.0) || average >= 65536.0) continue;
      bitrate = static_cast<quint16>(average);
      frameCount = vbr.FrameCount;
    } else {
      bytes = n - p;
      if (h.Bitrate <= 0) continue;  // free format: no bitrate to measure by
      bitrate = static_cast<quint16>(h.Bitrate);
      const double frames = double(bytes) / double(l1);
      frameCount = frames >= 4294967295.0 ? std::numeric_limits<quint32>::max() : static_cast<quint32>(frames);
    }

    Header = h;
    Bitrate = bitrate;
    FrameCount = frameCount;
    VBR = vbr.Found;
    // (bytes * 8) / (bitrate * 1000), rounded down, without the overflow of bytes * 8.
    const qint64 seconds = (bytes / 125) / bitrate;
    Duration = seconds > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(seconds);
    Valid = true;
    FirstHeaderPosition = p;
    return rc::Success;
  }
  return rc::NoMpegFrame;
}

}  // namespace jz
