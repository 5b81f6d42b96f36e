#pragma once

#include "base/core_error.h"
#include "base/file_identity.h"
#include "tags/code_page.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_frame.h"
#include "tags/result_codes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QFile;
class QIODevice;
struct stat;

namespace jz {

class TSafeFile;

// The bytes of a file's tag region as one read of the file found them, from
// offset 0 up to the tag's end (TagEnd: header, frames, padding, footer; less
// when the file ends first), with the file's identity then. A read from it
// (ReadFromRegion) is the read of the file at that moment, made from memory.
struct TTagRegion {
  QString Path;
  TFileIdentity Identity;
  QByteArray Bytes;  // the read's bytes from offset 0: at least TagEnd of them
  qint64 TagEnd = 0;
};

// The frames of a tag in order, as pointers that carry the tag's constness:
// a const tag hands out const frames. A view: valid while the tag's frame
// list is unchanged.
template <typename TFrame>
class TFrameView {
 public:
  using TList = std::vector<std::unique_ptr<TID3v2Frame>>;
  class TIterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = TFrame*;
    TIterator() = default;
    explicit TIterator(TList::const_iterator it) : it_(it) {}
    TFrame* operator*() const { return it_->get(); }
    TIterator& operator++() {
      ++it_;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++it_;
      return before;
    }
    bool operator==(const TIterator&) const = default;

   private:
    TList::const_iterator it_;
  };

  explicit TFrameView(const TList& list) : list_(&list) {}
  TIterator begin() const { return TIterator(list_->cbegin()); }
  TIterator end() const { return TIterator(list_->cend()); }
  std::size_t size() const { return list_->size(); }
  bool empty() const { return list_->empty(); }
  TFrame* operator[](std::size_t i) const { return (*list_)[i].get(); }
  TFrame* front() const { return list_->front().get(); }
  TFrame* back() const { return list_->back().get(); }

 private:
  const TList* list_;
};

// The ID3v2 tag at the start of an MP3 file: version, header flags, size and
// the ordered frames it owns.
class TID3v2Tag {
 public:
  TID3v2Tag();
  // A tag built in memory in this version (2-4; others make no frames).
  // A read sets the version of the tag it finds.
  explicit TID3v2Tag(quint8 version);
  ~TID3v2Tag();
  TID3v2Tag(const TID3v2Tag&) = delete;
  TID3v2Tag& operator=(const TID3v2Tag&) = delete;

  // Reading stops with code 12 (reported) when a tag holds more frames than this.
  static constexpr int kMaxFrameCount = 65536;

  // What the last read found about the stream, so that a write never goes
  // over a tag that was not read cleanly; checked by WriteToFile.
  // ReadFromStream resets it and sets Result, EndBeyondStream and
  // PaddingNotZero (FromFile false, Path empty, FileSize -1, Modified null).
  // ReadFromFile, once it has opened the file, also sets FromFile, Path (the
  // name as given), FileSize, Modified and Identity (device, inode, size,
  // mtime and ctime with nanoseconds, from fstat right after opening).
  // PaddingNotZero looks at the bytes from the first non-frame up to the tag's
  // end (a 2.4 footer excluded), after tag-level unsynchronisation is undone;
  // bytes beyond the end of the stream count as zero, but EndBeyondStream is
  // then set anyway. Clear leaves it alone.
  //
  // Padding counts the bytes from the first non-frame to the declared end of
  // the tag, a footer included; for a tag-level unsynchronised tag it is
  // counted on the de-unsynchronised body (missing bytes as zeros).
  struct TReadState {
    bool FromFile = false;          // the last read was ReadFromFile and opened the file
    QString Path;                   // the path it read
    TResultCode Result = 0;         // its result code
    qint64 FileSize = -1;           // the file's size then
    QDateTime Modified;             // the file's modification time then
    TFileIdentity Identity;         // the open file's identity then; WriteToFile needs it unchanged
    bool EndBeyondStream = false;   // the declared tag end lies beyond the end of the stream
    bool PaddingNotZero = false;    // a byte between the last frame and the tag's end is not 0x00

    // Details of the read for CleanReadProblem; offsets are stream offsets.
    qint64 StreamSize = -1;               // the stream's size then
    qint64 DeclaredEnd = 0;               // the tag's declared end (TagSize as read)
    qint64 ReadEndOffset = 0;             // where the read stopped: the header or frame it could not read
    qint64 PaddingNonZeroCount = 0;       // non-zero bytes in the padding (PaddingNotZero)
    qint64 PaddingNonZeroOffset = -1;     // the first of them
    bool FooterFlagWithoutFooter = false; // the header sets the footer flag, but no "3DI" footer is there
    TReadMode Mode = TReadMode::Full;     // SkipPictureBodies: the pictures lack their bytes

    // A read from a file that held its tag region in memory (up to
    // kMaxHeldRegion bytes): those bytes. A write compares its tag with them
    // before it opens the file, and a later read may start from them
    // (ReadFromRegion).
    std::shared_ptr<const TTagRegion> Region;
  };

  // The largest tag region a read from a file takes into memory at once
  // (and keeps in TReadState::Region); larger ones are read frame by frame.
  static constexpr qint64 kMaxHeldRegion = qint64(16) << 20;

  // ---- reading ----
  // Declared sizes are never trusted: nothing larger than the stream holds is
  // allocated. Frames are read one at a time, straight from the stream; a
  // frame whose header or content would run past the end of the stream or the
  // tag's declared end is a read error (6). Opens the file read-only; codes 1
  // and 3 leave the object (frames, LastRead) as it was.
  // SkipPictureBodies leaves the picture bytes out (TReadMode); such a read
  // never allows a write.
  TResultCode ReadFromFile(const QString& fileName, TReadMode mode = TReadMode::Full);
  // ReadFromFile on a regular file opened already, info its fstat, fileName
  // its name; the descriptor stays open. holdRegion: the tag region is read
  // into memory at once and kept (TReadState::Region), as ReadFromFile does
  // for a full read.
  TResultCode ReadFromDescriptor(int fd, const struct stat& info, const QString& fileName, TReadMode mode,
                                 bool holdRegion);
  // The read of the region's file as ReadFromFile made it when the region
  // was taken, from the region's bytes: true with the read's code in result.
  // False, and the object cleared, when that would no longer be the file's
  // read: the file has changed since (its identity), the current job has a
  // write of it pending, or the read needs bytes beyond the region. The
  // caller then reads the file.
  bool ReadFromRegion(const std::shared_ptr<const TTagRegion>& region, TReadMode mode, TResultCode& result);
  // Always reads from offset 0; afterwards the position is inside the tag.
  TResultCode ReadFromStream(QIODevice& stream, TReadMode mode = TReadMode::Full);
  // Reads the tag header and skips an extended header.
  TResultCode ReadHeader(QIODevice& stream);
  TResultCode ReadFrames(qint64 start, QIODevice& stream);
  void Clear();

  // The row's identifier for this tag's version; empty for other versions.
  QByteArray FrameIDFor(TFrameRow row) const;

  // ---- what the last read found (a write updates the sizes) ----
  TFrameView<const TID3v2Frame> Frames() const { return TFrameView<const TID3v2Frame>(frames_); }
  TFrameView<TID3v2Frame> Frames() { return TFrameView<TID3v2Frame>(frames_); }
  bool Exists() const { return exists_; }
  quint8 Version() const { return version_; }
  quint8 Revision() const { return revision_; }
  bool Unsynchronised() const { return unsynchronised_; }
  bool Compressed() const { return compressed_; }
  bool ExtendedHeader() const { return extendedHeader_; }
  bool Experimental() const { return experimental_; }
  bool Footer() const { return footer_; }
  bool UnknownFlags() const { return unknownFlags_; }
  // The bytes from the first non-frame to the tag's declared end.
  qint32 Padding() const { return padding_; }
  // The tag's declared end: header, frames, padding and footer.
  qint32 TagSize() const { return tagSize_; }
  // Header and frames of the last write, without padding.
  qint32 WrittenSize() const { return writtenSize_; }
  // The file last read or written.
  const QString& FileName() const { return fileName_; }
  // What the last read found about the stream (TReadState).
  const TReadState& LastRead() const { return lastRead_; }

  // A new frame of this tag's version and text settings, appended to Frames.
  TID3v2Frame& NewFrame(QByteArrayView frameID);

  // ---- settings ----
  // Whether a write keeps padding (a read turns it off for a tag without any).
  bool UsePadding() const { return usePadding_; }
  void SetUsePadding(bool on) { usePadding_ = on; }
  // Whether a rewrite rounds the file up to the file system's cluster size
  // (else to 2048 bytes).
  bool UseClusterSize() const { return useClusterSize_; }
  void SetUseClusterSize(bool on) { useClusterSize_ = on; }
  // Text settings that frames read or made from now on take over.
  bool AlwaysWriteUnicode() const { return alwaysWriteUnicode_; }
  void SetAlwaysWriteUnicode(bool on) { alwaysWriteUnicode_ = on; }
  const TCodePage& CodePage() const { return codePage_; }
  void SetCodePage(const TCodePage& codePage) { codePage_ = codePage; }
  bool UseCodePage() const { return useCodePage_; }
  // Sets the setting and that of every frame already in Frames.
  void SetUseCodePage(bool on);

  // ---- text (rows of frame_ids.h) ----
  int IndexOfFrame(TFrameRow row) const;
  QString GetFrameText(TFrameRow row) const;
  void SetFrameText(TFrameRow row, const QString& text);
  int IndexOfLanguageFrame(TFrameRow row, const QByteArray& language, const QString& description) const;
  QString GetLanguageFrameText(TFrameRow row, const QByteArray& language, const QString& description) const;
  void SetLanguageFrameText(TFrameRow row, const QByteArray& language, const QString& description, const QString& text);
  static bool IsTextFrameID(QByteArrayView id);

  QString Title() const;
  void SetTitle(const QString& value);
  QString Artist() const;
  void SetArtist(const QString& value);
  QString Album() const;
  void SetAlbum(const QString& value);
  QString Year() const;
  void SetYear(const QString& value);
  QString Genre() const;
  void SetGenre(const QString& value);
  QString Track() const;
  void SetTrack(const QString& value);
  QString Comment() const;
  void SetComment(const QString& value);

  // ---- pictures ----
  // The picture frames in Frames order; the list does not own them.
  std::vector<const TID3v2Frame*> GetAllPictureFrames() const;
  std::vector<TID3v2Frame*> GetAllPictureFrames();
  // Removes and destroys the frame; returns its former index, or -1.
  int DeleteFrame(const TID3v2Frame* frame);
  int IndexOfPictureFrame(const QString& description) const;
  // Sets the picture frame with this description ("*": the first picture
  // frame) or appends one. MIME type "*", description "*" and an empty
  // source keep what the frame holds (a new frame: image/jpeg, no
  // description, and nothing is added without bytes).
  void AddPicture(const QByteArray& mimeType, quint8 pictureType, const QByteArray& source,
                  const QString& description);
  // Removes the picture frame that AddPicture would set.
  void RemovePicture(const QString& description);

  // ---- writing ----
  // Writes the tag back into the file it was read from, the file unchanged
  // since (device, inode, size, mtime, ctime; code 14 otherwise). A tag that
  // fits is written in place under the write-ahead journal (TWriteBatch: the
  // current job's batch when there is one, which commits it later, else a
  // batch of its own); identical bytes are not written (code 16: compared
  // with the tag region the read held, when it held one, without opening the
  // file again; else with the file's bytes once it is open). A tag that
  // does not fit rewrites the file: through a temporary file renamed over it
  // when owner, group, mode, links and extended attributes can all be kept,
  // else in place under the journal with the complete new content. Every tag
  // is written without unsynchronisation.
  TResultCode WriteToFile(const QString& fileName);
  // Writes into an open device: in place when the tag fits, else the whole
  // content is rewritten on the device (no journal, no temporary file).
  TResultCode WriteToStream(QIODevice& stream);
  static qint32 ClusterPadding(const QString& fileName, bool useClusterSize, qint64 totalSize);
  // The way of writing: in place when padding is wanted, the old tag region is
  // larger than the new tag by more than 30 bytes, and the padding left would
  // be at most 64 KiB plus 1% of the bytes behind the tag (restSize); else
  // the file is rewritten, which also gives back the space of a large
  // picture that was removed.
  static bool FitsInPlace(bool usePadding, qint64 oldSize, qint64 newSize, qint64 restSize);
  // Why the last WriteToFile refused or failed: the cause's kind with its
  // arguments (the offset where there is one, the system's error); no error
  // otherwise.
  TCoreError WriteProblem() const { return writeProblem_; }
  // Why the last read does not allow writing the tag back (padding that
  // holds data, a declared end beyond the file, a read that ended with an
  // error); empty when the read was clean. Says nothing about the file's
  // identity, which WriteToFile checks itself.
  TCoreError CleanReadProblem() const;


 private:
  struct TFrameArea;
  struct TPreparedWrite;
  // Renders the tag, measures the old one and decides in place or rewrite
  // (FitsInPlace), with the padding that follows; 0 or the failure's code.
  TResultCode PrepareWrite(QIODevice& stream, TPreparedWrite& out);
  // Header (its size field still 0) and frames; throws the refusal of a size
  // that its field cannot hold.
  QByteArray RenderTag();
  // The writers, one per way of writing. Into an open device: over the old
  // tag region, or the whole content rewritten.
  static TResultCode OverwriteDevice(QIODevice& stream, const TPreparedWrite& prepared);
  static TResultCode RewriteDevice(QIODevice& stream, const TPreparedWrite& prepared);
  // Into the file that was read: the changed span of the tag region under
  // the journal; or, when the tag does not fit, a rewrite that goes through
  // a temporary file when the file's identity can be carried over, else in
  // place with the complete new content journaled.
  TResultCode OverwriteInPlace(QFile& file, const QString& fileName, TPreparedWrite& prepared);
  TResultCode RewriteFile(QFile& file, const QString& fileName, TPreparedWrite& prepared);
  TResultCode RewriteThroughTemporaryFile(QFile& file, const QString& fileName, const TPreparedWrite& prepared,
                                          TSafeFile& target);
  TResultCode RewriteInPlace(QFile& file, const QString& fileName, TPreparedWrite& prepared);
  // 14 with the reason in writeProblem_ unless the last read allows writing
  // this file; else 0.
  TResultCode RefuseUncleanWrite(const QString& fileName);
  // True when the tag renders to exactly the tag region this object read
  // from the file (TReadState::Region), with the padding the write would
  // give it: then nothing is to be written, and the file need not be opened.
  bool RendersToHeldRegion();
  // The read behind ReadFromDescriptor and ReadFromRegion: from the device
  // over the file, setting what a read from a file sets.
  TResultCode ReadFileView(QIODevice& view, const TFileIdentity& identity, const QString& fileName, TReadMode mode);
  // After a write: a successful one counts as a clean read of what it wrote,
  // others (but refused sizes and writes of nothing) require a new read.
  void NoteWriteResult(const QString& fileName, TResultCode result, bool deferred);
  TResultCode ParseFrames(const TFrameArea& area);
  // Inside a catch block: reports the exception being handled and gives
  // code 12. A failed allocation is TagOutOfMemory with outOfMemory as its
  // number (or, below 0, the exception's own text), an exception that is no
  // std::exception TagUnknownError with unknown as its number.
  static TResultCode ReportCurrentException(int outOfMemory, int unknown);
  // A frame of this tag's version with its text settings.
  std::unique_ptr<TID3v2Frame> MakeFrame(QByteArrayView frameID) const;
  // ReadFromStream, ReadHeader and ReadFrames with the stream's size taken
  // once by the caller.
  TResultCode ReadStream(QIODevice& stream, qint64 streamSize, TReadMode mode);
  TResultCode ReadHeaderSized(QIODevice& stream, qint64 streamSize);
  TResultCode ReadFramesSized(qint64 start, QIODevice& stream, qint64 streamSize, TReadMode mode);

  std::vector<std::unique_ptr<TID3v2Frame>> frames_;
  bool exists_ = false;
  quint8 version_ = 3;
  quint8 revision_ = 0;
  bool unsynchronised_ = false;
  bool compressed_ = false;
  bool extendedHeader_ = false;
  bool experimental_ = false;
  bool footer_ = false;
  bool unknownFlags_ = false;
  qint32 padding_ = 0;
  qint32 tagSize_ = 0;
  qint32 writtenSize_ = 0;
  bool usePadding_ = false;
  bool useClusterSize_ = true;
  QString fileName_;
  bool alwaysWriteUnicode_ = false;
  TCodePage codePage_;
  bool useCodePage_ = false;
  TReadState lastRead_;
  TCoreError writeProblem_;
};

// "(<index>)<genre>" for a genre of the genre list, else the genre unchanged.
QString GenreToTagText(const QString& genre);
// The genre that a "(<number>)" reference names, else the text unchanged.
QString TagTextToGenre(const QString& text);

// The 21 names of the ID3v2 picture types; type 3 is the front cover.
extern const std::array<const char*, 21> PictureTypeNames;

}  // namespace jz
