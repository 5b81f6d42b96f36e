#pragma once

#include "tags/result_codes.h"

#include <QtGlobal>

class QIODevice;

namespace jz {

// The decoded four header bytes of one MPEG audio frame.
struct MpegFrameHeader {
  qint32 Version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5; 0 reserved
  qint32 Layer = 0;    // 1, 2 or 3; 4 reserved
  bool Protection = false;
  qint32 Bitrate = 0;  // kbit/s; 0 free format
  qint32 SampleRate = 0;
  quint8 ChannelMode = 0;
  quint8 ModeExtension = 0;
  bool Copyright = false;
  bool Original = false;
  quint8 Emphasis = 0;
  bool Padding = false;
  quint16 FrameLength = 0;
  bool Valid = false;
};

// What an info header (Xing or VBRI) in a frame says.
struct VbrInfo {
  quint32 FrameCount = 0;
  quint32 InfoFrameLength = 0;  // length of the frame that carries the header
  bool Found = false;
};

// Stream properties derived from the first MPEG audio frame of a stream.
class TMpegInfo {
 public:
  TMpegInfo() = default;

  // Scans from the stream's current position for the first frame confirmed
  // by the frames behind it: rc::Success when one was accepted,
  // rc::NoMpegFrame when none was. streamSize is the stream's size where the
  // caller knows it already (a file's size costs a system call); -1 asks
  // the stream.
  TResultCode LoadFromStream(QIODevice& stream, qint64 streamSize = -1);

  // Decodes the four bytes at bytes[offset..offset+3].
  static MpegFrameHeader DecodeFrameHeader(const quint8* bytes, qsizetype offset);
  // Frame length in bytes, 0 meaning invalid.
  static quint16 FrameLength(qint32 version, qint32 layer, qint32 bitrate, qint32 sampleRate, bool padding);
  // Bytes per kbit/s per kHz of a frame: 48, 144 or 72 (0 for bad input).
  static qint32 FrameFactor(qint32 version, qint32 layer);
  // frame points at the frame start; size is how many of its bytes are at hand.
  static VbrInfo FindXingHeader(const MpegFrameHeader& header, const quint8* frame, qsizetype size);
  static VbrInfo FindVbriHeader(const MpegFrameHeader& header, const quint8* frame, qsizetype size);

  qint64 FileSize = 0;
  // The first accepted frame's header as decoded; its Bitrate is that
  // frame's own, which for a VBR stream is not the stream's.
  MpegFrameHeader Header;
  // The stream's bitrate in kbit/s: the header's for CBR, for VBR the
  // average from the Xing or VBRI frame count.
  quint16 Bitrate = 0;
  // A Xing or VBRI frame count is unsigned 32-bit.
  quint32 FrameCount = 0;
  qint32 Duration = 0;
  bool VBR = false;
  bool Valid = false;
  qint64 FirstHeaderPosition = 0;
};

}  // namespace jz
