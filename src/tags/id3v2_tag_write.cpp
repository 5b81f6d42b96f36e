// Writing a tag back into its file.
//
// When the new tag fits into the space of the old one (with more than 30
// bytes to spare and the old tag ended with padding) the whole tag region,
// header, frames and padding, is written with one write at offset 0 and
// nothing behind it is touched. Otherwise the complete new file (tag, padding,
// the audio data and any ID3v1 tag) is written into a temporary file beside
// the original and renamed over it (TSafeFile), so that a failure or a crash
// leaves either the old or the new file, never a mix. A memory device is
// rewritten in memory.
//
// WriteToFile only writes over a tag that this object read cleanly from the
// same, unchanged file (code 14 otherwise), and never writes a size that its
// field cannot hold (code 15). A fresh object that is to give a file its first
// tag therefore reads the file first (ReadFromFile gives 9 and leaves the
// object ready). A successful WriteToFile counts as a clean read of what it
// wrote, so the object may write the same file again; after a failed one
// (other than 15, which touches nothing) it must read the file again.

#include "tags/id3v2_tag.h"

#include "base/error_report.h"
#include "base/safe_file.h"
#include "tags/cluster_size.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include <unistd.h>

namespace jz {
namespace {

constexpr qint64 kTagHeaderSize = 10;
constexpr qint64 kMaxSyncsafe = 0x0FFFFFFF;  // 28 bits: tag sizes, 2.4 frame sizes
constexpr qint64 kMax24Bit = 0xFFFFFF;       // 2.2 frame sizes
constexpr qint64 kMax32Bit = 0xFFFFFFFF;     // 2.3 frame sizes
constexpr qint64 kInPlaceSlack = 30;         // the old tag must be larger than the new one by more than this
constexpr qint64 kCopyChunk = 1 << 20;
constexpr qint64 kId3v1Size = 128;
constexpr qint64 kDefaultCluster = 2048;
constexpr qint64 kMaxCluster = qint64(1) << 30;

// A refusal or failure found while preparing the bytes.
struct TWriteFailure {
  TResultCode Code;
};

qint64 MaxFrameSize(quint8 version) {
  switch (version) {
    case 2:
      return kMax24Bit;
    case 3:
      return kMax32Bit;
    default:
      return kMaxSyncsafe;
  }
}

qint64 FrameHeaderSize(quint8 version) {
  return version == 2 ? 6 : 10;
}

// The bytes stored after the frame header when written without unsynchronisation.
qint64 PlainStoredSize(const TID3v2Frame& frame) {
  qint64 n = frame.Data.size();
  if (frame.Readable && frame.HasGroupID()) ++n;
  return n;
}

[[noreturn]] void RefuseFrameSize(const TID3v2Frame& frame, qint64 size) {
  ReportError(QStringLiteral("The frame %1 holds %2 bytes, more than the %3 bytes that the size field of a "
                             "version 2.%4 frame can hold. The tag was not written.")
                  .arg(QString::fromLatin1(frame.FrameID))
                  .arg(size)
                  .arg(MaxFrameSize(frame.Version()))
                  .arg(frame.Version()));
  throw TWriteFailure{rc::SizeOverflow};
}

[[noreturn]] void RefuseTagSize(qint64 size) {
  ReportError(QStringLiteral("The tag would be %1 bytes large, more than the %2 bytes that the size field of "
                             "an ID3v2 tag can hold. The tag was not written.")
                  .arg(size)
                  .arg(kMaxSyncsafe + kTagHeaderSize));
  throw TWriteFailure{rc::SizeOverflow};
}

void PutHeaderSize(QByteArray& tag, qint64 tagSize) {
  if (tagSize - kTagHeaderSize > kMaxSyncsafe) RefuseTagSize(tagSize);
  const auto size = IntToSyncsafe(static_cast<quint32>(tagSize - kTagHeaderSize));
  for (int i = 0; i < 4; ++i) tag[6 + i] = static_cast<char>(size[static_cast<size_t>(i)]);
}

// Flushes a file device to the disk; other devices have nothing to flush.
bool SyncDevice(QIODevice& stream) {
  auto* file = qobject_cast<QFileDevice*>(&stream);
  if (!file) return true;
  if (!file->flush()) return false;
  const int fd = file->handle();
  return fd < 0 || ::fsync(fd) == 0;
}

bool SamePath(const QString& a, const QString& b) {
  if (a == b) return true;
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Writes bytes at the device's position; false unless all of them went out.
bool WriteAll(QIODevice& stream, QByteArrayView bytes) {
  return stream.write(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

qint32 TID3v2Tag::ClusterPadding(const QString& fileName, bool useClusterSize, qint64 totalSize) {
  qint64 cluster = kDefaultCluster;
  if (useClusterSize) {
    const qint64 size = ClusterSize(fileName);
    if (size > 0 && size <= kMaxCluster) cluster = size;
  }
  const qint64 total = totalSize < 0 ? 0 : totalSize;
  // At least one byte and at most a whole cluster.
  return static_cast<qint32>(cluster - total % cluster);
}

TResultCode TID3v2Tag::WriteToStream(QIODevice& stream) {
  try {
    if (!stream.isOpen() || !stream.isWritable() || !stream.isReadable()) return rc::CannotOpenForWrite;
    if (stream.isSequential()) {
      ReportError(QStringLiteral("A tag can only be written to a device that can seek."));
      return rc::OtherError;
    }
    if (Frames.empty()) SetTitle(QStringLiteral(" "));

    // Refuse sizes that their fields cannot hold before anything is rendered.
    const qint64 headerSize = FrameHeaderSize(Version);
    qint64 plainFrames = 0;
    for (const auto& frame : Frames) {
      const qint64 stored = PlainStoredSize(*frame);
      if (stored > MaxFrameSize(frame->Version())) RefuseFrameSize(*frame, stored);
      plainFrames += headerSize + stored;
    }
    // Unsynchronisation only adds bytes, so a tag too large already is refused here.
    if (plainFrames > kMaxSyncsafe) RefuseTagSize(plainFrames + kTagHeaderSize);

    QByteArray tag;
    tag.reserve(static_cast<qsizetype>(kTagHeaderSize + plainFrames));
    tag.append("ID3", 3);
    tag.append(static_cast<char>(Version));
    tag.append(static_cast<char>(Revision));
    tag.append(static_cast<char>(Unsynchronised ? 0x80 : 0x00));
    tag.append(4, '\0');
    if (Unsynchronised && (Version == 2 || Version == 3)) {
      QByteArray frames;
      frames.reserve(static_cast<qsizetype>(plainFrames));
      for (const auto& frame : Frames) frames += frame->Render();
      tag += Unsynchronise(frames);
    } else if (Unsynchronised && Version == 4) {
      for (const auto& frame : Frames) {
        const QByteArray rendered = frame->RenderUnsynchronised();
        const qint64 stored = rendered.size() - headerSize;
        if (stored > kMaxSyncsafe) RefuseFrameSize(*frame, stored);
        tag += rendered;
      }
    } else {
      for (const auto& frame : Frames) tag += frame->Render();
    }
    if (tag.size() - kTagHeaderSize > kMaxSyncsafe) RefuseTagSize(tag.size());

    // The size of the tag now in the stream; what lies behind it is kept.
    const qint64 streamSize = stream.size();
    qint64 oldSize = 0;
    {
      TID3v2Tag old;
      const TResultCode header = old.ReadHeader(stream);
      if (old.Exists) {
        oldSize = std::clamp<qint64>(old.TagSize, 0, streamSize);
      } else if (header == rc::ReadError && streamSize >= kTagHeaderSize) {
        // The header is there but could not be read: taking the file for one
        // without a tag would put the new tag in front of the old one.
        return rc::AudioCopyShort;
      }
    }

    const qint64 written = tag.size();
    const bool inPlace = UsePadding && oldSize > written + kInPlaceSlack;
    WrittenSize = static_cast<qint32>(written);

    if (inPlace) {
      PutHeaderSize(tag, oldSize);
      Padding = static_cast<qint32>(oldSize - written);
      TagSize = static_cast<qint32>(oldSize);
      tag.append(static_cast<qsizetype>(Padding), '\0');
      // One write of the whole tag region; the bytes behind it stay untouched.
      if (!stream.seek(0) || !WriteAll(stream, tag) || !SyncDevice(stream)) return rc::WriteError;
      return rc::Success;
    }

    const qint64 rest = streamSize - oldSize;
    qint64 allowance = 0;
    if (streamSize >= kId3v1Size) {
      // The bytes are there: a failed read is a read error, not "no ID3v1 tag".
      if (!stream.seek(streamSize - kId3v1Size)) return rc::AudioCopyShort;
      const QByteArray marker = stream.read(3);
      if (marker.size() != 3) return rc::AudioCopyShort;
      allowance = marker == "TAG" ? 0 : kId3v1Size;
    }
    const qint64 padding = UsePadding ? ClusterPadding(FileName, UseClusterSize, written + rest + allowance) : 0;
    PutHeaderSize(tag, written + padding);
    Padding = static_cast<qint32>(padding);
    TagSize = static_cast<qint32>(written + padding);
    tag.append(static_cast<qsizetype>(padding), '\0');

    auto* file = qobject_cast<QFileDevice*>(&stream);
    if (file && !file->fileName().isEmpty()) {
      // The complete new file beside the original, renamed over it at the end.
      TSafeFile target(file->fileName());
      if (!target.Open()) return rc::TempFileNotCreated;
      if (!target.Write(tag)) return rc::WriteError;
      if (!file->seek(oldSize)) return rc::AudioCopyShort;
      QByteArray chunk;
      for (qint64 left = rest; left > 0;) {
        chunk = file->read(qMin(left, kCopyChunk));
        if (chunk.isEmpty()) return rc::AudioCopyShort;
        if (!target.Write(chunk)) return rc::WriteError;
        left -= chunk.size();
      }
      if (!target.Commit()) {
        switch (target.FailedStage()) {
          case TSafeFile::TStage::Rename:
            return rc::CannotOpen;
          case TSafeFile::TStage::SyncFolder:
            // The rename is the commit point: the file is the complete new
            // one, and a crash before the folder reaches the disk could at
            // worst bring back the complete old one.
            return rc::Success;
          default:
            return rc::WriteError;
        }
      }
      return rc::Success;
    }

    // A memory device (or a file without a name): rewritten in place in memory.
    QByteArray audio;
    if (rest > 0) {
      if (!stream.seek(oldSize)) return rc::AudioCopyShort;
      audio = stream.read(rest);
      if (audio.size() != rest) return rc::AudioCopyShort;
    }
    if (!stream.seek(0) || !WriteAll(stream, tag) || !WriteAll(stream, audio)) return rc::WriteError;
    TruncateAtPosition(stream);
    if (!SyncDevice(stream)) return rc::WriteError;
    return rc::Success;
  } catch (const TWriteFailure& failure) {
    return failure.Code;
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
    return rc::OtherError;
  } catch (...) {
    ReportError(QStringLiteral("Unknown error while writing the tag."));
    return rc::OtherError;
  }
}

TResultCode TID3v2Tag::WriteToFile(const QString& fileName) {
  if (!QFileInfo::exists(fileName)) return rc::FileNotFound;
  FileName = fileName;

  // Only a tag read cleanly from this very file, unchanged since, is written
  // back: anything else would drop or zero frames that were never read.
  const auto readCleanly = [&](qint64 size, const QDateTime& modified) {
    return LastRead.FromFile && SamePath(LastRead.Path, fileName) &&
           (LastRead.Result == rc::Success || LastRead.Result == rc::NoTag ||
            LastRead.Result == rc::UnsupportedVersion) &&
           !LastRead.EndBeyondStream && !LastRead.PaddingNotZero && LastRead.FileSize == size &&
           LastRead.Modified == modified;
  };
  {
    const QFileInfo info(fileName);
    if (!readCleanly(info.size(), info.lastModified())) return rc::NotReadCleanly;
  }

  // ExistingOnly: a file that vanished meanwhile is not created anew.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
    return QFileInfo::exists(fileName) ? rc::CannotOpenForWrite : rc::FileNotFound;
  }
  // Checked again on the open file: it may have been replaced since.
  if (!readCleanly(file.size(), file.fileTime(QFileDevice::FileModificationTime))) return rc::NotReadCleanly;

  const TResultCode result = WriteToStream(file);
  file.close();
  if (result == rc::Success) {
    // The file now holds exactly this tag: a further write needs no new read.
    const QFileInfo info(fileName);
    LastRead.Result = rc::Success;
    LastRead.FileSize = info.size();
    LastRead.Modified = info.lastModified();
    LastRead.EndBeyondStream = false;
    LastRead.PaddingNotZero = false;
  } else if (result != rc::SizeOverflow) {
    // The file may differ from what was read: read it again before writing.
    LastRead.FromFile = false;
  }
  return result;
}

}  // namespace jz
