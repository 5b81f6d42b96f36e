// Writing a tag back into its file.
//
// When the new tag fits into the space of the old one (with more than 30
// bytes to spare and the old tag ended with padding) the new tag region,
// header, frames and padding, goes over the old one: the span of it that
// differs is written with one write and nothing behind it is touched; the old
// bytes of that span go into the write-ahead journal first (TWriteBatch), so
// a crash leaves the old or the new region once recovery has run. Otherwise the complete new file (tag, padding, the
// audio data and any ID3v1 tag) is written into a temporary file beside the
// original, given the original's owner, group, attributes and mode, and
// renamed over it (TSafeFile). Where that identity cannot be kept (hard
// links, an owner that may not be set, a folder that cannot be written) the
// file is rewritten in place instead, its complete new content in the
// journal. A memory device is rewritten in memory. Tags are always written
// without unsynchronisation, which every reader reads.
//
// WriteToFile only writes over a tag that this object read cleanly from the
// same, unchanged file (code 14 otherwise), and never writes a size that its
// field cannot hold (code 15). A fresh object that is to give a file its first
// tag therefore reads the file first (ReadFromFile gives 9 and leaves the
// object ready). A successful WriteToFile counts as a clean read of what it
// wrote, so the object may write the same file again; after a failed one
// (other than 15, which touches nothing) it must read the file again.

#include "tags/id3v2_tag.h"

#include "base/byte_io.h"
#include "base/error_report.h"
#include "base/file_names.h"
#include "base/regular_file.h"
#include "base/safe_file.h"
#include "base/write_journal.h"
#include "tags/cluster_size.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

constexpr qint64 kTagHeaderSize = 10;
constexpr qint64 kMaxSyncsafe = 0x0FFFFFFF;  // 28 bits: tag sizes, 2.4 frame sizes
constexpr qint64 kMax24Bit = 0xFFFFFF;       // 2.2 frame sizes
constexpr qint64 kMax32Bit = 0xFFFFFFFF;     // 2.3 frame sizes
constexpr qint64 kInPlaceSlack = 30;         // the old tag must be larger than the new one by more than this
// The most padding an in-place write leaves: 64 KiB plus 1% of the bytes
// behind the tag. More than that (a large picture removed or replaced by a
// small one) is given back by a rewrite, as mutagen and kid3 do.
constexpr qint64 kMaxKeptPadding = 64 * 1024;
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
  qint64 n = frame.Data().size();
  if (frame.Readable() && frame.HasGroupID()) ++n;
  return n;
}

[[noreturn]] void RefuseFrameSize(const TID3v2Frame& frame, qint64 size) {
  ReportError(TCoreError(TErrorKind::FrameTooLarge)
                  .WithSystem(QString::fromLatin1(frame.FrameID()))
                  .WithNumber(size, MaxFrameSize(frame.Version()), frame.Version()));
  throw TWriteFailure{rc::SizeOverflow};
}

[[noreturn]] void RefuseTagSize(qint64 size) {
  ReportError(TCoreError(TErrorKind::TagTooLarge).WithNumber(size, kMaxSyncsafe + kTagHeaderSize));
  throw TWriteFailure{rc::SizeOverflow};
}

void PutHeaderSize(QByteArray& tag, qint64 tagSize) {
  if (tagSize - kTagHeaderSize > kMaxSyncsafe) RefuseTagSize(tagSize);
  const auto size = SyncsafeBytes(static_cast<quint32>(tagSize - kTagHeaderSize));
  std::copy(size.begin(), size.end(), tag.begin() + 6);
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
  return a == b || TFileIdentity::OfPath(a).SameFile(TFileIdentity::OfPath(b));
}

QString AbsolutePath(const QString& path) {
  if (path.startsWith(u'/')) return path;
  return QDir::currentPath() + u'/' + path;
}

// A failure the system named, on the file being written.
TCoreError SystemProblem(TErrorKind kind, const QString& fileName, int error) {
  return TCoreError(kind, fileName).WithErrno(error);
}

// Reads exactly size bytes at offset; false on a short or failed read.
bool ReadRange(QIODevice& stream, qint64 offset, qint64 size, QByteArray& out) {
  out.clear();
  if (size == 0) return true;
  if (!stream.seek(offset)) return false;
  out = stream.read(size);
  return out.size() == size;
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

bool TID3v2Tag::FitsInPlace(bool usePadding, qint64 oldSize, qint64 newSize, qint64 restSize) {
  if (!usePadding || oldSize <= newSize + kInPlaceSlack) return false;
  return oldSize - newSize <= kMaxKeptPadding + std::max<qint64>(restSize, 0) / 100;
}

namespace {

// The size of the tag region now in the stream (0 without a tag); what lies
// behind it is kept. A header that is there but cannot be read is a failure:
// taking the file for one without a tag would put the new tag in front of
// the old one.
TResultCode OldTagSize(QIODevice& stream, qint64 streamSize, qint64& oldSize) {
  oldSize = 0;
  TID3v2Tag old;
  const TResultCode header = old.ReadHeader(stream);
  if (old.Exists()) {
    oldSize = std::clamp<qint64>(old.TagSize(), 0, streamSize);
  } else if (header == rc::ReadError && streamSize >= kTagHeaderSize) {
    return rc::AudioCopyShort;
  }
  return rc::Success;
}

// The room a rewrite's padding leaves for an ID3v1 tag that the file lacks:
// 128 bytes, or 0 when the file ends with one.
TResultCode Id3v1Allowance(QIODevice& stream, qint64 streamSize, qint64& allowance) {
  allowance = 0;
  if (streamSize < kId3v1Size) return rc::Success;
  // The bytes are there: a failed read is a read error, not "no ID3v1 tag".
  if (!stream.seek(streamSize - kId3v1Size)) return rc::AudioCopyShort;
  const QByteArray marker = stream.read(3);
  if (marker.size() != 3) return rc::AudioCopyShort;
  allowance = marker == "TAG" ? 0 : kId3v1Size;
  return rc::Success;
}

}  // namespace

// What PrepareWrite decided.
struct TID3v2Tag::TPreparedWrite {
  QByteArray Tag;       // header, frames and padding as they go to the file
  qint64 OldSize = 0;   // the tag region now in the stream
  qint64 Rest = 0;      // the bytes behind it
  bool InPlace = false;
};

QByteArray TID3v2Tag::RenderTag() {
  if (frames_.empty()) SetTitle(QStringLiteral(" "));

  // Refuse sizes that their fields cannot hold before anything is rendered.
  const qint64 headerSize = FrameHeaderSize(version_);
  qint64 plainFrames = 0;
  for (const auto& frame : frames_) {
    const qint64 stored = PlainStoredSize(*frame);
    if (stored > MaxFrameSize(frame->Version())) RefuseFrameSize(*frame, stored);
    plainFrames += headerSize + stored;
  }
  if (plainFrames > kMaxSyncsafe) RefuseTagSize(plainFrames + kTagHeaderSize);

  // Never unsynchronised: flags byte 0, every frame written plain. The size
  // field follows once the padding is known.
  QByteArray tag;
  tag.reserve(static_cast<qsizetype>(kTagHeaderSize + plainFrames));
  tag.append("ID3", 3);
  tag.append(static_cast<char>(version_));
  tag.append(static_cast<char>(revision_));
  tag.append('\0');
  tag.append(4, '\0');
  for (const auto& frame : frames_) frame->RenderTo(tag);
  if (tag.size() - kTagHeaderSize > kMaxSyncsafe) RefuseTagSize(tag.size());
  return tag;
}

TResultCode TID3v2Tag::PrepareWrite(QIODevice& stream, TPreparedWrite& out) {
  out.Tag = RenderTag();
  const qint64 streamSize = stream.size();
  if (const TResultCode code = OldTagSize(stream, streamSize, out.OldSize); code != rc::Success) return code;
  const qint64 written = out.Tag.size();
  out.Rest = streamSize - out.OldSize;
  out.InPlace = FitsInPlace(usePadding_, out.OldSize, written, out.Rest);
  writtenSize_ = static_cast<qint32>(written);

  qint64 padding = 0;
  if (out.InPlace) {
    padding = out.OldSize - written;
  } else {
    qint64 allowance = 0;
    if (const TResultCode code = Id3v1Allowance(stream, streamSize, allowance); code != rc::Success) return code;
    padding = usePadding_ ? ClusterPadding(fileName_, useClusterSize_, written + out.Rest + allowance) : 0;
  }
  PutHeaderSize(out.Tag, written + padding);
  padding_ = static_cast<qint32>(padding);
  tagSize_ = static_cast<qint32>(written + padding);
  out.Tag.append(static_cast<qsizetype>(padding), '\0');
  return rc::Success;
}

// ---- writing into an open device ----

TResultCode TID3v2Tag::OverwriteDevice(QIODevice& stream, const TPreparedWrite& prepared) {
  // One write of the whole tag region; the bytes behind it stay untouched.
  if (!stream.seek(0) || !WriteAll(stream, prepared.Tag) || !SyncDevice(stream)) return rc::WriteError;
  return rc::Success;
}

TResultCode TID3v2Tag::RewriteDevice(QIODevice& stream, const TPreparedWrite& prepared) {
  QByteArray audio;
  if (!ReadRange(stream, prepared.OldSize, prepared.Rest, audio)) return rc::AudioCopyShort;
  if (!stream.seek(0) || !WriteAll(stream, prepared.Tag) || !WriteAll(stream, audio)) return rc::WriteError;
  TruncateAtPosition(stream);
  if (!SyncDevice(stream)) return rc::WriteError;
  return rc::Success;
}

TResultCode TID3v2Tag::WriteToStream(QIODevice& stream) {
  try {
    if (!stream.isOpen() || !stream.isWritable() || !stream.isReadable()) return rc::CannotOpenForWrite;
    if (stream.isSequential()) {
      ReportError(TCoreError(TErrorKind::DeviceNotSeekable));
      return rc::OtherError;
    }
    if (lastRead_.Mode == TReadMode::SkipPictureBodies) {
      writeProblem_ = CleanReadProblem();
      return rc::NotReadCleanly;
    }
    TPreparedWrite prepared;
    if (const TResultCode code = PrepareWrite(stream, prepared); code != rc::Success) return code;
    unsynchronised_ = false;
    return prepared.InPlace ? OverwriteDevice(stream, prepared) : RewriteDevice(stream, prepared);
  } catch (const TWriteFailure& failure) {
    return failure.Code;
  } catch (...) {
    return ReportCurrentException(-1, 2);
  }
}

// ---- writing into the file that was read ----

namespace {

// Commits one overwrite: into the current job's batch (committed with the
// others, its result filed by the job), or at once in a batch of its own.
TResultCode CommitInPlace(TPendingWrite&& write, TCoreError& problem) {
  if (TWriteBatch* batch = TWriteBatch::Current()) {
    batch->Queue(std::move(write));
    return rc::Success;
  }
  TWriteBatch own;
  const int ticket = own.Queue(std::move(write));
  own.Flush();
  const TPendingResult& result = own.Result(ticket);
  problem = result.Problem;
  switch (result.Outcome) {
    case TPendingOutcome::Written: return rc::Success;
    case TPendingOutcome::Changed: return rc::NotReadCleanly;
    default: return rc::WriteError;
  }
}

}  // namespace

TResultCode TID3v2Tag::OverwriteInPlace(QFile& file, const QString& fileName, TPreparedWrite& prepared) {
  TPendingWrite write;
  if (!ReadRange(file, 0, prepared.OldSize, write.OldBytes)) return rc::AudioCopyShort;
  // Exactly what is there already: nothing is written, the file keeps its mtime.
  if (write.OldBytes == prepared.Tag) return rc::NothingToDo;
  // Only the bytes that change are journaled and written: the rest of the
  // region already holds what the write would put there.
  const QByteArray& now = write.OldBytes;
  const QByteArray& next = prepared.Tag;
  qsizetype first = 0;
  while (first < next.size() && now[first] == next[first]) ++first;
  qsizetype end = next.size();
  while (end > first && now[end - 1] == next[end - 1]) --end;
  write.Path = AbsolutePath(fileName);
  write.Identity = lastRead_.Identity;
  write.Offset = first;
  write.OldBytes = write.OldBytes.mid(first, end - first);
  write.NewBytes = prepared.Tag.mid(first, end - first);
  prepared.Tag.clear();
  write.Fd = ::dup(file.handle());
  return write.Fd < 0 ? rc::CannotOpenForWrite : CommitInPlace(std::move(write), writeProblem_);
}

TResultCode TID3v2Tag::RewriteFile(QFile& file, const QString& fileName, TPreparedWrite& prepared) {
  // A tag without padding that comes out the same size is rewritten only
  // when its bytes differ: a second embed of the same cover writes nothing.
  QByteArray oldTag;
  if (prepared.Tag.size() == prepared.OldSize && ReadRange(file, 0, prepared.OldSize, oldTag) &&
      oldTag == prepared.Tag) {
    return rc::NothingToDo;
  }
  // The complete new file beside the original, renamed over it at the end,
  // when the original's identity can be carried over completely.
  TSafeFile target(fileName);
  if (!target.Open()) {
    const int error = target.ErrorNumber();
    if (error != EACCES && error != EPERM && error != EROFS) {
      writeProblem_ = TCoreError(TErrorKind::TagTempFileFailed, fileName).WithErrno(error).WithSystem(target.ErrorString());
      return rc::TempFileNotCreated;
    }
  } else if (target.CarryIdentityFrom(file.handle())) {
    return RewriteThroughTemporaryFile(file, fileName, prepared, target);
  }
  target.Discard();
  return RewriteInPlace(file, fileName, prepared);
}

TResultCode TID3v2Tag::RewriteThroughTemporaryFile(QFile& file, const QString& fileName,
                                                   const TPreparedWrite& prepared, TSafeFile& target) {
  const int fd = file.handle();
  const TFileIdentity identity = lastRead_.Identity;
  if (!target.Write(prepared.Tag)) {
    writeProblem_ = SystemProblem(TErrorKind::TagWriteFailed, fileName, target.ErrorNumber());
    return rc::WriteError;
  }
  if (!file.seek(prepared.OldSize)) return rc::AudioCopyShort;
  // One buffer for the whole copy: a fresh megabyte per chunk would be
  // mapped and unmapped by the allocator every time.
  QByteArray chunk(static_cast<qsizetype>(qMin(prepared.Rest, kCopyChunk)), Qt::Uninitialized);
  for (qint64 left = prepared.Rest; left > 0;) {
    const qint64 got = file.read(chunk.data(), qMin(left, kCopyChunk));
    if (got <= 0) return rc::AudioCopyShort;
    if (!target.Write(QByteArrayView(chunk.constData(), got))) {
      writeProblem_ = SystemProblem(TErrorKind::TagWriteFailed, fileName, target.ErrorNumber());
      return rc::WriteError;
    }
    left -= got;
  }
  // Right before the rename: still the file that was read, not grown by an
  // appending writer, still under its name.
  const auto stillSame = [&] {
    return TFileIdentity::OfDescriptor(fd).Unchanged(identity) && TFileIdentity::OfPath(fileName).SameFile(identity);
  };
  if (target.Commit(stillSame, fd, identity.Size)) return rc::Success;
  switch (target.FailedStage()) {
    case TSafeFile::TStage::Changed:
      writeProblem_ = TCoreError(TErrorKind::TagFileChanged, fileName);
      return rc::NotReadCleanly;
    case TSafeFile::TStage::Rename:
      writeProblem_ = TCoreError(TErrorKind::TagTempFileFailed, fileName)
                          .WithErrno(target.ErrorNumber())
                          .WithSystem(target.ErrorString());
      return rc::CannotOpen;
    case TSafeFile::TStage::SyncFolder:
      // The rename is the commit point: the file is the complete new one,
      // and a crash before the folder reaches the disk could at worst bring
      // back the complete old one.
      return rc::Success;
    default:
      writeProblem_ = SystemProblem(TErrorKind::TagWriteFailed, fileName, target.ErrorNumber());
      return rc::WriteError;
  }
}

TResultCode TID3v2Tag::RewriteInPlace(QFile& file, const QString& fileName, TPreparedWrite& prepared) {
  // The complete new content journaled first.
  TPendingWrite write;
  if (!ReadRange(file, 0, prepared.OldSize, write.OldBytes)) return rc::AudioCopyShort;
  QByteArray rest;
  if (!ReadRange(file, prepared.OldSize, prepared.Rest, rest)) return rc::AudioCopyShort;
  write.Path = AbsolutePath(fileName);
  write.Identity = lastRead_.Identity;
  write.WholeFile = true;
  write.TailInNew = prepared.Tag.size();
  write.TailLength = rest.size();
  write.NewBytes = std::move(prepared.Tag);
  write.NewBytes += rest;
  rest.clear();
  write.Fd = ::dup(file.handle());
  if (write.Fd < 0) return rc::CannotOpenForWrite;
  return CommitInPlace(std::move(write), writeProblem_);
}

TResultCode TID3v2Tag::RefuseUncleanWrite(const QString& fileName) {
  // Only a tag read cleanly from this very file, unchanged since, is written
  // back: anything else would drop or zero frames that were never read.
  if (!lastRead_.FromFile || !SamePath(lastRead_.Path, fileName)) {
    writeProblem_ = TCoreError(TErrorKind::TagNotReadFromFile, fileName);
    return rc::NotReadCleanly;
  }
  const bool cleanResult = lastRead_.Result == rc::Success || lastRead_.Result == rc::NoTag ||
                           lastRead_.Result == rc::UnsupportedVersion;
  if (!cleanResult || lastRead_.EndBeyondStream || lastRead_.PaddingNotZero ||
      lastRead_.Mode == TReadMode::SkipPictureBodies) {
    writeProblem_ = CleanReadProblem();
    if (!writeProblem_.IsError()) {
      writeProblem_ = cleanResult ? TCoreError(TErrorKind::TagNotReadCleanly, fileName)
                                  : TCoreError(TErrorKind::TagReadEndedWithCode, fileName).WithNumber(0, lastRead_.Result);
    }
    return rc::NotReadCleanly;
  }
  return rc::Success;
}

bool TID3v2Tag::RendersToHeldRegion() {
  const TTagRegion* region = lastRead_.Region.get();
  if (region == nullptr || !SamePath(region->Path, fileName_)) return false;
  // The sizes PrepareWrite would see: the old tag region (its header's size,
  // clamped to the file) and the bytes behind it.
  const qint64 oldSize = region->TagEnd;
  const qint64 rest = region->Identity.Size - oldSize;
  QByteArray tag = RenderTag();
  const qint64 written = tag.size();
  qint64 padding = 0;
  if (FitsInPlace(usePadding_, oldSize, written, rest)) {
    padding = oldSize - written;
  } else if (usePadding_ || written != oldSize) {
    // A rewrite with padding by the cluster rule, or of another size: the
    // write itself decides.
    return false;
  }
  PutHeaderSize(tag, written + padding);
  const QByteArrayView old(region->Bytes.constData(), qsizetype(oldSize));
  if (old.first(qsizetype(written)) != QByteArrayView(tag)) return false;
  if (!AllZeroBytes(old.data() + written, old.size() - written)) return false;
  writtenSize_ = static_cast<qint32>(written);
  padding_ = static_cast<qint32>(padding);
  tagSize_ = static_cast<qint32>(written + padding);
  return true;
}

void TID3v2Tag::NoteWriteResult(const QString& fileName, TResultCode result, bool deferred) {
  if (result == rc::Success && !deferred) {
    // The file now holds exactly this tag: a further write needs no new read.
    lastRead_.Identity = TFileIdentity::OfPath(fileName);
    lastRead_.Result = rc::Success;
    lastRead_.FileSize = lastRead_.Identity.Size;
    lastRead_.Modified = lastRead_.Identity.Valid
                             ? QDateTime::fromMSecsSinceEpoch(
                                   lastRead_.Identity.MTimeSec * 1000 + lastRead_.Identity.MTimeNsec / 1000000, Qt::UTC)
                             : QDateTime();
    lastRead_.EndBeyondStream = false;
    lastRead_.PaddingNotZero = false;
    lastRead_.Region.reset();
  } else if (result != rc::SizeOverflow && result != rc::NothingToDo) {
    // The file may differ from what was read (or will, once the job's batch
    // commits): read it again before writing.
    lastRead_.FromFile = false;
    lastRead_.Region.reset();
  }
}

TResultCode TID3v2Tag::WriteToFile(const QString& fileName) {
  writeProblem_ = TCoreError();
  // The job that runs this write learns its reason, whatever way it ends.
  TWriteBatch* const batch = TWriteBatch::Current();
  struct TProblemNote {
    TWriteBatch* Batch;
    const TCoreError& Problem;
    ~TProblemNote() {
      if (Batch) Batch->SetLastProblem(Problem);
    }
  } note{batch, writeProblem_};
  // A tag read from this file with its region held: when it renders to
  // exactly that region, nothing is written and nothing is even looked up
  // (the read was made moments ago, or from a region whose file
  // ReadFromRegion found unchanged).
  const bool held = lastRead_.Region && SamePath(lastRead_.Region->Path, fileName);
  const auto exists = [&fileName] {
    struct stat st {};
    return ::lstat(EncodeFileName(fileName).constData(), &st) == 0;
  };
  if (!held && !exists()) return rc::FileNotFound;
  fileName_ = fileName;
  if (const TResultCode refused = RefuseUncleanWrite(fileName); refused != rc::Success) return refused;
  if (held) {
    try {
      if (RendersToHeldRegion()) return rc::NothingToDo;
    } catch (const TWriteFailure& failure) {
      return failure.Code;
    } catch (...) {
      return ReportCurrentException(-1, 2);
    }
    if (!exists()) return rc::FileNotFound;
  }

  // ExistingOnly: a file that vanished meanwhile is not created anew.
  QFile file;
  const TOpenOutcome opened = OpenRegularFile(file, fileName, QIODevice::ReadWrite | QIODevice::Unbuffered);
  if (opened.Failure == TOpenFailure::NotFound) return rc::FileNotFound;
  if (opened.Failure == TOpenFailure::NotRegular) return rc::NotRegularFile;
  if (!opened.Ok()) {
    writeProblem_ = SystemProblem(TErrorKind::TagFileNotOpened, fileName, opened.Errno);
    return rc::CannotOpenForWrite;
  }
  // Checked on the open file: it may have been changed or replaced since.
  if (!TFileIdentity::OfDescriptor(file.handle()).Unchanged(lastRead_.Identity)) {
    writeProblem_ = TCoreError(TErrorKind::TagFileChanged, fileName);
    return rc::NotReadCleanly;
  }

  TResultCode result = rc::OtherError;
  const int ticketsBefore = batch ? batch->TicketCount() : 0;
  try {
    TPreparedWrite prepared;
    result = PrepareWrite(file, prepared);
    if (result == rc::Success) {
      unsynchronised_ = false;
      result = prepared.InPlace ? OverwriteInPlace(file, fileName, prepared) : RewriteFile(file, fileName, prepared);
    }
  } catch (const TWriteFailure& failure) {
    result = failure.Code;
  } catch (...) {
    result = ReportCurrentException(-1, 2);
  }
  file.close();
  // Queued into the job's batch: the job files its result once it commits.
  NoteWriteResult(fileName, result, batch && batch->TicketCount() > ticketsBefore);
  return result;
}

}  // namespace jz
