#include "tags/id3v2_tag.h"

#include "base/error_report.h"
#include "base/io_util.h"
#include "base/regular_file.h"
#include "base/write_journal.h"
#include "tags/frame_ids.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <new>

namespace jz {

// The bytes of a frame area held in memory, with where they sit in the stream.
struct TID3v2Tag::TFrameArea {
  const QByteArray* Bytes = nullptr;  // stream bytes from offset Base on
  qint64 Base = 0;
  qint64 Start = 0;         // first frame (stream offset)
  qint64 RealEnd = 0;       // end of the bytes that exist
  qint64 TagEnd = 0;        // declared end of the tag; bytes from RealEnd up to it count as zeros
  qint64 FrameAreaEnd = 0;  // tag end less a footer
};

namespace {

bool AllZero(const QByteArray& bytes, qint64 from, qint64 to) {
  from = std::max<qint64>(from, 0);
  to = std::min<qint64>(to, bytes.size());
  for (qint64 i = from; i < to; ++i) {
    if (bytes[qsizetype(i)] != '\0') return false;
  }
  return true;
}

}  // namespace

TID3v2Tag::TID3v2Tag() : CodePage(DefaultCodePage()) {}

TID3v2Tag::~TID3v2Tag() = default;

QString TID3v2Tag::CleanReadProblem() const {
  return QString();
}

void TID3v2Tag::Clear() {
  Version = 3;
  Revision = 0;
  TagSize = 0;
  WrittenSize = 0;
  Padding = 0;
  Exists = false;
  UsePadding = true;
  Unsynchronised = false;
  Compressed = false;
  ExtendedHeader = false;
  Experimental = false;
  Footer = false;
  UnknownFlags = false;
  UseClusterSize = true;
  Frames.clear();
}

QByteArray TID3v2Tag::FrameIDFor(int row) const {
  if (row < 0 || row >= kFrameDescriptionCount || Version < 2 || Version > 4) return QByteArray();
  return QByteArray(FrameDescriptions[size_t(row)].IDs[size_t(Version - 2)]);
}

void TID3v2Tag::SetUseCodePage(bool on) {
  UseCodePage_ = on;
  for (auto& frame : Frames) frame->UseCodePage = on;
}

TResultCode TID3v2Tag::ReadFromFile(const QString& fileName) {
  try {
    QFile file;
    TOpenOutcome opened = OpenRegularFile(file, fileName, QIODevice::ReadOnly);
    if (opened.Failure == TOpenFailure::NotFound) return rc::FileNotFound;
    FileName = fileName;
    if (opened.Failure == TOpenFailure::NotRegular) return rc::NotRegularFile;
    if (!opened.Ok()) return rc::CannotOpen;
    TFileIdentity identity = TFileIdentity::OfDescriptor(file.handle());
    if (TWriteBatch* batch = TWriteBatch::Current(); batch && batch->HasQueuedFile(identity)) {
      // This job has an overwrite of this very file pending: commit it, so
      // that the read sees what the file will hold.
      batch->Flush();
      identity = TFileIdentity::OfDescriptor(file.handle());
    }
    const TResultCode result = ReadFromStream(file);
    LastRead.FromFile = true;
    LastRead.Path = fileName;
    LastRead.FileSize = identity.Size;
    LastRead.Modified = identity.Valid ? QDateTime::fromMSecsSinceEpoch(identity.MTimeSec * 1000 +
                                                                        identity.MTimeNsec / 1000000)
                                       : QDateTime();
    LastRead.Identity = identity;
    return result;
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error while reading the ID3v2 tag"));
  }
  LastRead.Result = rc::OtherError;
  return rc::OtherError;
}

TResultCode TID3v2Tag::ReadFromStream(QIODevice& stream) {
  LastRead = TReadState{};
  TResultCode result = rc::OtherError;
  try {
    Clear();
    result = ReadHeader(stream);
    const qint64 streamSize = stream.size();
    if (Exists) LastRead.EndBeyondStream = TagSize > streamSize;
    if (result == rc::Success && Exists) {
      const qint64 bodyStart = stream.pos();
      if (Unsynchronised && Version <= 3) {
        // The whole body is unsynchronised: undo it in memory. Bytes missing
        // at the end count as zeros without being materialised.
        const qint64 available = std::max<qint64>(0, std::min<qint64>(TagSize, streamSize) - bodyStart);
        QByteArray raw;
        if (available > 0) raw = ReadFully(stream, available);
        if (raw.size() != available) {
          // The device delivered less than its size promised: a failed read, not the end.
          LastRead.Result = rc::ReadError;
          return rc::ReadError;
        }
        qint64 missing = std::max<qint64>(0, TagSize - bodyStart - raw.size());
        if (missing > 0 && !raw.isEmpty() && quint8(raw.back()) == 0xFF) --missing;  // FF 00 drops that zero
        const QByteArray body = RemoveUnsynchronisation(raw);
        raw.clear();
        TFrameArea area;
        area.Bytes = &body;
        area.Base = 0;
        area.Start = 0;
        area.RealEnd = body.size();
        area.TagEnd = body.size() + missing;
        area.FrameAreaEnd = area.TagEnd;
        result = ParseFrames(area);
      } else {
        result = ReadFrames(bodyStart, stream);
      }
    }
  } catch (const std::bad_alloc&) {
    ReportError(QStringLiteral("Out of memory while reading the ID3v2 tag"));
    result = rc::OtherError;
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
    result = rc::OtherError;
  } catch (...) {
    ReportError(QStringLiteral("Unknown error while reading the ID3v2 tag"));
    result = rc::OtherError;
  }
  LastRead.Result = result;
  return result;
}

TResultCode TID3v2Tag::ReadHeader(QIODevice& stream) {
  try {
    if (!stream.seek(0)) return rc::ReadError;
    const QByteArray h = ReadFully(stream, 10);
    if (h.size() < 10) return rc::ReadError;
    if (!h.startsWith("ID3")) return rc::NoTag;
    const auto version = quint8(h[3]);
    if (version < 2 || version > 4) return rc::UnsupportedVersion;
    const auto* sizeBytes = reinterpret_cast<const quint8*>(h.constData()) + 6;
    TagSize = qint32(SyncsafeToInt(sizeBytes) + 10);
    Exists = true;

    const auto flags = quint8(h[5]);
    Unsynchronised = (flags & 0x80) != 0;
    Compressed = version == 2 && (flags & 0x40) != 0;
    ExtendedHeader = version >= 3 && (flags & 0x40) != 0;
    Experimental = version >= 3 && (flags & 0x20) != 0;
    Footer = version == 4 && (flags & 0x10) != 0;
    const quint8 unknownMask = version == 2 ? 0x3F : (version == 3 ? 0x1F : 0x0F);
    UnknownFlags = (flags & unknownMask) != 0;
    if (Footer) TagSize += 10;
    Version = version;
    Revision = quint8(h[4]);

    if (ExtendedHeader) {
      const QByteArray ext = ReadFully(stream, 6);
      if (ext.size() < 6) return rc::ReadError;
      const auto* e = reinterpret_cast<const quint8*>(ext.constData());
      qint64 end = 0;
      if (Version == 4) {
        end = 10 + ((qint64(e[0]) << 21) + (qint64(e[1]) << 14) + (qint64(e[2]) << 7) + qint64(e[3]));
      } else {
        end = 14 + ((qint64(e[0]) << 24) | (qint64(e[1]) << 16) | (qint64(e[2]) << 8) | qint64(e[3]));
      }
      // An extended header must neither move the position back nor run past the frame area.
      const qint64 areaEnd = TagSize - (Footer ? 10 : 0);
      if (end < 16 || end > areaEnd || end > stream.size()) return rc::ReadError;
      if (!stream.seek(end)) return rc::ReadError;
    }
    return Compressed ? rc::CompressedTag : rc::Success;
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error while reading the ID3v2 tag header"));
  }
  return rc::OtherError;
}

TResultCode TID3v2Tag::ReadFrames(qint64 start, QIODevice& stream) {
  try {
    UsePadding = false;
    Frames.clear();
    const qint64 streamSize = stream.size();
    const qint64 realEnd = std::min<qint64>(TagSize, streamSize);
    QByteArray bytes;
    if (start < realEnd) {
      if (stream.pos() != start && !stream.seek(start)) return rc::ReadError;
      bytes = ReadFully(stream, realEnd - start);  // one read of the whole frame area
      // Less than the device's size promised is a failed read, not the end of the frames.
      if (bytes.size() != realEnd - start) return rc::ReadError;
    }
    TFrameArea area;
    area.Bytes = &bytes;
    area.Base = start;
    area.Start = start;
    area.RealEnd = start + bytes.size();
    area.TagEnd = std::max<qint64>(TagSize, start);
    area.FrameAreaEnd = std::max<qint64>(TagSize - (Footer ? 10 : 0), start);
    // Bytes beyond the stream's end do not count as zeros here: the frames end
    // with the stream.
    const qint64 tagEnd = area.TagEnd;
    area.TagEnd = std::min(area.TagEnd, area.RealEnd);
    return ParseFrames(area, tagEnd);
  } catch (const std::bad_alloc&) {
    ReportError(QStringLiteral("Out of memory while reading the ID3v2 frames"));
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error while reading the ID3v2 frames"));
  }
  return rc::OtherError;
}

// Reads frames from the area until a non-frame or the end. The loop stops at
// area.TagEnd; a non-frame found before that makes the padding reach up to
// paddingEnd (the declared tag end; -1: the same as TagEnd).
TResultCode TID3v2Tag::ParseFrames(const TFrameArea& area, qint64 paddingEnd) {
  if (paddingEnd < 0) paddingEnd = area.TagEnd;
  UsePadding = false;
  Frames.clear();
  const int idLength = Version == 2 ? 3 : 4;
  const QByteArray& bytes = *area.Bytes;
  QByteArray view = QByteArray::fromRawData(bytes.constData(), bytes.size());
  QBuffer buffer(&view);
  buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

  qint64 pos = area.Start;
  while (pos < area.TagEnd) {
    const qint64 at = pos - area.Base;
    const bool whole = pos + idLength <= area.RealEnd;
    const QByteArrayView id = whole ? QByteArrayView(bytes.constData() + at, idLength) : QByteArrayView();
    if (!whole || !IsValidFrameID(id)) {
      Padding = qint32(std::max<qint64>(0, paddingEnd - pos));
      UsePadding = true;
      if (!AllZero(bytes, at, area.FrameAreaEnd - area.Base)) LastRead.PaddingNotZero = true;
      return rc::Success;
    }
    if (Frames.size() >= size_t(kMaxFrameCount)) {
      ReportError(QStringLiteral("The ID3v2 tag holds more than %1 frames; the rest is not read").arg(kMaxFrameCount));
      return rc::OtherError;
    }
    auto frame = std::make_unique<TID3v2Frame>(id, Version);
    buffer.seek(at + idLength);
    QString message;
    const TFrameReadStatus status = frame->ReadFromStream(buffer, area.FrameAreaEnd - area.Base, &message);
    if (status == TFrameReadStatus::ShortContent) return rc::ReadError;
    if (status == TFrameReadStatus::Malformed) {
      ReportError(message);
      return rc::OtherError;
    }
    frame->AlwaysWriteUnicode = AlwaysWriteUnicode;
    frame->CodePage = CodePage;
    frame->UseCodePage = UseCodePage_;
    Frames.push_back(std::move(frame));
    pos = area.Base + buffer.pos();
  }
  return rc::Success;
}

}  // namespace jz
