#include "tags/id3v2_tag.h"

#include "base/byte_io.h"
#include "base/error_report.h"
#include "base/file_view.h"
#include "base/io_util.h"
#include "base/regular_file.h"
#include "base/write_journal.h"
#include "tags/frame_ids.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <exception>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace jz {

namespace {

// The read-ahead block of a tag body: the thread's own when it is free, so
// that reading a tag allocates nothing for it, else one of its own.
class TChunkStore {
 public:
  static constexpr qint64 kSize = 1 << 16;
  TChunkStore() {
    if (!tFree) {
      own_ = std::make_unique_for_overwrite<char[]>(size_t(kSize));
      data_ = own_.get();
      return;
    }
    tFree = false;
    if (!tBlock) tBlock = std::make_unique_for_overwrite<char[]>(size_t(kSize));
    data_ = tBlock.get();
  }
  ~TChunkStore() {
    if (!own_) tFree = true;
  }
  TChunkStore(const TChunkStore&) = delete;
  TChunkStore& operator=(const TChunkStore&) = delete;
  char* Data() const { return data_; }

 private:
  static thread_local std::unique_ptr<char[]> tBlock;
  static thread_local bool tFree;
  std::unique_ptr<char[]> own_;
  char* data_ = nullptr;
};

thread_local std::unique_ptr<char[]> TChunkStore::tBlock;
thread_local bool TChunkStore::tFree = true;

}  // namespace

// The frame area of a tag as a device, read straight from the stream so that
// no copy of the tag region is held: a window from start to end of the
// stream, or, for a tag unsynchronised as a whole, its bytes with the
// unsynchronisation undone as they are read (positions then count
// de-unsynchronised bytes from 0, and only forward reads are possible). A
// stream that delivers less than it holds up to end has failed: Failed().
// Skipping (a read that leaves picture bodies out, which the frames seek
// over): a region too large to be only text frames and padding is read
// ahead in small blocks, so that the bytes of a picture are not read only
// to be passed over.
class TTagBodyDevice final : public QIODevice {
 public:
  TTagBodyDevice(QIODevice& stream, qint64 start, qint64 end, bool unsynchronised, bool skipping = false)
      : stream_(stream),
        start_(start),
        end_(std::max(start, end)),
        unsync_(unsynchronised),
        skipping_(skipping && !unsynchronised),
        raw_(start) {
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!unsync_) QIODevice::seek(start_);
    // A view that holds the whole window in memory already is read in
    // place: no read-ahead copy.
    if (const auto* view = dynamic_cast<const TFileView*>(&stream); view != nullptr && !unsync_) {
      memory_ = view->HeadAt(0, end_);
    }
  }

  bool isSequential() const override { return false; }
  // Unsynchronised: an upper bound, as undoing it only drops bytes.
  qint64 size() const override { return unsync_ ? end_ - start_ : end_; }
  bool seek(qint64 pos) override {
    if (unsync_ && pos != this->pos()) return false;
    return QIODevice::seek(pos);
  }

  bool Failed() const { return failed_; }
  // Every byte up to end has been taken.
  bool Exhausted() const { return unsync_ ? at_ == held_ && raw_ + held_ >= end_ : pos() >= end_; }
  // The last raw byte taken was 0xFF (its 0x00 would be dropped).
  bool AfterFF() const { return afterFF_; }

  // The stream offset of the next byte that a read delivers.
  qint64 StreamOffset() {
    if (!unsync_) return pos();
    if (at_ == held_) Fill();
    if (at_ < held_ && afterFF_ && chunk_.Data()[at_] == '\0') return raw_ + at_ + 1;
    return raw_ + at_;
  }

  struct TRest {
    qint64 Length = 0;         // bytes (de-unsynchronised) up to the end
    qint64 NonZero = 0;        // how many of them are not 0x00
    qint64 FirstNonZero = -1;  // stream offset of the first of those
  };
  // Takes every byte up to the end, counting what is not 0x00.
  TRest ScanRest() {
    TRest rest;
    if (unsync_) {
      // A byte is 0x00 after de-unsynchronisation exactly when it was before
      // (only zeros are dropped), so offsets come straight from the stream.
      // Runs up to the next 0xFF are counted whole; only the byte behind a
      // 0xFF may be dropped.
      while (at_ < held_ || Fill()) {
        const char* p = chunk_.Data();
        while (at_ < held_) {
          if (afterFF_) {
            afterFF_ = false;
            if (p[at_] == '\0') {
              ++at_;
              continue;
            }
          }
          const void* ff = std::memchr(p + at_, 0xFF, size_t(held_ - at_));
          const qsizetype stop = ff ? qsizetype(static_cast<const char*>(ff) - p) + 1 : held_;
          CountNonZeroBytes(p + at_, stop - at_, raw_ + at_, rest.NonZero, rest.FirstNonZero);
          rest.Length += stop - at_;
          afterFF_ = ff != nullptr;
          at_ = stop;
        }
      }
      return rest;
    }
    if (memory_ != nullptr) {
      const qint64 from = pos();
      const qint64 length = std::max<qint64>(0, end_ - from);
      CountNonZeroBytes(memory_ + from, length, from, rest.NonZero, rest.FirstNonZero);
      rest.Length = length;
      QIODevice::seek(from + length);
      return rest;
    }
    // The bytes at hand are counted where they are, the rest block by block.
    qint64 at = pos();
    if (at >= raw_ && at < raw_ + held_) {
      const qint64 n = raw_ + held_ - at;
      CountNonZeroBytes(chunk_.Data() + (at - raw_), n, at, rest.NonZero, rest.FirstNonZero);
      rest.Length += n;
      at += n;
    }
    while (at < end_ && !failed_) {
      const qint64 got = ReadAhead(at, std::min(TChunkStore::kSize, end_ - at));
      if (got <= 0) break;
      CountNonZeroBytes(chunk_.Data(), got, at, rest.NonZero, rest.FirstNonZero);
      rest.Length += got;
      at += got;
    }
    QIODevice::seek(at);
    return rest;
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    if (failed_) return -1;
    if (!unsync_) {
      const qint64 at = pos();
      const qint64 n = std::min(maxSize, end_ - at);
      if (n <= 0) return 0;
      if (memory_ != nullptr) {
        std::memcpy(data, memory_ + at, size_t(n));
        return n;
      }
      // Small reads (frame headers, short frames) come from a block read
      // ahead, so that an unbuffered stream is not asked for a few bytes at a
      // time; large ones go straight into place.
      if (n < TChunkStore::kSize && !(at >= raw_ && at < raw_ + held_)) ReadAhead(at, AheadFor(at, n));
      if (at >= raw_ && at < raw_ + held_) {
        const qint64 k = std::min(n, raw_ + held_ - at);
        std::memcpy(data, chunk_.Data() + (at - raw_), size_t(k));
        return k;
      }
      if (failed_) return -1;
      if (stream_.pos() != at && !stream_.seek(at)) return Fail();
      const qint64 got = ReadFully(stream_, data, n);
      if (got < n) failed_ = true;  // less than the stream holds
      return got > 0 ? got : -1;
    }
    qint64 n = 0;
    while (n < maxSize && (at_ < held_ || Fill())) {
      qsizetype consumed = 0;
      n += RemoveUnsynchronisationRun(chunk_.Data() + at_, held_ - at_, data + n, maxSize - n, afterFF_, consumed);
      at_ += consumed;
    }
    return (n == 0 && failed_) ? -1 : n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  // Up to this much of what is left is read ahead at once even when
  // skipping: text frames and a little padding, most tags without a picture.
  static constexpr qint64 kWholeWhenSkipping = 16 * 1024;
  // Else a block this large: the text frames in front of a picture and the
  // leading fields of the picture itself.
  static constexpr qint64 kSkippingBlock = 4 * 1024;

  qint64 Fail() {
    failed_ = true;
    return -1;
  }

  // How much to read ahead from at for a read of n bytes.
  qint64 AheadFor(qint64 at, qint64 n) const {
    const qint64 left = end_ - at;
    if (!skipping_ || left <= kWholeWhenSkipping) return std::min(TChunkStore::kSize, left);
    return std::min(left, std::max(n, kSkippingBlock));
  }

  // Plain form: the n stream bytes from at into the block; how many came.
  qint64 ReadAhead(qint64 at, qint64 n) {
    held_ = 0;
    raw_ = at;
    if (stream_.pos() != at && !stream_.seek(at)) return Fail();
    const qint64 got = ReadFully(stream_, chunk_.Data(), n);
    if (got < n) failed_ = true;  // less than the stream holds
    held_ = std::max<qint64>(got, 0);
    return held_;
  }

  // Unsynchronised form: the next raw bytes into the block; false at the end
  // or on a failure.
  bool Fill() {
    const qint64 next = raw_ + held_;
    if (failed_ || next >= end_) return false;
    const qint64 n = std::min<qint64>(TChunkStore::kSize, end_ - next);
    if (stream_.pos() != next && !stream_.seek(next)) {
      failed_ = true;
      return false;
    }
    const qint64 got = ReadFully(stream_, chunk_.Data(), n);
    if (got < n) failed_ = true;
    held_ = qsizetype(std::max<qint64>(got, 0));
    raw_ = next;
    at_ = 0;
    return held_ > 0;
  }

  QIODevice& stream_;
  const qint64 start_;
  const qint64 end_;
  const bool unsync_;
  const bool skipping_;
  bool failed_ = false;
  const char* memory_ = nullptr;  // the stream's bytes from offset 0 to end, when it holds them in memory
  TChunkStore chunk_;  // stream bytes read ahead
  qsizetype held_ = 0;  // how many
  qsizetype at_ = 0;    // unsynchronised form: the next of them
  qint64 raw_;          // stream offset of the first of them
  bool afterFF_ = false;
};

// What ParseFrames reads: the frame area and where the tag ends around it.
struct TID3v2Tag::TFrameArea {
  TTagBodyDevice* Body = nullptr;
  bool Unsynchronised = false;
  // Plain: the declared end of the frame area (the tag's end less a footer)
  // in stream offsets; the body ends there or with the stream.
  qint64 FrameAreaEnd = 0;
  // Unsynchronised: how many bytes the declared end lies beyond the stream's
  // end; they count as zeros (the first one is dropped after a final 0xFF).
  qint64 Missing = 0;
  TReadMode Mode = TReadMode::Full;
};

TID3v2Tag::TID3v2Tag() : codePage_(DefaultCodePage()) {}

TID3v2Tag::TID3v2Tag(quint8 version) : version_(version), codePage_(DefaultCodePage()) {}

TID3v2Tag::~TID3v2Tag() = default;

TResultCode TID3v2Tag::ReportCurrentException(int outOfMemory, int unknown) {
  try {
    throw;
  } catch (const std::bad_alloc& e) {
    if (outOfMemory < 0) {
      ReportError(QString::fromLocal8Bit(e.what()));
    } else {
      ReportError(TCoreError(TErrorKind::TagOutOfMemory).WithNumber(outOfMemory));
    }
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportError(TCoreError(TErrorKind::TagUnknownError).WithNumber(unknown));
  }
  return rc::OtherError;
}

TCoreError TID3v2Tag::CleanReadProblem() const {
  const TReadState& r = lastRead_;
  const auto problem = [&r](TErrorKind kind) { return TCoreError(kind, r.Path); };
  if (r.Mode == TReadMode::SkipPictureBodies) return problem(TErrorKind::TagReadWithoutPictures);
  if (r.EndBeyondStream) return problem(TErrorKind::TagEndBeyondFile).WithNumber(r.DeclaredEnd, r.StreamSize);
  if (r.Result != rc::Success && r.Result != rc::NoTag && r.Result != rc::UnsupportedVersion) {
    return problem(TErrorKind::TagReadFailed).WithNumber(r.ReadEndOffset, r.Result);
  }
  if (r.PaddingNotZero) {
    return problem(TErrorKind::TagPaddingNotZero).WithNumber(r.PaddingNonZeroOffset, r.PaddingNonZeroCount);
  }
  return {};
}

void TID3v2Tag::Clear() {
  version_ = 3;
  revision_ = 0;
  tagSize_ = 0;
  writtenSize_ = 0;
  padding_ = 0;
  exists_ = false;
  usePadding_ = true;
  unsynchronised_ = false;
  compressed_ = false;
  extendedHeader_ = false;
  experimental_ = false;
  footer_ = false;
  unknownFlags_ = false;
  useClusterSize_ = true;
  frames_.clear();
}

std::unique_ptr<TID3v2Frame> TID3v2Tag::MakeFrame(QByteArrayView frameID) const {
  auto frame = std::make_unique<TID3v2Frame>(frameID, version_);
  frame->SetAlwaysWriteUnicode(alwaysWriteUnicode_);
  frame->SetCodePage(codePage_);
  frame->SetUseCodePage(useCodePage_);
  return frame;
}

TID3v2Frame& TID3v2Tag::NewFrame(QByteArrayView frameID) {
  frames_.push_back(MakeFrame(frameID));
  return *frames_.back();
}

QByteArray TID3v2Tag::FrameIDFor(TFrameRow row) const {
  const int index = int(row);
  if (index < 0 || index >= kFrameDescriptionCount || version_ < 2 || version_ > 4) return QByteArray();
  return QByteArray(FrameDescriptions[size_t(index)].IDs[size_t(version_ - 2)]);
}

void TID3v2Tag::SetUseCodePage(bool on) {
  useCodePage_ = on;
  for (auto& frame : frames_) frame->SetUseCodePage(on);
}

namespace {

// What a region read takes behind the tag too: the first block that the
// stream scan reads next (TMpegInfo), so that it costs no read of its own.
constexpr qint64 kRegionLookAhead = 4096;

// The tag region of the file behind fd as one block, when it begins with an
// ID3v2 header and ends (by its declared size, a 2.4 footer's 10 bytes
// included) within kMaxHeldRegion bytes: from offset 0 to that end (or the
// file's), and up to kRegionLookAhead bytes behind it. Else just the bytes
// of the header place (at most 10; none when the read fails), which the read
// then takes from memory too.
QByteArray ReadRegionBytes(int fd, qint64 size) {
  char header[10];
  const qint64 got = PreadFully(fd, header, qMin<qint64>(10, size), 0);
  if (got <= 0) return QByteArray();
  QByteArray head(header, qsizetype(got));
  if (got < 10 || !head.startsWith("ID3") || quint8(header[3]) < 2 || quint8(header[3]) > 4) return head;
  qint64 end = ReadSyncsafeAt(header + 6) + 10;
  if (quint8(header[3]) == 4 && (quint8(header[5]) & 0x10) != 0) end += 10;
  end = std::min(end, size);
  if (end < 10 || end > TID3v2Tag::kMaxHeldRegion) return head;
  const qint64 want = std::min(end + kRegionLookAhead, size);
  QByteArray region(qsizetype(want), Qt::Uninitialized);
  std::memcpy(region.data(), header, 10);
  if (PreadFully(fd, region.data() + 10, want - 10, 10) != want - 10) return head;
  return region;
}

}  // namespace

TResultCode TID3v2Tag::ReadFromFile(const QString& fileName, TReadMode mode) {
  TOpenOutcome opened;
  struct stat info {};
  const int fd = OpenRegularDescriptor(fileName, false, info, opened);
  if (opened.Failure == TOpenFailure::NotFound) return rc::FileNotFound;
  fileName_ = fileName;
  if (opened.Failure == TOpenFailure::NotRegular) return rc::NotRegularFile;
  if (fd < 0) return rc::CannotOpen;
  // A full read keeps its region, so that a write of nothing new is told
  // without opening the file again.
  const TResultCode result = ReadFromDescriptor(fd, info, fileName, mode, mode == TReadMode::Full);
  ::close(fd);
  return result;
}

TResultCode TID3v2Tag::ReadFromDescriptor(int fd, const struct stat& info, const QString& fileName, TReadMode mode,
                                          bool holdRegion) {
  try {
    fileName_ = fileName;
    TFileIdentity identity = TFileIdentity::FromStat(info);
    if (TWriteBatch* batch = TWriteBatch::Current(); batch && batch->HasQueuedFile(identity)) {
      // This job has an overwrite of this very file pending: commit it, so
      // that the read sees what the file will hold.
      batch->Flush();
      identity = TFileIdentity::OfDescriptor(fd);
    }
    // The size from the identity's fstat: a file's size() is a system call each time.
    const qint64 size = identity.Valid ? identity.Size : qint64(info.st_size);
    // The whole region in one read, the frames then parsed from memory.
    const QByteArray head = holdRegion ? ReadRegionBytes(fd, size) : QByteArray();
    TFileView view(fd, size, head);
    const TResultCode result = ReadFileView(view, identity, fileName, mode);
    const qint64 tagEnd = std::clamp<qint64>(tagSize_, 0, size);
    if (exists_ && head.size() >= 10 && tagEnd <= head.size()) {
      auto region = std::make_shared<TTagRegion>();
      region->Path = fileName;
      region->Identity = identity;
      region->Bytes = head;
      region->TagEnd = tagEnd;
      lastRead_.Region = std::move(region);
    }
    return result;
  } catch (...) {
    ReportCurrentException(-1, 0);
  }
  lastRead_.Result = rc::OtherError;
  return rc::OtherError;
}

bool TID3v2Tag::ReadFromRegion(const std::shared_ptr<const TTagRegion>& region, TReadMode mode,
                               TResultCode& result) {
  if (!region) return false;
  // Still the file that was read, unchanged, and no write of it waiting.
  const TFileIdentity now = TFileIdentity::OfPath(region->Path);
  if (!now.Unchanged(region->Identity)) return false;
  if (TWriteBatch* batch = TWriteBatch::Current(); batch && batch->HasQueuedFile(now)) return false;
  try {
    fileName_ = region->Path;
    TFileView view(-1, region->Identity.Size, region->Bytes);
    result = ReadFileView(view, region->Identity, region->Path, mode);
    if (!view.Overran()) {
      lastRead_.Region = region;
      return true;
    }
  } catch (...) {
  }
  Clear();
  lastRead_ = TReadState{};
  return false;
}

TResultCode TID3v2Tag::ReadFileView(QIODevice& view, const TFileIdentity& identity, const QString& fileName,
                                    TReadMode mode) {
  const TResultCode result = ReadStream(view, identity.Valid ? identity.Size : view.size(), mode);
  lastRead_.FromFile = true;
  lastRead_.Path = fileName;
  lastRead_.FileSize = identity.Size;
  // In UTC: the instant is what counts, and a local time costs a time zone
  // look-up for every file.
  lastRead_.Modified = identity.Valid ? QDateTime::fromMSecsSinceEpoch(
                                            identity.MTimeSec * 1000 + identity.MTimeNsec / 1000000, Qt::UTC)
                                      : QDateTime();
  lastRead_.Identity = identity;
  return result;
}

TResultCode TID3v2Tag::ReadFromStream(QIODevice& stream, TReadMode mode) {
  return ReadStream(stream, stream.size(), mode);
}

TResultCode TID3v2Tag::ReadStream(QIODevice& stream, qint64 streamSize, TReadMode mode) {
  lastRead_ = TReadState{};
  lastRead_.Mode = mode;
  TResultCode result = rc::OtherError;
  try {
    Clear();
    lastRead_.StreamSize = streamSize;
    result = ReadHeaderSized(stream, streamSize);
    if (exists_) {
      lastRead_.DeclaredEnd = tagSize_;
      lastRead_.EndBeyondStream = tagSize_ > streamSize;
      lastRead_.ReadEndOffset = 10;  // where the extended header (or the first frame) begins
    }
    if (result == rc::Success && exists_) {
      const qint64 bodyStart = stream.pos();
      if (unsynchronised_ && version_ <= 3) {
        // The whole body is unsynchronised: undone while it is read. Bytes
        // missing at the end count as zeros without being materialised.
        const qint64 realEnd = std::max(bodyStart, std::min<qint64>(tagSize_, streamSize));
        TTagBodyDevice body(stream, bodyStart, realEnd, true);
        TFrameArea area;
        area.Body = &body;
        area.Unsynchronised = true;
        area.FrameAreaEnd = -1;
        area.Missing = std::max<qint64>(0, tagSize_ - realEnd);
        // This body cannot seek: picture bytes are read, not skipped.
        result = ParseFrames(area);
      } else {
        result = ReadFramesSized(bodyStart, stream, streamSize, mode);
      }
    }
  } catch (...) {
    result = ReportCurrentException(0, 0);
  }
  lastRead_.Result = result;
  return result;
}

TResultCode TID3v2Tag::ReadHeader(QIODevice& stream) { return ReadHeaderSized(stream, stream.size()); }

TResultCode TID3v2Tag::ReadHeaderSized(QIODevice& stream, qint64 streamSize) {
  try {
    if ((stream.isSequential() || stream.pos() != 0) && !stream.seek(0)) return rc::ReadError;
    char headerBytes[10];
    const QByteArray h(headerBytes, qsizetype(std::max<qint64>(0, ReadFully(stream, headerBytes, 10))));
    if (h.isEmpty() && streamSize == 0) return rc::NoTag;  // an empty stream holds no tag
    if (h.size() < 10) {
      // A whole stream shorter than a tag header that does not begin like
      // one ("notes\n") holds no tag; a short read or a cut "ID3" header is
      // a read error.
      const bool whole = !stream.isSequential() && h.size() == streamSize;
      const QByteArray start = h.left(3);
      return whole && !QByteArrayView("ID3").startsWith(start) ? rc::NoTag : rc::ReadError;
    }
    if (!h.startsWith("ID3")) return rc::NoTag;
    const auto version = quint8(h[3]);
    if (version < 2 || version > 4) return rc::UnsupportedVersion;
    // The bytes ORed with their top bits kept: a header with one set reads
    // as the larger number, which the size checks then meet.
    tagSize_ = qint32(ReadSyncsafeAt(h.constData() + 6) + 10);
    exists_ = true;

    const auto flags = quint8(h[5]);
    unsynchronised_ = (flags & 0x80) != 0;
    compressed_ = version == 2 && (flags & 0x40) != 0;
    extendedHeader_ = version >= 3 && (flags & 0x40) != 0;
    experimental_ = version >= 3 && (flags & 0x20) != 0;
    footer_ = version == 4 && (flags & 0x10) != 0;
    const quint8 unknownMask = version == 2 ? 0x3F : (version == 3 ? 0x1F : 0x0F);
    unknownFlags_ = (flags & unknownMask) != 0;
    version_ = version;
    revision_ = quint8(h[4]);
    if (footer_) {
      // The flag alone does not make a footer: without "3DI" at its place the
      // 10 bytes there belong to what follows the tag (usually the first
      // MPEG frame), and the tag ends before them.
      // (Never seeking past the end: a writable buffer would grow.)
      const qint64 at = tagSize_;
      char footer[3] = {};
      const bool present = at + 3 <= streamSize && stream.seek(at) && ReadFully(stream, footer, 3) == 3 &&
                           QByteArrayView(footer, 3) == "3DI";
      if (present) {
        tagSize_ += 10;
      } else {
        footer_ = false;
        lastRead_.FooterFlagWithoutFooter = true;
      }
      if (!stream.seek(10)) return rc::ReadError;
    }

    if (extendedHeader_) {
      char e[6] = {};
      if (ReadFully(stream, e, 6) < 6) return rc::ReadError;
      // 2.4 counts the whole extended header (syncsafe), 2.3 what follows its size field.
      TByteReader size(e, 4);
      const qint64 end = version_ == 4 ? 10 + qint64(size.Syncsafe32()) : 14 + qint64(size.U32());
      // An extended header must neither move the position back nor run past the frame area.
      const qint64 areaEnd = tagSize_ - (footer_ ? 10 : 0);
      if (end < 16 || end > areaEnd || end > streamSize) return rc::ReadError;
      if (!stream.seek(end)) return rc::ReadError;
    }
    return compressed_ ? rc::CompressedTag : rc::Success;
  } catch (...) {
    return ReportCurrentException(-1, 1);
  }
}

TResultCode TID3v2Tag::ReadFrames(qint64 start, QIODevice& stream) {
  return ReadFramesSized(start, stream, stream.size(), TReadMode::Full);
}

TResultCode TID3v2Tag::ReadFramesSized(qint64 start, QIODevice& stream, qint64 streamSize, TReadMode mode) {
  try {
    usePadding_ = false;
    frames_.clear();
    // Frames are read through a window that ends with the frame area (or the
    // stream): a frame running past it is cut short, a read error.
    const qint64 areaEnd = qint64(tagSize_) - (footer_ ? 10 : 0);
    const qint64 end = std::max(start, std::min(areaEnd, streamSize));
    TTagBodyDevice body(stream, start, end, false, mode == TReadMode::SkipPictureBodies);
    TFrameArea area;
    area.Body = &body;
    area.FrameAreaEnd = areaEnd;
    area.Mode = mode;
    return ParseFrames(area);
  } catch (...) {
    return ReportCurrentException(1, 4);
  }
}

// Reads frames from the area's body one after another, each straight into its
// own Data, until a non-frame or the end; what follows the last frame is the
// padding, counted up to the tag's declared end.
TResultCode TID3v2Tag::ParseFrames(const TFrameArea& area) {
  usePadding_ = false;
  frames_.clear();
  TTagBodyDevice& body = *area.Body;
  const int idLength = version_ == 2 ? 3 : 4;
  const int headerLength = version_ == 2 ? 6 : 10;
  // Unsynchronised: the zeros that stand for the bytes missing behind the stream.
  const auto virtualZeros = [&] { return area.Missing > 0 && body.AfterFF() ? area.Missing - 1 : area.Missing; };

  for (;;) {
    const qint64 pos = body.pos();
    lastRead_.ReadEndOffset = body.StreamOffset();

    // The frame header, or as much of it as there is before the end.
    char head[10] = {};
    qint64 where[10] = {};  // stream offset of each header byte
    qint64 got = 0;
    if (area.Unsynchronised) {
      for (; got < headerLength; ++got) {
        where[got] = body.StreamOffset();
        if (body.read(head + got, 1) != 1) break;
      }
    } else {
      got = ReadFully(body, head, std::min<qint64>(headerLength, std::max<qint64>(0, body.size() - pos)));
      for (qint64 i = 0; i < got; ++i) where[i] = pos + i;
    }
    if (body.Failed()) return rc::ReadError;
    const bool isFrame = got >= idLength && IsValidFrameID(QByteArrayView(head, idLength));

    if (got == headerLength && isFrame) {
      if (frames_.size() >= size_t(kMaxFrameCount)) {
        ReportError(TCoreError(TErrorKind::TooManyFrames).WithNumber(kMaxFrameCount));
        return rc::OtherError;
      }
      auto frame = MakeFrame(QByteArrayView(head, idLength));
      TCoreError message;
      const TFrameReadStatus status =
          frame->ReadAfterHeader(QByteArrayView(head, headerLength), body, area.FrameAreaEnd, &message, area.Mode);
      if (status == TFrameReadStatus::ShortContent || body.Failed()) return rc::ReadError;
      if (status == TFrameReadStatus::Malformed) {
        ReportError(message);
        return rc::OtherError;
      }
      frames_.push_back(std::move(frame));
      continue;
    }

    if (got == 0) {
      // The data ends here: at the frame area's end (a footer follows, counted
      // into the space after the frames), with the stream (the frames end
      // with it), or, unsynchronised, where the zeros for missing bytes begin.
      qint64 rest = 0;
      if (area.Unsynchronised) {
        rest = virtualZeros();
      } else if (footer_ && pos >= area.FrameAreaEnd) {
        rest = tagSize_ - pos;
      }
      if (rest > 0) {
        padding_ = qint32(rest);
        usePadding_ = true;
      }
      return rc::Success;
    }
    if (got < headerLength) {
      const bool allZero = std::all_of(head, head + got, [](char c) { return c == '\0'; });
      const bool atTagEnd =
          area.Unsynchronised ? body.Exhausted() && area.Missing == 0 : pos + got >= area.FrameAreaEnd;
      // Fewer bytes than a frame header before the tag's end are padding only
      // when all are zero; otherwise a frame header is cut by the end. A frame
      // whose header would come from beyond the end of the stream is cut too.
      if ((atTagEnd && !allZero) || (!atTagEnd && isFrame)) return rc::ReadError;
    }

    // Padding from here on: counted up to the tag's declared end, checked for
    // non-zero bytes up to the frame area's end where the stream holds them.
    const TTagBodyDevice::TRest rest = body.ScanRest();
    if (body.Failed()) return rc::ReadError;
    qint64 nonZero = 0;
    qint64 firstNonZero = -1;
    for (qint64 i = 0; i < got; ++i) {
      if (head[i] != '\0' && nonZero++ == 0) firstNonZero = where[i];
    }
    if (nonZero == 0) firstNonZero = rest.FirstNonZero;
    nonZero += rest.NonZero;
    const qint64 end = area.Unsynchronised ? pos + got + rest.Length + virtualZeros() : qint64(tagSize_);
    padding_ = qint32(std::max<qint64>(0, end - pos));
    usePadding_ = true;
    if (nonZero > 0) {
      lastRead_.PaddingNotZero = true;
      lastRead_.PaddingNonZeroCount = nonZero;
      lastRead_.PaddingNonZeroOffset = firstNonZero;
    }
    lastRead_.ReadEndOffset = where[0];
    return rc::Success;
  }
}

}  // namespace jz
