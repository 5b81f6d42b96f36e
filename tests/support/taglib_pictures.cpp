/*
 * Reads a file's pictures through TagLib and copies them into Qt values, so the result outlives
 * the TagLib file, which is closed on return. The front cover lookup searches that same list.
 */
#include "support/taglib_pictures.h"

#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace jz::test {

std::vector<TTagLibPicture> TagLibPictures(const QString& path) {
  std::vector<TTagLibPicture> out;
  TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
  // With false TagLib creates no empty tag, so a missing one shows as null.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (tag == nullptr) return out;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    // TagLib can hold a frame it cannot decode as another class; the cast then gives null.
    const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (picture == nullptr) continue;
    const TagLib::ByteVector bytes = picture->picture();
    out.push_back({QByteArray(picture->mimeType().toCString()), static_cast<int>(picture->type()),
                   QString::fromStdWString(picture->description().toWString()),
                   QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))});
  }
  return out;
}

std::optional<TTagLibPicture> TagLibFrontCover(const QString& path) {
  for (TTagLibPicture& picture : TagLibPictures(path)) {
    if (picture.Type == TagLib::ID3v2::AttachedPictureFrame::FrontCover) return std::move(picture);
  }
  return std::nullopt;
}

}  // namespace jz::test
