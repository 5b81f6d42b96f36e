// Reads the peer library's real-world test files (when the folder exists):
// nothing may crash, results must be sane, and the known contents are found.

#include "support/corpus.h"
#include "support/error_capture.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

QString CorpusFile(const char* name) { return QDir(QStringLiteral(JZ_CORPUS_DIR)).filePath(QString::fromLatin1(name)); }

// Reads each file twice, by path and from a buffer with the same bytes, and wants the same outcome
// both ways. A failed read is acceptable; two readings that differ are not.
TEST(CorpusReadTest, EveryFileReadsSanely) {
  JZ_SKIP_WITHOUT_CORPUS();
  test::TErrorCapture errors;
  const QFileInfoList files = QDir(QStringLiteral(JZ_CORPUS_DIR)).entryInfoList(QDir::Files, QDir::Name);
  // Without this an empty folder would pass with nothing checked.
  ASSERT_FALSE(files.isEmpty());
  for (const QFileInfo& info : files) {
    SCOPED_TRACE(info.fileName().toStdString());
    TID3v2Tag fromFile;
    const TResultCode r = fromFile.ReadFromFile(info.filePath());
    EXPECT_TRUE(r == rc::Success || r == rc::ReadError || r == rc::NoTag || r == rc::UnsupportedVersion ||
                r == rc::CompressedTag || r == rc::OtherError)
        << int(r);

    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TID3v2Tag fromMemory;
    EXPECT_EQ(fromMemory.ReadFromStream(buffer), r);
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(fromMemory.Frames().size(), fromFile.Frames().size());
    for (size_t i = 0; i < fromFile.Frames().size(); ++i) {
      EXPECT_EQ(fromMemory.Frames()[i]->FrameID(), fromFile.Frames()[i]->FrameID());
      EXPECT_EQ(fromMemory.Frames()[i]->Data(), fromFile.Frames()[i]->Data());
    }
    EXPECT_EQ(fromMemory.TagSize(), fromFile.TagSize());
    EXPECT_EQ(fromMemory.Padding(), fromFile.Padding());

    if (fromFile.Exists()) {
      // A tag without frames or padding still has its 10-byte header.
      EXPECT_GE(fromFile.TagSize(), 10);
      EXPECT_GE(fromFile.Padding(), 0);
      EXPECT_LE(fromFile.Padding(), fromFile.TagSize());
      // Checked in both directions: the flag must be set for a tag that claims more bytes than the
      // file has, and clear for one that fits.
      EXPECT_EQ(fromFile.LastRead().EndBeyondStream, fromFile.TagSize() > info.size());
    } else {
      EXPECT_TRUE(fromFile.Frames().empty());
    }
    // A sum far above the file size would mean that bytes were handed out more than once.
    qint64 dataBytes = 0;
    for (const auto& f : fromFile.Frames()) {
      EXPECT_EQ(f->Version(), fromFile.Version());
      EXPECT_TRUE(IsValidFrameID(f->FrameID()));
      dataBytes += f->Data().size();
      // Text and picture access on whatever was read must not misbehave.
      (void)f->GetText();
      (void)f->GetLanguageText();
      (void)f->GetPicture();
      (void)f->PictureType();
    }
    EXPECT_LE(dataBytes, info.size() * 2);  // de-unsynchronised data never exceeds what the file holds by much
    (void)fromFile.Title();
    (void)fromFile.Genre();
    (void)fromFile.Comment();
  }
}

struct TKnownTitle {
  const char* file;
  int version;
  const char16_t* title;
};

TEST(CorpusReadTest, KnownTitles) {
  JZ_SKIP_WITHOUT_CORPUS();
  const TKnownTitle cases[] = {
      {"005411.id3", 4, u"Sunshine Superman"},        // v2.4 with plain 32-bit frame sizes
      {"unsynch.id3", 3, u"My babe just cares for me"},  // tag-level unsynchronisation
      {"unsynch24.id3", 4, u"Hi"},                     // frame-level unsynchronisation
      {"extended-header.mp3", 4, u"Druids"},
  };
  // Non-fatal checks that print the file name, so one bad file does not hide the results of the
  // others.
  for (const TKnownTitle& c : cases) {
    TID3v2Tag tag;
    EXPECT_EQ(tag.ReadFromFile(CorpusFile(c.file)), rc::Success) << c.file;
    EXPECT_EQ(tag.Version(), c.version) << c.file;
    EXPECT_EQ(tag.Title(), QString::fromUtf16(c.title)) << c.file;
  }
}

TEST(CorpusReadTest, NonSyncsafeSizesFindEveryFrame) {
  JZ_SKIP_WITHOUT_CORPUS();
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(CorpusFile("005411.id3")), rc::Success);
  const auto pictures = tag.GetAllPictureFrames();
  ASSERT_EQ(pictures.size(), 1u);
  // A syncsafe size keeps the top bit of each byte clear. EA has it set, so these bytes can only
  // be a plain 32-bit number.
  EXPECT_EQ(pictures[0]->StoredSize() & 0x80, 0x80u);  // the size bytes 00 00 8C EA as stored
  const TPictureFields fields = pictures[0]->GetPicture();
  EXPECT_TRUE(fields.Ok);
  // Read as a plain number the size is 0x8CEA = 36074. Taken seven bits at a time it would be 0x0C
  // * 128 + 0x6A = 1642, far too small for this check.
  EXPECT_GT(fields.Bytes.size(), 30000);
}

TEST(CorpusReadTest, ExtendedHeaderFile) {
  JZ_SKIP_WITHOUT_CORPUS();
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(CorpusFile("extended-header.mp3")), rc::Success);
  // The text fields below are found only if the reader steps over the extended header by its right
  // length.
  EXPECT_TRUE(tag.ExtendedHeader());
  EXPECT_EQ(tag.Artist(), "Excelsis");
  EXPECT_EQ(tag.Year(), "2013");
  EXPECT_EQ(tag.Track(), "03");  // as stored
}

TEST(CorpusReadTest, V22PictureFromITunes) {
  JZ_SKIP_WITHOUT_CORPUS();
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(CorpusFile("itunes10.mp3")), rc::Success);
  EXPECT_EQ(tag.Version(), 2);
  EXPECT_EQ(tag.Frames().size(), 23u);
  const auto pictures = tag.GetAllPictureFrames();
  ASSERT_EQ(pictures.size(), 1u);
  // Frame names of 2.2 have three letters and are kept as stored, not turned into APIC. The same
  // goes for the image format below, which is a three-letter code and not a MIME type.
  EXPECT_EQ(pictures[0]->FrameID(), "PIC");
  const TPictureFields fields = pictures[0]->GetPicture();
  EXPECT_TRUE(fields.Ok);
  EXPECT_EQ(fields.Mime, "PNG");
  EXPECT_EQ(fields.Type, 0);
  EXPECT_EQ(fields.Bytes.size(), 2315);
  // The signature shows that the image starts at the right byte, and the size above that it ends
  // there.
  EXPECT_TRUE(fields.Bytes.startsWith("\x89PNG\r\n\x1a\n"));
}

// Each block reads into a fresh tag, so nothing carries over from one damaged file to the next.
TEST(CorpusReadTest, HostileRealFiles) {
  JZ_SKIP_WITHOUT_CORPUS();
  test::TErrorCapture errors;
  {
    // The first frame's size (1) is smaller than its data length indicator.
    TID3v2Tag tag;
    EXPECT_EQ(tag.ReadFromFile(CorpusFile("broken-tenc.id3")), rc::OtherError);
    EXPECT_TRUE(tag.Frames().empty());
    // The capture was created just before, so the message comes from this read.
    EXPECT_EQ(errors.messages.size(), 1);
  }
  {
    TID3v2Tag tag;
    EXPECT_EQ(tag.ReadFromFile(CorpusFile("toc_many_children.mp3")), rc::Success);
    EXPECT_EQ(tag.Frames().size(), 130u);
  }
  {
    // The declared end lies beyond the end of the file.
    TID3v2Tag tag;
    // The result code is left open here; what counts is the state after the read.
    tag.ReadFromFile(CorpusFile("w000.mp3"));
    EXPECT_TRUE(tag.LastRead().EndBeyondStream);
    bool haveW000 = false;
    // Gathers over the whole list, as the position of the frame does not matter.
    for (const auto& f : tag.Frames()) haveW000 |= f->FrameID() == "W000";
    EXPECT_TRUE(haveW000);
  }
  {
    // A compressed picture stays as stored and unreadable.
    TID3v2Tag tag;
    tag.ReadFromFile(CorpusFile("compressed_id3_frame.mp3"));
    const auto pictures = tag.GetAllPictureFrames();
    ASSERT_FALSE(pictures.empty());
    // The frame is still listed among the pictures, so being in that list does not mean its
    // content can be used.
    EXPECT_FALSE(pictures[0]->Readable());
  }
}

}  // namespace
}  // namespace jz
