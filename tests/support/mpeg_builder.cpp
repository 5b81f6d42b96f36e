/*
 * Makes MPEG audio frames with a real header and a zero-filled payload, and frames that carry a
 * Xing or VBRI header. The format struct holds table indices, which MpegFrameFormat looks up from
 * a bit rate and a sample rate. Header bytes and frame length both derive from that struct, so
 * they agree unless a length is passed in. Requests that cannot be met are recorded as gtest
 * failures and still return a value, so the caller keeps running.
 */
#include "support/mpeg_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace jz::test {
namespace {

constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 Layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 Layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 Layer 3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 Layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 Layer 2, 3
};
constexpr int kRates[3][4] = {{44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

// Picks the row of kBitrates, or -1 for an unknown version or layer. Version 3 stands for
// MPEG-2.5, which shares its bit rates with MPEG-2.
int Row(int version, int layer) {
  if (layer < 1 || layer > 3) return -1;
  if (version == 1) return layer - 1;
  if (version == 2 || version == 3) return layer == 1 ? 3 : 4;
  return -1;
}

}  // namespace

int MpegBitrate(const TMpegFrameFormat& s) {
  const int row = Row(s.version, s.layer);
  if (row < 0 || s.bitrateIndex < 0 || s.bitrateIndex > 15) return 0;
  return kBitrates[row][s.bitrateIndex];
}

int MpegSampleRate(const TMpegFrameFormat& s) {
  if (s.version < 1 || s.version > 3 || s.sampleRateIndex < 0 || s.sampleRateIndex > 3) return 0;
  return kRates[s.version - 1][s.sampleRateIndex];
}

TMpegFrameFormat MpegFrameFormat(int version, int layer, int kbps, int sampleRate, bool padding, int channelMode) {
  TMpegFrameFormat s;
  s.version = version;
  s.layer = layer;
  s.padding = padding;
  s.channelMode = channelMode;
  bool found = false;
  // Stops on the match, leaving its index in s: 128 kbit/s in MPEG-1 Layer 3 gives 9. Index 15 is
  // left out because it is not a valid bit rate.
  for (int i = 0; i < 15 && !found; ++i) {
    s.bitrateIndex = i;
    found = MpegBitrate(s) == kbps;
  }
  bool rateFound = false;
  for (int i = 0; i < 3 && !rateFound; ++i) {
    s.sampleRateIndex = i;
    rateFound = MpegSampleRate(s) == sampleRate;
  }
  if (!found || !rateFound) {
    ADD_FAILURE() << "no MPEG table entry for version " << version << " layer " << layer << " " << kbps << " kbit/s "
                  << sampleRate << " Hz";
    return TMpegFrameFormat{};
  }
  return s;
}

std::array<quint8, 4> MpegHeader(const TMpegFrameFormat& s) {
  // Versions outside 1 to 3 give the reserved code 1, and layers outside 1 to 3 the reserved code
  // 0 below, so invalid headers can be built. Layer codes run backwards: Layer 1 is 3.
  const int versionBits = s.version == 1 ? 3 : s.version == 2 ? 2 : s.version == 3 ? 0 : 1;
  const int layerBits = s.layer == 1 ? 3 : s.layer == 2 ? 2 : s.layer == 3 ? 1 : 0;
  // The lowest bit is inverted: 1 means no CRC. MPEG-1 Layer 3 without CRC is E0 | 18 | 02 | 01 =
  // FB.
  return {0xFF, quint8(0xE0 | (versionBits << 3) | (layerBits << 1) | (s.crc ? 0 : 1)),
          quint8(((s.bitrateIndex & 15) << 4) | ((s.sampleRateIndex & 3) << 2) | (s.padding ? 2 : 0)),
          quint8(((s.channelMode & 3) << 6) | ((s.modeExtension & 3) << 4) | (s.copyright ? 8 : 0) |
                 (s.original ? 4 : 0) | (s.emphasis & 3))};
}

int MpegFrameLength(const TMpegFrameFormat& s) {
  const int kbps = MpegBitrate(s);
  const int rate = MpegSampleRate(s);
  const int pad = s.padding ? 1 : 0;
  if (rate == 0) return 0;
  // Layer 1 counts in slots of four bytes, so the division is cut before multiplying and padding
  // adds four bytes: 384 kbit/s at 44100 Hz gives 4 * 104 = 416.
  if (s.layer == 1) return 4 * (12000 * kbps / rate + pad);
  if (s.layer == 2 || (s.layer == 3 && s.version == 1)) return 144000 * kbps / rate + pad;
  // MPEG-2 and 2.5 Layer 3 frames hold half as many samples, hence half the factor: 64 kbit/s at
  // 22050 Hz gives 208 bytes.
  if (s.layer == 3) return 72000 * kbps / rate + pad;
  return 0;
}

QByteArray MpegFrame(const TMpegFrameFormat& s, int length) {
  if (length < 0) length = MpegFrameLength(s);
  // An invalid format has length 0; four bytes are the least that the header copy below needs.
  if (length < 4) length = 4;
  QByteArray frame(length, '\0');
  const auto h = MpegHeader(s);
  std::memcpy(frame.data(), h.data(), 4);
  return frame;
}

QByteArray MpegFrames(const TMpegFrameFormat& s, int count) {
  const QByteArray one = MpegFrame(s);
  QByteArray out;
  out.reserve(one.size() * qsizetype(count));
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

void AppendBigEndian(QByteArray& out, quint32 value, int n) {
  for (int i = n - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray XingFrame(const TMpegFrameFormat& s, std::optional<quint32> frameCount, std::optional<quint32> byteCount,
                     const char* tag) {
  QByteArray frame = MpegFrame(s);
  const bool mono = s.channelMode == 3;
  // The Xing header follows the 4 header bytes and the Layer 3 side information: 4 + 32 = 36 for
  // MPEG-1 stereo, 4 + 17 = 21 for MPEG-1 mono or MPEG-2 stereo, 4 + 9 = 13 for MPEG-2 mono.
  const int d = s.version == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  QByteArray info(tag, 4);
  // The flags tell a reader which fields follow, so an absent count takes no space and the byte
  // count moves up.
  quint32 flags = (frameCount ? 1u : 0u) | (byteCount ? 2u : 0u);
  AppendBigEndian(info, flags);
  if (frameCount) AppendBigEndian(info, *frameCount);
  if (byteCount) AppendBigEndian(info, *byteCount);
  if (d + info.size() > frame.size()) {
    ADD_FAILURE() << "frame of " << frame.size() << " bytes too short for a Xing header";
    return frame;
  }
  frame.replace(d, info.size(), info);
  return frame;
}

QByteArray VbriFrame(const TMpegFrameFormat& s, quint32 frameCount, quint32 byteCount) {
  QByteArray frame = MpegFrame(s);
  // The VBRI header starts at offset 36 and takes 18 bytes, which makes 54.
  if (frame.size() < 54) {
    ADD_FAILURE() << "frame of " << frame.size() << " bytes too short for a VBRI header";
    return frame;
  }
  QByteArray info("VBRI", 4);
  AppendBigEndian(info, 1, 2);   // version
  AppendBigEndian(info, 0, 2);   // delay
  AppendBigEndian(info, 75, 2);  // quality
  // VBRI stores bytes before frames, the reverse of the Xing order.
  AppendBigEndian(info, byteCount);
  AppendBigEndian(info, frameCount);
  // The offset is fixed, unlike Xing's, whatever the version or channel mode.
  frame.replace(36, info.size(), info);
  return frame;
}

}  // namespace jz::test
