#pragma once

// Builds MPEG audio frame streams in memory for tests.
//
//   auto frameFormat = jz::test::MpegFrameFormat(1, 3, 128, 44100);    // MPEG-1 Layer 3, 128 kbit/s
//   QByteArray audio = jz::test::MpegFrames(frameFormat, 20);   // 20 frames of 417 bytes
//   QByteArray vbr = jz::test::XingFrame(frameFormat, 10000) + audio;
//
// Frame bodies are zero bytes. Frame lengths follow the standard formulas
// (Layer 1: 4 * (12000 * kbps / Hz + pad); Layer 2 and MPEG-1 Layer 3:
// 144000 * kbps / Hz + pad; MPEG-2/2.5 Layer 3: 72000 * kbps / Hz + pad).

#include <QByteArray>

#include <array>
#include <optional>

namespace jz::test {

// The fields of one frame header. version: 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
// (0 writes the reserved version bits 01). layer: 1, 2, 3 (0 writes the
// reserved layer bits 00). bitrateIndex 0 is free format, 15 is invalid;
// sampleRateIndex 3 is reserved. channelMode: 0 stereo, 1 joint stereo,
// 2 dual channel, 3 mono. crc: the protection bit is 0 (a CRC follows).
struct TMpegFrameFormat {
  int version = 1;
  int layer = 3;
  int bitrateIndex = 9;     // 128 kbit/s in MPEG-1 Layer 3
  int sampleRateIndex = 0;  // 44100 Hz in MPEG-1
  bool padding = false;
  bool crc = false;
  int channelMode = 1;
  int modeExtension = 0;
  bool copyright = false;
  bool original = false;
  int emphasis = 0;
};

// A frame format from a bitrate in kbit/s and a sample rate in Hz; fails the test
// (ADD_FAILURE) and gives the default format when either is not in the tables.
TMpegFrameFormat MpegFrameFormat(int version, int layer, int kbps, int sampleRate, bool padding = false, int channelMode = 1);

// Bitrate (kbit/s) and sample rate (Hz) that a frame format stands for; 0 when invalid/free.
int MpegBitrate(const TMpegFrameFormat& frameFormat);
int MpegSampleRate(const TMpegFrameFormat& frameFormat);

// The four header bytes.
std::array<quint8, 4> MpegHeader(const TMpegFrameFormat& frameFormat);

// The frame length by the formulas above; for free format the padding alone
// (4 * padding in Layer 1); 0 when no length can be computed.
int MpegFrameLength(const TMpegFrameFormat& frameFormat);

// One frame: the header followed by zero bytes up to length (default: the
// format's frame length, at least 4 bytes).
QByteArray MpegFrame(const TMpegFrameFormat& frameFormat, int length = -1);

// count frames of the format back to back.
QByteArray MpegFrames(const TMpegFrameFormat& frameFormat, int count);

// A frame of the format carrying a Xing header at the offset the version and
// channel mode give (MPEG-1: 36, mono 21; MPEG-2/2.5: 21, mono 13). With
// frameCount the flags have bit 0 set and the count follows; with byteCount
// bit 1 and the count follow. tag replaces "Xing" (e.g. "Info").
QByteArray XingFrame(const TMpegFrameFormat& frameFormat, std::optional<quint32> frameCount,
                     std::optional<quint32> byteCount = std::nullopt, const char* tag = "Xing");

// A frame of the format carrying a VBRI header at offset 36: version 1,
// delay 0, quality 75, byteCount at 46 and frameCount at 50 (big-endian).
// The frame must be at least 54 bytes long (ADD_FAILURE otherwise).
QByteArray VbriFrame(const TMpegFrameFormat& frameFormat, quint32 frameCount, quint32 byteCount = 0);

// Appends n big-endian bytes of value.
void AppendBigEndian(QByteArray& out, quint32 value, int n = 4);

}  // namespace jz::test
