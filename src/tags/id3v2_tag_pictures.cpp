/*
 * Finds, lists, adds and removes the picture frames in a tag's frame list, which also holds its
 * other frames. Lookup goes by frame ID and then description, and the first match wins. Adding and
 * removing by description share that lookup, so both act on the same frame. All changes stay in
 * memory.
 */
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

namespace jz {

// The position is the picture type number, so type 3 gives "Cover (front)". Types above 20 have no
// entry; check the range before indexing.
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

namespace {

// The picture frames of a frame list, as the pointer type the caller may have.
template <typename TPointer, typename TList>
std::vector<TPointer> PictureFramesOf(const TList& frames, const QByteArray& id) {
  // These are borrowed pointers: frames_ keeps the smart pointers, so don't use one after its
  // frame is erased.
  std::vector<TPointer> list;
  for (const auto& frame : frames) {
    if (frame->FrameID() == id) list.push_back(frame.get());
  }
  return list;
}

}  // namespace

std::vector<const TID3v2Frame*> TID3v2Tag::GetAllPictureFrames() const {
  return PictureFramesOf<const TID3v2Frame*>(frames_, FrameIDFor(TFrameRow::Picture));
}

std::vector<TID3v2Frame*> TID3v2Tag::GetAllPictureFrames() {
  return PictureFramesOf<TID3v2Frame*>(frames_, FrameIDFor(TFrameRow::Picture));
}

// Matches by address without dereferencing the argument, and returns the index the frame had, or
// -1. Later frames move down by one.
int TID3v2Tag::DeleteFrame(const TID3v2Frame* frame) {
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].get() == frame) {
      frames_.erase(frames_.begin() + qsizetype(i));
      return int(i);
    }
  }
  return -1;
}

int TID3v2Tag::IndexOfPictureFrame(const QString& description) const {
  const QByteArray id = FrameIDFor(TFrameRow::Picture);
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i]->FrameID() != id) continue;
    // "*" takes the first picture whatever its description; an empty description matches only an
    // empty one.
    if (description == QLatin1String("*")) return int(i);
    if (frames_[i]->GetPicture().Description == description) return int(i);
  }
  return -1;
}

void TID3v2Tag::AddPicture(const QByteArray& mimeType, quint8 pictureType, const QByteArray& source,
                           const QString& description) {
  const int i = IndexOfPictureFrame(description);
  if (i >= 0) {
    TID3v2Frame& frame = *frames_[size_t(i)];
    // A copy: SetPicture replaces the data that the old fields view.
    const TPictureFields old = frame.GetPicture();
    const QString desc = description == QLatin1String("*") ? old.Description : description;
    const QByteArray mime = mimeType == "*" ? old.Mime : mimeType;
    // An empty source keeps the old image bytes, but the type is always replaced.
    frame.SetPicture(mime, pictureType, source.isEmpty() ? old.Bytes : QByteArrayView(source), desc);
    return;
  }
  if (source.isEmpty()) return;
  const QString desc = description == QLatin1String("*") ? QString() : description;
  const QByteArray mime = mimeType == "*" ? QByteArray("image/jpeg") : mimeType;
  NewFrame(FrameIDFor(TFrameRow::Picture)).SetPicture(mime, pictureType, source, desc);
}

void TID3v2Tag::RemovePicture(const QString& description) {
  const int i = IndexOfPictureFrame(description);
  if (i >= 0) frames_.erase(frames_.begin() + i);
}

}  // namespace jz
