/*
 * Tests TMpegInfo from its static helpers up to the whole scan: frame lengths, header bits and the
 * Xing and VBRI info headers first, then LoadFromStream, which looks from the stream's position
 * for the first frame it can confirm and measures the stream from there. Many scan tests go
 * through ScanBuffer or ScanFile, which return the result code and the filled object together.
 * NaiveFirstPosition repeats the search without read blocks and is the reference for random and
 * large inputs. The recurring 417 is the length of an unpadded MPEG-1 Layer 3 frame at 128 kbit/s
 * and 44100 Hz.
 */
#include "tags/mpeg_info.h"

#include "support/fault_device.h"
#include "support/mpeg_builder.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace jz {
namespace {

using test::MpegFrame;
using test::MpegFrames;
using test::MpegFrameFormat;
using test::TMpegFrameFormat;
using test::VbriFrame;
using test::XingFrame;

// Keeps the result code beside the object it belongs to, since a failed scan also leaves fields
// that tests check, such as FirstHeaderPosition and FileSize.
struct TScan {
  TResultCode result = 0;
  TMpegInfo info;
};

// Scans a private copy of the bytes, because QBuffer wants a pointer to an array it could modify.
// The scan begins at start, but positions in the result count from the beginning of the bytes.
TScan ScanBuffer(const QByteArray& bytes, qint64 start = 0) {
  TScan s;
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
  if (start <= bytes.size()) {
    EXPECT_TRUE(buffer.seek(start));
  } else {
    // A QBuffer refuses to seek past its end; a position beyond the end is
    // tested on a file below.
    EXPECT_TRUE(buffer.seek(bytes.size()));
  }
  s.result = s.info.LoadFromStream(buffer);
  return s;
}

// Does the same through a real file. Unlike a read-only QBuffer, a QFile can be positioned beyond
// its end, so that case is tested here.
TScan ScanFile(const QByteArray& bytes, qint64 start = 0) {
  test::TTempDir dir;
  const QString path = dir.Write("a.mp3", bytes);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.seek(start));
  TScan s;
  s.result = s.info.LoadFromStream(file);
  return s;
}

QByteArray Zeros(qsizetype n) { return QByteArray(n, '\0'); }

// ---------------------------------------------------------------- frame lengths

struct TLengthCase {
  int version, layer, kbps, rate;
  bool padding;
  // In bytes, with the header included; 0 means that no length can be worked out.
  int length;
};

class FrameLengthTest : public ::testing::TestWithParam<TLengthCase> {};

TEST_P(FrameLengthTest, MatchesTheStandardFormula) {
  const auto& c = GetParam();
  EXPECT_EQ(TMpegInfo::FrameLength(c.version, c.layer, c.kbps, c.rate, c.padding), c.length);
  // The decoder reaches the same length from real header bytes.
  const auto bytes = test::MpegHeader(MpegFrameFormat(c.version, c.layer, c.kbps, c.rate, c.padding, 3));
  const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(bytes.data(), 0);
  EXPECT_EQ(h.FrameLength, c.length);
  // A header without a length is invalid, because a scan could not step from it to the next frame.
  EXPECT_EQ(h.Valid, c.length != 0);
}

// Lengths are factor * bit/s / sample rate, rounded down, plus the padding: 144 * 128000 / 44100 =
// 417.9 gives 417, or 418 when padded. In Layer 1 padding is four bytes, so 48 * 384000 / 48000 =
// 384 becomes 388. In free format the bitrate is 0 and only the padding remains.
INSTANTIATE_TEST_SUITE_P(Table, FrameLengthTest,
                         ::testing::Values(TLengthCase{1, 3, 128, 44100, false, 417},
                                           TLengthCase{1, 3, 128, 44100, true, 418},
                                           TLengthCase{2, 3, 64, 22050, false, 208},
                                           TLengthCase{2, 3, 64, 22050, true, 209},
                                           TLengthCase{1, 1, 384, 48000, false, 384},
                                           TLengthCase{1, 1, 384, 48000, true, 388},
                                           TLengthCase{2, 2, 160, 24000, false, 960},
                                           TLengthCase{3, 3, 8, 8000, false, 72},
                                           TLengthCase{3, 2, 160, 8000, true, 2881},  // the largest frame
                                           TLengthCase{1, 3, 0, 44100, false, 0},     // free format, no padding
                                           TLengthCase{1, 3, 0, 44100, true, 1},
                                           TLengthCase{1, 1, 0, 44100, true, 4}));

// A sample rate of 0, an unknown layer and an unknown version each give 0, so callers can pass
// unchecked values. The factor is the number of samples in a frame divided by 8: 384 / 8 = 48,
// 1152 / 8 = 144, and 576 / 8 = 72 for Layer 3 in the lower versions.
TEST(FrameLength, BadInputGivesZeroInsteadOfDividing) {
  EXPECT_EQ(TMpegInfo::FrameLength(1, 3, 128, 0, false), 0);
  EXPECT_EQ(TMpegInfo::FrameLength(1, 4, 128, 44100, false), 0);
  EXPECT_EQ(TMpegInfo::FrameLength(0, 3, 128, 44100, false), 0);
  EXPECT_EQ(TMpegInfo::FrameFactor(1, 1), 48);
  EXPECT_EQ(TMpegInfo::FrameFactor(2, 2), 144);
  EXPECT_EQ(TMpegInfo::FrameFactor(1, 3), 144);
  EXPECT_EQ(TMpegInfo::FrameFactor(3, 3), 72);
}

// ---------------------------------------------------------------- header decoding

struct THeaderCase {
  const char* name;
  std::array<quint8, 4> bytes;
  bool valid;
  // Compared only for valid headers; the invalid cases carry 0 as a filler.
  int version, layer;
};

class DecodeHeaderTest : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(DecodeHeaderTest, Validity) {
  const auto& c = GetParam();
  const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(c.bytes.data(), 0);
  EXPECT_EQ(h.Valid, c.valid) << c.name;
  if (c.valid) {
    EXPECT_EQ(h.Version, c.version) << c.name;
    EXPECT_EQ(h.Layer, c.layer) << c.name;
  }
}

// The second byte holds three sync bits, two version bits, two layer bits and the CRC bit. FB is
// 111 11 01 1, so MPEG-1 Layer 3, while EB has the reserved version 01 and F9 the reserved layer
// 00. In the third byte, 9C has sample rate bits 11, which are reserved too, and 02 is bitrate
// index 0 with the padding bit set.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeHeaderTest,
    ::testing::Values(THeaderCase{"mpeg1 layer3 128k 44.1k", {0xFF, 0xFB, 0x90, 0x64}, true, 1, 3},
                      THeaderCase{"FF FF is mpeg1 layer1", {0xFF, 0xFF, 0x90, 0x00}, true, 1, 1},
                      THeaderCase{"version bits 01", {0xFF, 0xEB, 0x90, 0x64}, false, 0, 0},
                      THeaderCase{"layer bits 00", {0xFF, 0xF9, 0x90, 0x64}, false, 0, 0},
                      THeaderCase{"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0},
                      THeaderCase{"sample rate index 3", {0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0},
                      THeaderCase{"no sync byte", {0xFE, 0xFB, 0x90, 0x64}, false, 0, 0},
                      THeaderCase{"sync bits incomplete", {0xFF, 0xDB, 0x90, 0x64}, false, 0, 0},
                      THeaderCase{"mpeg2 layer3", {0xFF, 0xF3, 0x80, 0xC0}, true, 2, 3},
                      THeaderCase{"mpeg2.5 layer3", {0xFF, 0xE3, 0x80, 0xC0}, true, 3, 3},
                      THeaderCase{"free format without padding", {0xFF, 0xFB, 0x00, 0x64}, false, 0, 0},
                      THeaderCase{"free format with padding", {0xFF, 0xFB, 0x02, 0x64}, true, 1, 3}),
    [](const auto& paramInfo) {
      std::string n = paramInfo.param.name;
      // GoogleTest accepts only letters, digits and underscores in these names, so "mpeg2.5
      // layer3" becomes "mpeg2_5_layer3". The cast is needed because isalnum is undefined for
      // negative char values.
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(DecodeHeader, FieldsOfFFFB9064) {
  // The leading zero byte makes the header start at offset 1, so a decoder that ignored its offset
  // argument would fail here.
  const quint8 b[] = {0x00, 0xFF, 0xFB, 0x90, 0x64};
  const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(b, 1);
  ASSERT_TRUE(h.Valid);
  EXPECT_EQ(h.Version, 1);
  EXPECT_EQ(h.Layer, 3);
  // The header bit is inverted: FB ends in 1, which means that no CRC follows.
  EXPECT_FALSE(h.Protection);
  EXPECT_EQ(h.Bitrate, 128);
  EXPECT_EQ(h.SampleRate, 44100);
  EXPECT_FALSE(h.Padding);
  EXPECT_EQ(h.ChannelMode, 1);
  EXPECT_EQ(h.ModeExtension, 2);
  EXPECT_FALSE(h.Copyright);
  EXPECT_TRUE(h.Original);
  EXPECT_EQ(h.Emphasis, 0);
  EXPECT_EQ(h.FrameLength, 417);
}

struct TLayer2Case {
  int kbps, channelMode;
  bool valid;
};

class Layer2RuleTest : public ::testing::TestWithParam<TLayer2Case> {};

// Layer 2 does not allow every bitrate with every channel mode, and the decoder must refuse the
// forbidden pairs. The same expectation is checked for MPEG-1 and MPEG-2.
TEST_P(Layer2RuleTest, BitrateAndChannelModeCombinations) {
  const auto& c = GetParam();
  for (int version : {1, 2}) {
    const int rate = version == 1 ? 44100 : 22050;
    // The MPEG-2 table for Layer 2 ends at 160 kbit/s, so a higher bitrate has no header to build.
    if (version == 2 && c.kbps > 160) continue;
    const auto b = test::MpegHeader(MpegFrameFormat(version, 2, c.kbps, rate, false, c.channelMode));
    EXPECT_EQ(TMpegInfo::DecodeFrameHeader(b.data(), 0).Valid, c.valid)
        << "version " << version << " " << c.kbps << " kbit/s mode " << c.channelMode;
  }
}

// Mode 3 is mono. 32, 48, 56 and 80 kbit/s are for mono only, 224 and 384 only for two channels.
// 64 in stereo and 192 in mono are pairs that must stay allowed.
INSTANTIATE_TEST_SUITE_P(Table, Layer2RuleTest,
                         ::testing::Values(TLayer2Case{32, 0, false}, TLayer2Case{32, 3, true},
                                           TLayer2Case{48, 1, false}, TLayer2Case{56, 2, false},
                                           TLayer2Case{80, 0, false}, TLayer2Case{80, 3, true},
                                           TLayer2Case{64, 0, true}, TLayer2Case{384, 3, false},
                                           TLayer2Case{384, 0, true}, TLayer2Case{224, 3, false},
                                           TLayer2Case{192, 3, true}));

// ---------------------------------------------------------------- info headers

TEST(InfoHeaders, XingOffsetsByVersionAndChannelMode) {
  // The Xing header stands behind the side information, whose size depends on version and channel
  // mode. Counted from the frame's start that is 36 for MPEG-1 with two channels, 21 for MPEG-1
  // mono or MPEG-2 with two channels, and 13 for mono in the lower versions.
  struct {
    int version, rate, mode;
  } cases[] = {{1, 44100, 1}, {1, 44100, 3}, {2, 22050, 0}, {2, 22050, 3}, {3, 11025, 3}};
  for (const auto& c : cases) {
    TMpegFrameFormat frameFormat = MpegFrameFormat(c.version, 3, 64, c.rate, false, c.mode);
    frameFormat.crc = true;  // the offset does not move with a CRC
    const QByteArray f = XingFrame(frameFormat, 77);
    const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(reinterpret_cast<const quint8*>(f.constData()), 0);
    ASSERT_TRUE(h.Valid);
    const VbrInfo v = TMpegInfo::FindXingHeader(h, reinterpret_cast<const quint8*>(f.constData()), f.size());
    EXPECT_TRUE(v.Found) << c.version << "/" << c.mode;
    EXPECT_EQ(v.FrameCount, 77u);
    // The info frame's own length is reported because its bytes are left out of the average
    // bitrate.
    EXPECT_EQ(v.InfoFrameLength, quint32(f.size()));
  }
}

TEST(InfoHeaders, InfoTagAndShortFramesAreNotXing) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  // An "Info" marker has the layout of a Xing header but stands for a constant bitrate, so it must
  // not be taken for a VBR header.
  const QByteArray info = XingFrame(frameFormat, 10, std::nullopt, "Info");
  const auto* p = reinterpret_cast<const quint8*>(info.constData());
  EXPECT_FALSE(TMpegInfo::FindXingHeader(TMpegInfo::DecodeFrameHeader(p, 0), p, info.size()).Found);
  // An 8 kbit/s MPEG-2.5 frame at 12000 Hz is 48 bytes: too short for a
  // VBRI header (54), long enough for a Xing header at 21 (33).
  const auto small = MpegFrameFormat(3, 3, 8, 12000);
  const QByteArray x = XingFrame(small, 5);
  const auto* q = reinterpret_cast<const quint8*>(x.constData());
  const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(q, 0);
  ASSERT_EQ(h.FrameLength, 48);
  EXPECT_TRUE(TMpegInfo::FindXingHeader(h, q, x.size()).Found);
  QByteArray v = x;
  // The marker itself ends at byte 40, inside the 48-byte frame, but the frame count behind it
  // would end at 54. Finding the marker is not enough.
  v.replace(36, 4, "VBRI");
  EXPECT_FALSE(TMpegInfo::FindVbriHeader(h, reinterpret_cast<const quint8*>(v.constData()), v.size()).Found);
}

TEST(InfoHeaders, VbriCountIsUnsigned) {
  const QByteArray f = VbriFrame(MpegFrameFormat(1, 3, 128, 44100), 0xFFFFFFF0u);
  const auto* p = reinterpret_cast<const quint8*>(f.constData());
  const VbrInfo v = TMpegInfo::FindVbriHeader(TMpegInfo::DecodeFrameHeader(p, 0), p, f.size());
  EXPECT_TRUE(v.Found);
  // Read as a signed number this count would be -16.
  EXPECT_EQ(v.FrameCount, 0xFFFFFFF0u);
}

// ---------------------------------------------------------------- the scan

TEST(MpegScan, FreshObjectIsZero) {
  TMpegInfo info;
  // Before any scan the position is 0; the -1 for "no frame" appears only after a scan that found
  // nothing.
  EXPECT_EQ(info.FirstHeaderPosition, 0);
  EXPECT_EQ(info.Duration, 0);
  EXPECT_FALSE(info.Valid);
}

// 9592 frames of 417 bytes make 3999864, and 136 zero bytes fill up to 4000000. The frame count is
// size / frame length, 9592.3 rounded down, and the duration is 4000000 / 125 / 128 = 250 seconds.
TEST(MpegScan, ConstantBitrateFourMillionBytes) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  QByteArray audio = MpegFrames(frameFormat, 9592);
  audio += Zeros(4000000 - audio.size());
  for (const TScan& s : {ScanBuffer(audio), ScanFile(audio)}) {
    ASSERT_EQ(s.result, rc::Success);
    EXPECT_TRUE(s.info.Valid);
    EXPECT_EQ(s.info.FirstHeaderPosition, 0);
    EXPECT_EQ(s.info.FileSize, 4000000);
    EXPECT_EQ(s.info.Duration, 250);
    EXPECT_EQ(s.info.FrameCount, 9592u);
    EXPECT_EQ(s.info.Bitrate, 128);
    EXPECT_EQ(s.info.Header.SampleRate, 44100);
    EXPECT_EQ(s.info.Header.Version, 1);
    EXPECT_EQ(s.info.Header.Layer, 3);
    EXPECT_EQ(s.info.Header.ChannelMode, 1);
    EXPECT_FALSE(s.info.VBR);
  }
}

// Each header field gets a value other than its usual one, so a field that is not copied from the
// first header shows up. At 96 kbit/s and 24000 Hz a Layer 2 frame is 576 bytes, so 2880 bytes
// count as 5 frames.
TEST(MpegScan, CopiesTheFirstHeadersFields) {
  TMpegFrameFormat frameFormat = MpegFrameFormat(2, 2, 96, 24000, false, 2);
  frameFormat.crc = true;
  frameFormat.modeExtension = 3;
  frameFormat.copyright = true;
  frameFormat.original = false;
  frameFormat.emphasis = 3;
  const TScan s = ScanBuffer(MpegFrames(frameFormat, 5));
  ASSERT_EQ(s.result, rc::Success);
  EXPECT_EQ(s.info.Header.Version, 2);
  EXPECT_EQ(s.info.Header.Layer, 2);
  EXPECT_TRUE(s.info.Header.Protection);
  EXPECT_EQ(s.info.Bitrate, 96);
  EXPECT_EQ(s.info.Header.SampleRate, 24000);
  EXPECT_EQ(s.info.Header.ChannelMode, 2);
  EXPECT_EQ(s.info.Header.ModeExtension, 3);
  EXPECT_TRUE(s.info.Header.Copyright);
  EXPECT_FALSE(s.info.Header.Original);
  EXPECT_EQ(s.info.Header.Emphasis, 3);
  EXPECT_EQ(s.info.FrameCount, 5u);
}

struct TXingCase {
  const char* name;
  int version, rate;
  quint32 frames;
  qint64 behind;  // bytes behind the info frame
  int bitrate, duration;
};

class XingAverageTest : public ::testing::TestWithParam<TXingCase> {};

// The average is sample rate / 1000 * bytes behind the info frame / (frame count * frame factor),
// rounded down. For the first case 44.1 * 5000000 / (10000 * 144) = 153.1 gives 153 kbit/s, and
// 5000000 / 125 / 153 = 261.4 gives 261 seconds.
TEST_P(XingAverageTest, AverageBitrateAndDuration) {
  const auto& c = GetParam();
  const int kbps = c.version == 1 ? 128 : 64;
  const auto frameFormat = MpegFrameFormat(c.version, 3, kbps, c.rate);
  const int frameLength = test::MpegFrameLength(frameFormat);
  QByteArray data = XingFrame(frameFormat, c.frames);
  data += MpegFrames(frameFormat, int(c.behind / frameLength));
  // The size without the info frame is what already stands behind it. For the first case 11990
  // whole frames make 4999830 bytes and 170 zeros bring that to 5000000.
  data += Zeros(c.behind - (data.size() - frameLength));
  const TScan s = ScanBuffer(data);
  ASSERT_EQ(s.result, rc::Success);
  EXPECT_EQ(s.info.FirstHeaderPosition, 0);
  EXPECT_TRUE(s.info.VBR);
  EXPECT_EQ(s.info.Bitrate, c.bitrate);
  EXPECT_EQ(s.info.Duration, c.duration);
  // The count comes from the info header and not from the frames present: the first case has 11990
  // real frames but reports 10000.
  EXPECT_EQ(s.info.FrameCount, c.frames);
  // The header stays the info frame's own: its bitrate is not the average.
  EXPECT_TRUE(s.info.Header.Valid);
  EXPECT_EQ(s.info.Header.Bitrate, kbps);
  EXPECT_EQ(s.info.Header.FrameLength, frameLength);
}

INSTANTIATE_TEST_SUITE_P(Table, XingAverageTest,
                         ::testing::Values(TXingCase{"mpeg1", 1, 44100, 10000, 5000000, 153, 261},
                                           TXingCase{"mpeg2", 2, 22050, 10000, 2000000, 61, 262},
                                           // 44.1 * 100000 / (1000 * 144) = 30.6 -> 30; 800000 / 30000 = 26.6 -> 26
                                           TXingCase{"small", 1, 44100, 1000, 100000, 30, 26}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A first frame whose info header gives no usable average is skipped; the
// frame after it starts a constant-bitrate stream.
TEST(MpegScan, UnusableXingFramesAreSkipped) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const QByteArray run = MpegFrames(frameFormat, 3000);  // about 1.25 MB
  // With 1251000 bytes behind it, a frame count of 1 gives an average of about 383000 kbit/s and a
  // count of 0xFFFFFFFF one far below 1. A byte count without a frame count, as in the first case,
  // gives no average at all.
  const struct {
    const char* name;
    QByteArray first;
  } cases[] = {
      {"no frame-count flag", XingFrame(frameFormat, std::nullopt, 12345)},
      {"frame count 0", XingFrame(frameFormat, 0)},
      {"frame count 1: average far above 65535", XingFrame(frameFormat, 1)},
      {"frame count 0xFFFFFFFF: average below 1", XingFrame(frameFormat, 0xFFFFFFFFu)},
      {"VBRI frame count 0", VbriFrame(frameFormat, 0)},
      {"VBRI frame count 1", VbriFrame(frameFormat, 1)},
  };
  for (const auto& c : cases) {
    const TScan s = ScanBuffer(c.first + run);
    ASSERT_EQ(s.result, rc::Success) << c.name;
    // 417 is the length of the skipped info frame, so the next frame is the first one, and the
    // 3000 frames are counted from there.
    EXPECT_EQ(s.info.FirstHeaderPosition, 417) << c.name;
    EXPECT_FALSE(s.info.VBR) << c.name;
    EXPECT_EQ(s.info.Bitrate, 128) << c.name;
    EXPECT_EQ(s.info.FrameCount, 3000u) << c.name;
  }
}

TEST(MpegScan, InfoTagIsMeasuredAsConstantBitrate) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const TScan s = ScanBuffer(XingFrame(frameFormat, 100, std::nullopt, "Info") + MpegFrames(frameFormat, 99));
  ASSERT_EQ(s.result, rc::Success);
  EXPECT_EQ(s.info.FirstHeaderPosition, 0);
  EXPECT_FALSE(s.info.VBR);
  // The Info frame is counted like any other frame: itself and the 99 behind it.
  EXPECT_EQ(s.info.FrameCount, 100u);
}

TEST(MpegScan, ExactlyTwoFramesNeedAVbriHeader) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  // A candidate needs a valid second header and sync bits where a third frame would begin. With
  // two frames that place is 834, the end of the data. A Xing header does not lift this rule, a
  // VBRI header does.
  EXPECT_EQ(ScanBuffer(MpegFrames(frameFormat, 2)).result, rc::NoMpegFrame);
  EXPECT_EQ(ScanBuffer(XingFrame(frameFormat, 2) + MpegFrame(frameFormat)).result, rc::NoMpegFrame);
  const TScan three = ScanBuffer(MpegFrames(frameFormat, 3));
  EXPECT_EQ(three.result, rc::Success);
  EXPECT_EQ(three.info.FirstHeaderPosition, 0);

  // 44.1 * 417 / (2 * 144) = 63.8 -> 63 kbit/s; 417 / 125 / 63 = 0 s.
  const TScan vbri = ScanBuffer(VbriFrame(frameFormat, 2) + MpegFrame(frameFormat));
  ASSERT_EQ(vbri.result, rc::Success);
  EXPECT_TRUE(vbri.info.VBR);
  EXPECT_EQ(vbri.info.FirstHeaderPosition, 0);
  EXPECT_EQ(vbri.info.Bitrate, 63);
  EXPECT_EQ(vbri.info.FrameCount, 2u);
}

TEST(MpegScan, VbriNeedsNoConfirmation) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  // The VBRI frame is followed by junk and a few bytes: still accepted.
  QByteArray data = VbriFrame(frameFormat, 500) + QByteArray(5000, 'x');
  // The junk offers neither a second header nor a third sync, so only the VBRI header can make
  // this frame count.
  const TScan s = ScanBuffer(data);
  ASSERT_EQ(s.result, rc::Success);
  EXPECT_TRUE(s.info.VBR);
  EXPECT_EQ(s.info.FrameCount, 500u);
  // 44.1 * 5000 / (500 * 144) = 3.06 -> 3 kbit/s
  EXPECT_EQ(s.info.Bitrate, 3);
}

TEST(MpegScan, LeadingJunkAndStartPosition) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const QByteArray run = MpegFrames(frameFormat, 10);
  EXPECT_EQ(ScanBuffer(Zeros(1000) + run).info.FirstHeaderPosition, 1000);
  // The scan starts at the stream's position (behind a tag, say).
  const QByteArray tagLike = QByteArray(100, 'T') + Zeros(1000) + run;
  // The position is absolute: 100 tag bytes + 1000 zeros = 1100, not 1000 from where the scan
  // began.
  EXPECT_EQ(ScanBuffer(tagLike, 100).info.FirstHeaderPosition, 1100);
  EXPECT_EQ(ScanFile(tagLike, 100).info.FirstHeaderPosition, 1100);
  // Bytes before the start position are not looked at: the run's second frame is found.
  EXPECT_EQ(ScanBuffer(run, 1).info.FirstHeaderPosition, 417);
}

TEST(MpegScan, HeaderWithoutValidSuccessorIsSkipped) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  // A lone header followed by zeros up to where its successor would stand,
  // then a real run further on.
  QByteArray data = MpegFrame(frameFormat) + Zeros(700) + MpegFrames(frameFormat, 5);
  const TScan s = ScanBuffer(data);
  ASSERT_EQ(s.result, rc::Success);
  EXPECT_EQ(s.info.FirstHeaderPosition, 417 + 700);
  // Successor valid but no sync at the third position.
  QByteArray two = MpegFrames(frameFormat, 2) + Zeros(600) + MpegFrames(frameFormat, 4);
  // The first frame fails for want of a third sync at 834, the second because no header follows it
  // there. The scan must go on to the run at 834 + 600 = 1434.
  EXPECT_EQ(ScanBuffer(two).info.FirstHeaderPosition, 2 * 417 + 600);
}

TEST(MpegScan, OnlyTheSyncBitsAreTestedAtTheThirdFrame) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  QByteArray data = MpegFrames(frameFormat, 2);
  data += QByteArray::fromHex("FFE0000000");  // not a valid header, but sync bits
  const TScan s = ScanBuffer(data);
  EXPECT_EQ(s.result, rc::Success);
  EXPECT_EQ(s.info.FirstHeaderPosition, 0);
}

// One object is loaded twice. A scan that finds nothing resets Valid and the position and takes
// over the new file size, but leaves the duration of the earlier scan standing, so callers have to
// look at the result first.
TEST(MpegScan, NothingFoundKeepsDuration) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  QByteArray text = QByteArray("This is a text file named as an MP3.\n").repeated(50);
  TMpegInfo info;
  QBuffer ok;
  ok.setData(MpegFrames(frameFormat, 9592) + Zeros(136));
  ASSERT_TRUE(ok.open(QIODevice::ReadOnly));
  ASSERT_EQ(info.LoadFromStream(ok), rc::Success);
  ASSERT_EQ(info.Duration, 250);
  QBuffer bad;
  bad.setData(text);
  ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
  EXPECT_EQ(info.LoadFromStream(bad), rc::NoMpegFrame);
  EXPECT_FALSE(info.Valid);
  EXPECT_EQ(info.FirstHeaderPosition, -1);
  EXPECT_EQ(info.Duration, 250);
  EXPECT_EQ(info.FileSize, text.size());

  const TScan fresh = ScanBuffer(text);
  EXPECT_EQ(fresh.result, rc::NoMpegFrame);
  EXPECT_EQ(fresh.info.Duration, 0);
}

TEST(MpegScan, ShortStreamsAndPositionsAtOrBeyondTheEnd) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const QByteArray run = MpegFrames(frameFormat, 5);
  // Streams of 0 to 5 bytes include lengths too short for the four header bytes, where the scan
  // may not read past the end.
  for (qsizetype n = 0; n <= 5; ++n) {
    const TScan s = ScanBuffer(run.left(n));
    EXPECT_EQ(s.result, rc::NoMpegFrame) << n;
    EXPECT_EQ(s.info.FirstHeaderPosition, -1) << n;
  }
  EXPECT_EQ(ScanBuffer(run, run.size()).result, rc::NoMpegFrame);
  // Three bytes remain from here, one fewer than a header.
  EXPECT_EQ(ScanBuffer(run, run.size() - 3).result, rc::NoMpegFrame);
  const TScan beyond = ScanFile(run, run.size() + 1000);
  EXPECT_EQ(beyond.result, rc::NoMpegFrame);
  EXPECT_EQ(beyond.info.FirstHeaderPosition, -1);
}

TEST(MpegScan, FreeFormatHeadersAreNeverMeasured) {
  // FF FF 02 00: MPEG-1 Layer 1, free format, padded: 4-byte "frames" that
  // confirm each other, but there is no bitrate to divide by.
  const QByteArray freeRun = QByteArray::fromHex("FFFF0200").repeated(2000);
  const TScan s = ScanBuffer(freeRun);
  // The padding bit gives these headers a length of 4, so they pass the checks on length and
  // successor and must be refused for the missing bitrate.
  EXPECT_EQ(s.result, rc::NoMpegFrame);
  // Free-format frames in front of a real run: the real run is found.
  TMpegFrameFormat freeFormat = MpegFrameFormat(1, 3, 128, 44100);
  // Without padding such a header has length 0 and is invalid by itself. Ten frames of 400 bytes
  // put the real run at 4000.
  freeFormat.bitrateIndex = 0;
  QByteArray mixed = MpegFrame(freeFormat, 400).repeated(10);
  mixed += MpegFrames(MpegFrameFormat(1, 3, 128, 44100), 5);
  EXPECT_EQ(ScanBuffer(mixed).info.FirstHeaderPosition, 4000);
}

TEST(MpegScan, ByteCountsIncludeAnId3v1TagAtTheEnd) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  QByteArray data = MpegFrames(frameFormat, 100) + QByteArray("TAG") + Zeros(125);
  const TScan s = ScanBuffer(data);
  ASSERT_EQ(s.result, rc::Success);
  // The tag's 128 bytes are counted as audio but are less than one frame: 41828 / 417 = 100.3,
  // still 100.
  EXPECT_EQ(s.info.FrameCount, quint32((100 * 417 + 128) / 417));
  EXPECT_EQ(s.info.FileSize, data.size());
}

// ---------------------------------------------------------------- read blocks

// A frame run placed so that its headers, its frames and its third sync land
// on every side of read-block edges: 512 and 64 KiB multiples, and the ends
// of the first three blocks of a scan over zeros from 0 (8, 40 and 168 KiB),
// where a candidate needs bytes of the next block. A file scan, which seeks
// and reads a real stream, agrees with the memory scan.
TEST(MpegScan, FramesAcrossReadBlockEdges) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const QByteArray run = MpegFrames(frameFormat, 4);
  const qint64 edges[] = {512, 1024, 4096, 8192, 20480, 40960, 65536, 86016, 131072, 172032};
  for (qint64 edge : edges) {
    // -834 puts the third sync on the edge, -417 the second header, and -418 splits the second
    // header after its first byte. -4 lets the first header end at the edge, -3 to -1 split it,
    // and 0 and 1 place it at or just behind the edge.
    for (qint64 delta : {-834, -417, -418, -100, -5, -4, -3, -2, -1, 0, 1}) {
      const qint64 at = edge + delta;
      // Happens only for 512 - 834.
      if (at < 0) continue;
      QByteArray data = Zeros(at) + run;
      const TScan b = ScanBuffer(data);
      ASSERT_EQ(b.result, rc::Success) << at;
      EXPECT_EQ(b.info.FirstHeaderPosition, at);
      EXPECT_EQ(b.info.FrameCount, 4u);
      const TScan f = ScanFile(data);
      EXPECT_EQ(f.result, rc::Success) << at;
      EXPECT_EQ(f.info.FirstHeaderPosition, at);
      // A near miss just before: a header whose successor is missing.
      QByteArray trap = Zeros(at) + MpegFrame(frameFormat) + Zeros(420) + run;
      // The lone frame's successor would stand at at + 417, where there are zeros, so the scan has
      // to go back to just behind the rejected header and reach the run 837 bytes on.
      EXPECT_EQ(ScanBuffer(trap).info.FirstHeaderPosition, at + 417 + 420) << at;
    }
  }
}

// A straightforward scan over the whole byte array, as the algorithm reads
// without blocks; the block scan must agree with it everywhere.
qint64 NaiveFirstPosition(const QByteArray& bytes) {
  const auto* d = reinterpret_cast<const quint8*>(bytes.constData());
  const qint64 n = bytes.size();
  for (qint64 p = 0; p + 3 < n; ++p) {
    // Decoding and info headers come from TMpegInfo itself, so a comparison with this function
    // tests the search and the block handling, not the helpers.
    const MpegFrameHeader h = TMpegInfo::DecodeFrameHeader(d, p);
    // Behind the frame at least four more bytes must exist, even for a VBRI frame that needs no
    // successor.
    if (!h.Valid || p + h.FrameLength + 3 >= n) continue;
    VbrInfo v = TMpegInfo::FindXingHeader(h, d + p, n - p);
    bool vbri = false;
    // VBRI is looked for only when there is no Xing header, and v then holds whichever was found.
    if (!v.Found) vbri = (v = TMpegInfo::FindVbriHeader(h, d + p, n - p)).Found;
    if (!vbri) {
      const MpegFrameHeader h2 = TMpegInfo::DecodeFrameHeader(d, p + h.FrameLength);
      if (!h2.Valid) continue;
      const qint64 q = p + h.FrameLength + h2.FrameLength;
      // The bounds test stands first so that d[q] and d[q + 1] are never read behind the end.
      if (q + 3 >= n || d[q] != 0xFF || d[q + 1] < 0xE0) continue;
    }
    if (v.Found) {
      const double avg = h.SampleRate / 1000.0 * double(n - p - h.FrameLength) /
                         (double(v.FrameCount) * TMpegInfo::FrameFactor(h.Version, h.Layer));
      // A frame count of 0 makes the division give infinity or NaN. The count is tested first, and
      // the negated comparison would also turn away a NaN.
      if (v.FrameCount == 0 || !(avg >= 1.0) || avg >= 65536.0) continue;
    } else if (h.Bitrate == 0) {
      // Reached by free-format headers without an info header. With one, the average takes the
      // place of the header's bitrate, so a bitrate of 0 does not matter there.
      continue;
    }
    return p;
  }
  return -1;
}

// The fixed seed makes a build repeat the same mixtures on each run, and the round number in the
// message tells which one failed.
TEST(MpegScan, AgreesWithAWholeBufferScanOnRandomMixtures) {
  std::mt19937 rng(12345);
  const TMpegFrameFormat frameFormats[] = {MpegFrameFormat(1, 3, 128, 44100), MpegFrameFormat(2, 3, 64, 22050, true),
                                  MpegFrameFormat(1, 1, 384, 48000), MpegFrameFormat(3, 2, 160, 8000, true, 3)};
  for (int round = 0; round < 60; ++round) {
    QByteArray data;
    const int pieces = 1 + int(rng() % 12);
    for (int i = 0; i < pieces; ++i) {
      switch (rng() % 5) {
        // Up to 69999 zeros push the next piece across the ends of the first read blocks.
        case 0: data += Zeros(rng() % 70000); break;
        case 1: {
          QByteArray junk(qsizetype(rng() % 3000), '\0');
          // At least a quarter of the junk is FF, so that false sync bytes turn up often.
          for (char& c : junk) c = char(rng() % 4 == 0 ? 0xFF : rng());
          data += junk;
          break;
        }
        // One or two frames cannot confirm themselves, so these are mostly near misses; the
        // default branch adds runs of 3 to 32 frames that can.
        case 2: data += MpegFrames(frameFormats[rng() % 4], 1 + int(rng() % 2)); break;
        // Both formats picked here are Layer 3. About a third of the info frames have a count of 0
        // and must be skipped.
        case 3: data += XingFrame(frameFormats[rng() % 2], rng() % 3 == 0 ? 0u : quint32(rng() % 5000)); break;
        default: data += MpegFrames(frameFormats[rng() % 4], 3 + int(rng() % 30)); break;
      }
    }
    const qint64 expected = NaiveFirstPosition(data);
    const TScan b = ScanBuffer(data);
    EXPECT_EQ(b.info.FirstHeaderPosition, expected) << "round " << round;
    // The result code and the position have to tell the same story: -1 goes with NoMpegFrame and
    // anything else with Success.
    EXPECT_EQ(b.result, expected < 0 ? rc::NoMpegFrame : rc::Success);
  }
}

TEST(MpegScan, FileAndMemoryGiveTheSameResults) {
  const auto frameFormat = MpegFrameFormat(2, 3, 64, 22050);
  QByteArray data = Zeros(70001) + XingFrame(frameFormat, 900) + MpegFrames(frameFormat, 1000) + QByteArray("TAG") + Zeros(125);
  const TScan a = ScanBuffer(data, 17);
  const TScan b = ScanFile(data, 17);
  EXPECT_EQ(a.result, b.result);
  EXPECT_EQ(a.info.FirstHeaderPosition, b.info.FirstHeaderPosition);
  EXPECT_EQ(a.info.Bitrate, b.info.Bitrate);
  EXPECT_EQ(a.info.Duration, b.info.Duration);
  EXPECT_EQ(a.info.FrameCount, b.info.FrameCount);
  EXPECT_EQ(a.info.FileSize, b.info.FileSize);
  // Two failed scans would agree as well; this shows that the Xing frame behind the 70001 zeros
  // was found and used.
  EXPECT_TRUE(a.info.VBR);
}

// A caller that knows the stream's size passes it and the stream is not
// asked; the scan ends there, as it ends at the stream's own size.
TEST(MpegScan, AKnownSizeStandsForTheStreamsOwn) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  QByteArray data = Zeros(1000) + MpegFrames(frameFormat, 10);
  QBuffer buffer(&data);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  const TScan asked = ScanBuffer(data);
  TMpegInfo known;
  ASSERT_EQ(known.LoadFromStream(buffer, data.size()), rc::Success);
  EXPECT_EQ(known.FileSize, asked.info.FileSize);
  EXPECT_EQ(known.FrameCount, asked.info.FrameCount);
  EXPECT_EQ(known.FirstHeaderPosition, 1000);
  TMpegInfo shorter;
  // The scan starts at the stream's position, which the scan before has moved.
  ASSERT_TRUE(buffer.seek(0));
  // With the size given as 1417, the only frame inside ends exactly at the limit and has no
  // successor, although the buffer holds nine more frames behind it.
  EXPECT_EQ(shorter.LoadFromStream(buffer, 1000 + 417), rc::NoMpegFrame);
  EXPECT_EQ(shorter.FileSize, 1000 + 417);
}

// ---------------------------------------------------------------- hostile input

// A stream that delivers fewer bytes than its size claims ends the scan: no
// frame is taken from bytes that were never read.
TEST(MpegScan, FailingReadsEndTheScan) {
  const auto frameFormat = MpegFrameFormat(1, 3, 128, 44100);
  const QByteArray data = Zeros(200000) + MpegFrames(frameFormat, 10);
  // The limits cut the data at the very start, inside the zeros, one byte before the run, and
  // behind its first frame, where a valid header was read but its successor was not.
  for (qint64 limit : {0LL, 1000LL, 65536LL, 199999LL, 200000LL + 417}) {
    test::TFaultDevice device(data);
    device.ReadByteLimit = limit;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    TMpegInfo info;
    EXPECT_EQ(info.LoadFromStream(device), rc::NoMpegFrame) << limit;
    EXPECT_EQ(info.FirstHeaderPosition, -1);
  }
}

// Ten megabytes of junk finish quickly (one pass; the benchmark measures it).
TEST(MpegScan, TenMegabytesOfJunk) {
  constexpr qsizetype kSize = 10 * 1024 * 1024;
  std::mt19937 rng(7);
  QByteArray random(kSize, '\0');
  for (char& c : random) c = char(rng());
  // FF FF FF FF has the forbidden bitrate index 15. The repeated FF FB 90 64 is a valid header at
  // every fourth byte, but 417 is not a multiple of 4, so the successor's place holds FB 90 64 FF
  // and no candidate is confirmed.
  const QByteArray cases[] = {Zeros(kSize), QByteArray(kSize, char(0xFF)),
                              QByteArray::fromHex("FFFB9064").repeated(kSize / 4), random};
  for (const QByteArray& data : cases) {
    const TScan s = ScanBuffer(data);
    EXPECT_EQ(s.info.FileSize, kSize);
    // Random bytes may happen to contain a confirmed frame. Then the position must match the plain
    // search.
    if (s.result == rc::Success) {
      EXPECT_EQ(s.info.FirstHeaderPosition, NaiveFirstPosition(data));
    } else {
      EXPECT_EQ(s.info.FirstHeaderPosition, -1);
    }
  }
  EXPECT_EQ(ScanBuffer(cases[0]).result, rc::NoMpegFrame);
  EXPECT_EQ(ScanBuffer(cases[1]).result, rc::NoMpegFrame);
  EXPECT_EQ(ScanBuffer(cases[2]).result, rc::NoMpegFrame);
}

}  // namespace
}  // namespace jz
