#include "audio/cover_embedding.h"

#include "tags/id3v2_tag.h"

namespace jz {
namespace {

bool ReadCleanly(TResultCode code) {
  return code == rc::Success || code == rc::NoTag || code == rc::UnsupportedVersion;
}

// A refused write after a failed read is named by the read's code.
TResultCode WriteBack(TID3v2Tag& tag, const QString& fileName, TResultCode readCode) {
  const TResultCode writeCode = tag.WriteToFile(fileName);
  if (writeCode == rc::NotReadCleanly && !ReadCleanly(readCode)) return readCode;
  return writeCode;
}

}  // namespace

QString CoverDescription(const TAudioFile& record) {
  if (record.Artist.isEmpty() || record.Album.isEmpty()) return QString();
  return record.Artist + QStringLiteral(" : ") + record.Album;
}

TResultCode EmbedCover(const TAudioFile& record, const QByteArray& mimeType, const QByteArray& pictureBytes) {
  TID3v2Tag tag;
  const TResultCode readCode = tag.ReadFromFile(record.FileName);
  if (!tag.Exists) {
    // A new tag carries the record's metadata; an existing one keeps its texts.
    tag.SetArtist(record.Artist);
    tag.SetTitle(record.Title);
    tag.SetAlbum(record.Album);
    tag.SetTrack(QString::number(record.Track));
    tag.SetYear(record.Year);
    tag.SetComment(record.Comment);
    tag.SetGenre(record.Genre);
  }
  const QString description = CoverDescription(record);

  TID3v2Frame* frontCover = nullptr;
  for (TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    QByteArray mime;
    quint8 pictureType = 0;
    QByteArray sink;
    QString frameDescription;
    frame->GetPicture(mime, pictureType, sink, frameDescription);
    if (pictureType == kFrontCoverType) {
      frontCover = frame;
      break;
    }
  }
  if (frontCover != nullptr) {
    frontCover->SetPicture(mimeType, kFrontCoverType, pictureBytes, description);
  } else {
    QByteArray source = pictureBytes;
    tag.AddPicture(mimeType, kFrontCoverType, &source, description);
  }
  return WriteBack(tag, record.FileName, readCode);
}

TResultCode RemoveAllPictures(const TAudioFile& record) {
  TID3v2Tag tag;
  const TResultCode readCode = tag.ReadFromFile(record.FileName);
  if (!tag.Exists) return readCode == rc::Success ? rc::NoTag : readCode;
  for (TID3v2Frame* frame : tag.GetAllPictureFrames()) tag.DeleteFrame(frame);
  return WriteBack(tag, record.FileName, readCode);
}

}  // namespace jz
