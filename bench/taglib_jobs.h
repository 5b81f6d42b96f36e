#pragma once
// The peer's side of the writing jobs, shared by the in-process benchmark and
// the whole-process TagLib program, so that both measure the same job.

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <string>

namespace jz::bench {

// The file's own ID3v2 version (2.3 or 2.4), as ours keeps it.
inline TagLib::ID3v2::Version SaveVersion(TagLib::ID3v2::Tag* tag) {
  return tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

// Replaces the first front cover (or adds one), described "artist : album"
// like ours, and saves the tag without audio properties.
inline bool TagLibEmbed(const std::string& path, const TagLib::String& mime, const TagLib::ByteVector& picture) {
  TagLib::MPEG::File file(path.c_str(), false);
  if (!file.isValid()) return false;
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  const TagLib::String description =
      tag->artist().isEmpty() || tag->album().isEmpty() ? TagLib::String() : tag->artist() + " : " + tag->album();
  TagLib::ID3v2::AttachedPictureFrame* front = nullptr;
  for (TagLib::ID3v2::Frame* f : tag->frameList("APIC")) {
    auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(f);
    if (p && p->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
      front = p;
      break;
    }
  }
  if (!front) {
    front = new TagLib::ID3v2::AttachedPictureFrame;
    front->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    tag->addFrame(front);
  }
  front->setMimeType(mime);
  front->setDescription(description);
  front->setPicture(picture);
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, SaveVersion(tag),
                   TagLib::File::DoNotDuplicate);
}

}  // namespace jz::bench
