#include "audio/cover_embedding.h"

#include "base/regular_file.h"
#include "base/text_codec.h"
#include "tags/frame_ids.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <QFile>

#include <memory>
#include <vector>

namespace jz {
namespace {

bool ReadCleanly(TResultCode code) {
  return code == rc::Success || code == rc::NoTag || code == rc::UnsupportedVersion;
}

// True when the last read leaves nothing unread that a write could lose.
bool ReadWasClean(const TID3v2Tag& tag, TResultCode readCode) {
  return ReadCleanly(readCode) && !tag.LastRead().EndBeyondStream && !tag.LastRead().PaddingNotZero &&
         !tag.CleanReadProblem().IsError();
}

// A refused write after a failed read is named by the read's code; a refusal
// carries the tag's reason why.
TFileOutcome WriteBack(TID3v2Tag& tag, const QString& fileName, TResultCode readCode) {
  TFileOutcome outcome{tag.WriteToFile(fileName), TCoreError()};
  if (outcome.Code == rc::NotReadCleanly || outcome.Code == rc::SizeOverflow) {
    outcome.Reason = tag.WriteProblem();
    if (!outcome.Reason.IsError()) outcome.Reason = tag.CleanReadProblem();
  }
  if (outcome.Code == rc::NotReadCleanly && !ReadCleanly(readCode)) outcome.Code = readCode;
  return outcome;
}

// Decides, from the file as it is now, whether a file without an ID3v2 tag
// may get one: only a regular file that holds MPEG audio does. Reads its
// ID3v1 tag on the way, the only real tag data such a file has.
TFileOutcome CheckForNewTag(const QString& fileName, TID3v1Tag& id3v1) {
  QFile file;
  const TOpenOutcome opened = OpenRegularFile(file, fileName, QIODevice::ReadOnly);
  switch (opened.Failure) {
    case TOpenFailure::None: break;
    case TOpenFailure::NotFound: return {rc::FileNotFound, {}};
    case TOpenFailure::NotRegular: return {rc::NotRegularFile, {}};
    case TOpenFailure::Failed:
      return {rc::CannotOpen, TCoreError(TErrorKind::TagFileNotOpened, fileName).WithErrno(opened.Errno)};
  }
  const qint64 size = file.size();
  if (size == 0) return {rc::EmptyFile, {}};
  id3v1.ReadFromStream(file, size);
  TMpegInfo mpeg;
  if (!file.seek(0) || mpeg.LoadFromStream(file, size) != rc::Success || mpeg.FirstHeaderPosition < 0)
    return {rc::NoAudio, {}};
  return {};
}

// A new tag takes the texts of the ID3v1 tag, decoded as the listing decodes
// them, in the order artist, title, album, track, year, comment, genre.
// Empty fields give no frame.
void SetTextsFromId3v1(TID3v2Tag& tag, const TID3v1Tag& id3v1) {
  if (!id3v1.Exists) return;
  const auto set = [&tag](void (TID3v2Tag::*setter)(const QString&), const QString& text) {
    if (!text.isEmpty()) (tag.*setter)(text);
  };
  set(&TID3v2Tag::SetArtist, id3v1.Artist());
  set(&TID3v2Tag::SetTitle, id3v1.Title());
  set(&TID3v2Tag::SetAlbum, id3v1.Album());
  if (id3v1.TrackNumber() != 0) tag.SetTrack(QString::number(id3v1.TrackNumber()));
  set(&TID3v2Tag::SetYear, TrimControls(DecodeWindows1252(id3v1.Year())));
  set(&TID3v2Tag::SetComment, id3v1.Comment());
  set(&TID3v2Tag::SetGenre, id3v1.Genre());
}

// The picture frame's description exactly as stored, blanks included:
// GetPicture trims it, but readers that key pictures by description (mutagen)
// compare what is stored. Empty for a frame whose content is not readable
// (compressed or encrypted) or too short to hold one.
QString StoredDescription(const TID3v2Frame& frame) {
  const QByteArray& data = frame.Data();
  if (!frame.Readable() || data.isEmpty()) return QString();
  const quint8 encoding = static_cast<quint8>(data[0]) <= 3 ? static_cast<quint8>(data[0]) : 0;
  qsizetype start = 0;
  if (frame.Version() == 2) {
    start = 5;
  } else {
    const qsizetype zero = data.indexOf('\0', 1);
    if (zero < 0) return QString();
    start = zero + 2;
  }
  if (start >= data.size()) return QString();
  const bool wide = encoding == 1 || encoding == 2;
  qsizetype end = start;
  if (wide) {
    while (end + 1 < data.size() && !(data[end] == '\0' && data[end + 1] == '\0')) end += 2;
  } else {
    while (end < data.size() && data[end] != '\0') ++end;
  }
  const QByteArrayView bytes(data.constData() + start, qMin(end, data.size()) - start);
  switch (encoding) {
    case 1:
    case 2: {
      bool bigEndian = encoding == 2;
      qsizetype i = 0;
      if (encoding == 1 && bytes.size() >= 2) {
        bigEndian = static_cast<quint8>(bytes[0]) == 0xFE && static_cast<quint8>(bytes[1]) == 0xFF;
        i = 2;
      }
      QString text;
      for (; i + 1 < bytes.size(); i += 2) {
        const quint8 a = static_cast<quint8>(bytes[i]), b = static_cast<quint8>(bytes[i + 1]);
        text.append(QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
      }
      return text;
    }
    case 3: return QString::fromUtf8(bytes);
    default: return DecodeLatin1(bytes);
  }
}

struct TPictureFrameInfo {
  TID3v2Frame* Frame = nullptr;
  quint8 Type = 0;
  QString Description;  // as stored
};

std::vector<TPictureFrameInfo> PictureFrames(TID3v2Tag& tag) {
  std::vector<TPictureFrameInfo> list;
  for (TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    TPictureFrameInfo info;
    info.Frame = frame;
    info.Type = frame->PictureType();
    info.Description = StoredDescription(*frame);
    list.push_back(std::move(info));
  }
  return list;
}

// Appends a new front cover. Not through AddPicture, which would set any
// frame whose (trimmed) description equals this one, whatever its type.
void AppendPicture(TID3v2Tag& tag, const QByteArray& mimeType, const QByteArray& pictureBytes,
                   const QString& description) {
  tag.NewFrame(tag.FrameIDFor(TFrameRow::Picture)).SetPicture(mimeType, kFrontCoverType, pictureBytes, description);
}

}  // namespace

TResultCode ReadTagForWrite(const TAudioFile& record, TID3v2Tag& tag) {
  TResultCode code = rc::Success;
  if (record.HeldTagRegion && record.HeldTagRegion->Path == record.FileName &&
      tag.ReadFromRegion(record.HeldTagRegion, TReadMode::Full, code)) {
    return code;
  }
  return tag.ReadFromFile(record.FileName);
}

QString CoverDescription(const TAudioFile& record) {
  if (record.Artist.isEmpty() || record.Album.isEmpty()) return QString();
  return record.Artist + QStringLiteral(" : ") + record.Album;
}

TFileOutcome EmbedCover(const TAudioFile& record, const QByteArray& mimeType, const QByteArray& pictureBytes) {
  return EmbedCover(record, [&](const TFrontCoverState&, QByteArray& mime, QByteArray& bytes) {
    mime = mimeType;
    bytes = pictureBytes;
    return true;
  });
}

TFileOutcome EmbedCover(const TAudioFile& record, const TCoverSupplier& supply) {
  TID3v2Tag tag;
  const TResultCode readCode = ReadTagForWrite(record, tag);
  if (!tag.Exists()) {
    TID3v1Tag id3v1;
    const TFileOutcome check = CheckForNewTag(record.FileName, id3v1);
    if (check.Code != rc::Success) return check;
    SetTextsFromId3v1(tag, id3v1);
  }

  const std::vector<TPictureFrameInfo> pictures = PictureFrames(tag);
  TID3v2Frame* frontCover = nullptr;
  for (const TPictureFrameInfo& picture : pictures) {
    if (picture.Type == kFrontCoverType) {
      frontCover = picture.Frame;
      break;
    }
  }
  // No other picture frame may hold the same description: readers that key
  // pictures by it would keep only one of them.
  QString description = CoverDescription(record);
  const auto taken = [&](const QString& text) {
    for (const TPictureFrameInfo& picture : pictures) {
      if (picture.Frame != frontCover && picture.Description == text) return true;
    }
    return false;
  };
  while (taken(description)) description += u' ';

  TFrontCoverState current;
  if (frontCover != nullptr) {
    const TPictureFields fields = frontCover->GetPicture();
    current.MimeType = fields.Mime;
    current.Bytes = fields.Bytes;
    current.Present = true;
    current.SameDescription = StoredDescription(*frontCover) == description;
  }
  QByteArray mimeType;
  QByteArray pictureBytes;
  if (!supply(current, mimeType, pictureBytes)) return {rc::OtherError, {}};

  if (frontCover != nullptr) {
    frontCover->SetPicture(mimeType, kFrontCoverType, pictureBytes, description);
  } else {
    AppendPicture(tag, mimeType, pictureBytes, description);
  }
  TFileOutcome outcome = WriteBack(tag, record.FileName, readCode);
  if (outcome.Code == rc::NothingToDo) outcome.ReadIdentity = tag.LastRead().Identity;
  return outcome;
}

TFileOutcome RemoveAllPictures(const TAudioFile& record) {
  TID3v2Tag tag;
  const TResultCode readCode = ReadTagForWrite(record, tag);
  if (!tag.Exists()) {
    // An empty file is no MP3 file at all, not one without a tag: say so.
    QFile file;
    if (OpenRegularFile(file, record.FileName, QIODevice::ReadOnly).Ok() && file.size() == 0)
      return {rc::EmptyFile, {}};
    return {readCode == rc::Success ? rc::NoTag : readCode, {}};
  }
  const std::vector<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
  // A tag read completely without a picture has nothing to remove. One not
  // read cleanly may hold pictures in what was not read: the write refuses
  // it and says why.
  if (pictures.empty() && ReadWasClean(tag, readCode)) return {rc::NothingToDo, {}};
  for (TID3v2Frame* frame : pictures) tag.DeleteFrame(frame);
  return WriteBack(tag, record.FileName, readCode);
}

}  // namespace jz
