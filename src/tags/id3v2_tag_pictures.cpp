#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

namespace jz {

const std::array<const char*, 21> PictureTypeNames = {
    "Other",
    "32x32 pixels file icon (PNG only)",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. lable side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

std::vector<TID3v2Frame*> TID3v2Tag::GetAllPictureFrames() const {
  const QByteArray id = FrameIDFor(frPicture);
  std::vector<TID3v2Frame*> list;
  for (const auto& frame : Frames) {
    if (frame->FrameID == id) list.push_back(frame.get());
  }
  return list;
}

int TID3v2Tag::DeleteFrame(const TID3v2Frame* frame) {
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i].get() == frame) {
      Frames.erase(Frames.begin() + qsizetype(i));
      return int(i);
    }
  }
  return -1;
}

int TID3v2Tag::IndexOfPictureFrame(const QString& description) const {
  const QByteArray id = FrameIDFor(frPicture);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameID != id) continue;
    if (description == QLatin1String("*")) return int(i);
    if (Frames[i]->PictureFields().Description == description) return int(i);
  }
  return -1;
}

void TID3v2Tag::AddPicture(const QByteArray& mimeType, quint8 pictureType, QByteArray* source,
                           const QString& description) {
  const int i = IndexOfPictureFrame(description);
  if (i >= 0) {
    TID3v2Frame& frame = *Frames[size_t(i)];
    if (source == nullptr) {
      Frames.erase(Frames.begin() + i);
      return;
    }
    QByteArray mime = mimeType;
    QString desc = description;
    if (desc == QLatin1String("*") || mime == "*" || source->isEmpty()) {
      const TPictureFields old = frame.PictureFields();
      if (desc == QLatin1String("*")) desc = old.Description;
      if (mime == "*") mime = old.Mime;
      if (source->isEmpty()) *source = old.Bytes.toByteArray();
    }
    frame.SetPicture(mime, pictureType, *source, desc);
    return;
  }
  if (source == nullptr || source->isEmpty()) return;
  auto frame = std::make_unique<TID3v2Frame>(FrameIDFor(frPicture), Version);
  frame->AlwaysWriteUnicode = AlwaysWriteUnicode;
  frame->CodePage = CodePage;
  frame->UseCodePage = UseCodePage_;
  const QString desc = description == QLatin1String("*") ? QString() : description;
  const QByteArray mime = mimeType == "*" ? QByteArray("image/jpeg") : mimeType;
  frame->SetPicture(mime, pictureType, *source, desc);
  Frames.push_back(std::move(frame));
}

}  // namespace jz
