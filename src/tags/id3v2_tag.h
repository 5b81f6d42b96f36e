#pragma once

#include "base/file_identity.h"
#include "tags/code_page.h"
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

namespace jz {

// The ID3v2 tag at the start of an MP3 file: version, header flags, size and
// the ordered frames it owns.
class TID3v2Tag {
 public:
  TID3v2Tag();
  ~TID3v2Tag();
  TID3v2Tag(const TID3v2Tag&) = delete;
  TID3v2Tag& operator=(const TID3v2Tag&) = delete;

  // Reading stops with code 12 (reported) when a tag holds more frames than this.
  static constexpr int kMaxFrameCount = 65536;

  // ---- reading ----
  // Declared sizes are never trusted: nothing larger than the stream holds is
  // allocated. Frames are read one at a time, straight from the stream; a
  // frame whose header or content would run past the end of the stream or the
  // tag's declared end is a read error (6). Opens the file read-only; codes 1
  // and 3 leave the object (frames, LastRead) as it was.
  // SkipPictureBodies leaves the picture bytes out (TReadMode); such a read
  // never allows a write.
  TResultCode ReadFromFile(const QString& fileName, TReadMode mode = TReadMode::Full);
  // Always reads from offset 0; afterwards the position is inside the tag.
  TResultCode ReadFromStream(QIODevice& stream, TReadMode mode = TReadMode::Full);
  // Reads the tag header and skips an extended header.
  TResultCode ReadHeader(QIODevice& stream);
  TResultCode ReadFrames(qint64 start, QIODevice& stream);
  void Clear();

  // The row's identifier for this tag's version; empty for other versions.
  QByteArray FrameIDFor(int row) const;

  bool UseCodePage() const { return UseCodePage_; }
  // Sets the field and the field of every frame already in Frames.
  void SetUseCodePage(bool on);

  // ---- text (frame rows of frame_ids.h) ----
  int IndexOfFrame(int row) const;
  QString GetFrameText(int row) const;
  void SetFrameText(int row, const QString& text);
  int IndexOfLanguageFrame(int row, const QByteArray& language, const QString& description) const;
  QString GetLanguageFrameText(int row, const QByteArray& language, const QString& description) const;
  void SetLanguageFrameText(int row, const QByteArray& language, const QString& description, const QString& text);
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
  std::vector<TID3v2Frame*> GetAllPictureFrames() const;
  // Removes and destroys the frame; returns its former index, or -1.
  int DeleteFrame(const TID3v2Frame* frame);
  int IndexOfPictureFrame(const QString& description) const;
  // source == nullptr means "no source".
  void AddPicture(const QByteArray& mimeType, quint8 pictureType, QByteArray* source, const QString& description);

  // ---- writing ----
  // Writes the tag back into the file it was read from, the file unchanged
  // since (device, inode, size, mtime, ctime; code 14 otherwise). A tag that
  // fits is written in place under the write-ahead journal (TWriteBatch: the
  // current job's batch when there is one, which commits it later, else a
  // batch of its own); identical bytes are not written (code 16). A tag that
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
  // Why the last WriteToFile refused (codes 14 and 15): one English sentence
  // naming the cause (and the offset where there is one); empty otherwise.
  QString WriteProblem() const { return writeProblem_; }
  // Why the last read does not allow writing the tag back (padding that
  // holds data, a declared end beyond the file, a read that ended with an
  // error); empty when the read was clean. Says nothing about the file's
  // identity, which WriteToFile checks itself.
  QString CleanReadProblem() const;

  // ---- fields ----
  std::vector<std::unique_ptr<TID3v2Frame>> Frames;
  bool Exists = false;
  quint8 Version = 3;
  quint8 Revision = 0;
  bool Unsynchronised = false;
  bool Compressed = false;
  bool ExtendedHeader = false;
  bool Experimental = false;
  bool Footer = false;
  bool UnknownFlags = false;
  qint32 Padding = 0;
  qint32 TagSize = 0;
  qint32 WrittenSize = 0;
  bool UsePadding = false;
  bool UseClusterSize = true;
  QString FileName;
  bool AlwaysWriteUnicode = false;
  TCodePage CodePage;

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
  } LastRead;

 private:
  struct TFrameArea;
  struct TPreparedWrite;
  // Renders the tag and decides in place or rewrite; 0 or the failure's code.
  TResultCode PrepareWrite(QIODevice& stream, TPreparedWrite& out);
  TResultCode RewriteFile(QFile& file, const QString& fileName, TPreparedWrite& prepared);
  TResultCode ParseFrames(const TFrameArea& area);
  // ReadFromStream, ReadHeader and ReadFrames with the stream's size taken
  // once by the caller.
  TResultCode ReadStream(QIODevice& stream, qint64 streamSize, TReadMode mode);
  TResultCode ReadHeaderSized(QIODevice& stream, qint64 streamSize);
  TResultCode ReadFramesSized(qint64 start, QIODevice& stream, qint64 streamSize, TReadMode mode);

  bool UseCodePage_ = false;
  QString writeProblem_;
};

// "(<index>)<genre>" for a genre of the genre list, else the genre unchanged.
QString GenreToTagText(const QString& genre);
// The genre that a "(<number>)" reference names, else the text unchanged.
QString TagTextToGenre(const QString& text);

// The 21 names of the ID3v2 picture types; type 3 is the front cover.
extern const std::array<const char*, 21> PictureTypeNames;

}  // namespace jz
