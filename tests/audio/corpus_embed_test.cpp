// A cover embedded into a copy of every real-world file of the peer library's
// test corpus (when the folder exists): either the write is refused and the
// file is unchanged, or every frame read before is still there with the same
// bytes (the replaced front cover excepted), the new cover is there for us
// and for TagLib, and the bytes behind the tag are unchanged.

#include "audio/audio_file.h"
#include "audio/cover_embedding.h"
#include "support/corpus.h"
#include "support/error_capture.h"
#include "support/tag_write_fixture.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace jz {
namespace {

using test::TTempDir;

struct TReadFrame {
  QByteArray Id;
  QByteArray Data;
};

struct TFileView {
  TResultCode Code = 0;
  bool Exists = false;
  qint64 TagEnd = 0;  // the first byte behind the tag
  std::vector<TReadFrame> Frames;
  int FrontCoverIndex = -1;  // the frame that an embed replaces
  QByteArray FrontCover;     // our picture's bytes when a front cover was found
};

TFileView ReadView(const QString& path) {
  TFileView v;
  TID3v2Tag tag;
  v.Code = tag.ReadFromFile(path);
  v.Exists = tag.Exists();
  if (tag.Exists()) v.TagEnd = qMin<qint64>(tag.TagSize(), QFileInfo(path).size());
  for (const auto& frame : tag.Frames()) v.Frames.push_back({frame->FrameID(), frame->Data()});
  int index = 0;
  for (const auto& frame : tag.Frames()) {
    if (frame->FrameID() == "APIC" || frame->FrameID() == "PIC") {
      const TPictureFields fields = frame->GetPicture();
      if (fields.Ok && fields.Type == kFrontCoverType) {
        v.FrontCoverIndex = index;
        v.FrontCover = fields.Bytes.toByteArray();
        break;
      }
    }
    ++index;
  }
  return v;
}

struct TCover {
  const char* Name;
  QByteArray Bytes;
};

// A small cover that fits into padded tags and a large one that never does.
std::vector<TCover> Covers() {
  const QByteArray jpegStart("\xFF\xD8\xFF\xE0", 4);
  return {{"small", jpegStart + test::NoisyBytes(600, 41)}, {"large", jpegStart + test::NoisyBytes(70000, 42)}};
}

TEST(CorpusEmbed, EveryFileKeepsItsFramesAndAudioOrIsLeftAlone) {
  const QDir corpus(QStringLiteral(JZ_CORPUS_DIR));
  JZ_SKIP_WITHOUT_CORPUS();
  const QFileInfoList files = corpus.entryInfoList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  test::TErrorCapture errors;  // broken files report what they could not read
  int written = 0, refused = 0;
  for (const TCover& cover : Covers()) {
    for (const QFileInfo& info : files) {
      SCOPED_TRACE(info.fileName().toStdString() + " with the " + cover.Name + " cover");
      TTempDir dir;
      const QByteArray original = TTempDir::Read(info.filePath());
      const QString path = dir.Write(info.fileName(), original);
      const TFileView before = ReadView(path);

      TAudioFile record;
      record.LoadFile(path);
      const TResultCode code = EmbedCover(record, "image/jpg", cover.Bytes).Code;
      EXPECT_EQ(dir.Entries(), QStringList{info.fileName()}) << "a temporary file was left";
      const QByteArray now = TTempDir::Read(path);
      if (code != rc::Success) {
        ++refused;
        EXPECT_EQ(now, original) << "refused with code " << int(code) << " but changed";
        continue;
      }
      ++written;
      const TFileView after = ReadView(path);
      ASSERT_EQ(after.Code, rc::Success);
      ASSERT_TRUE(after.Exists);
      EXPECT_EQ(after.FrontCover, cover.Bytes) << "our reader does not find the new cover";

      // Every frame read before, in its order, with the same bytes; the
      // replaced front cover and frames that a new tag adds aside.
      size_t next = 0;
      for (size_t i = 0; i < before.Frames.size(); ++i) {
        if (static_cast<int>(i) == before.FrontCoverIndex) continue;
        const TReadFrame& old = before.Frames[i];
        while (next < after.Frames.size() &&
               !(after.Frames[next].Id == old.Id && after.Frames[next].Data == old.Data)) {
          ++next;
        }
        EXPECT_LT(next, after.Frames.size()) << "frame " << i << " (" << old.Id.toStdString()
                                             << ") lost or changed";
        if (next < after.Frames.size()) ++next;
      }
      EXPECT_EQ(now.mid(after.TagEnd), original.mid(before.TagEnd)) << "the bytes behind the tag changed";

      // The peer finds the new cover too.
      const std::vector<test::TTagLibPicture> seen = test::TagLibPictures(path);
      EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& p) { return p.Bytes == cover.Bytes; }))
          << "TagLib does not see the new cover";
    }
  }
  EXPECT_GT(written, 0);
  RecordProperty("written", written);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace jz
