// The MPEG scan and the ID3v1 reader over the peer library's real-world test
// files: nothing crashes, results are sane, and where TagLib finds the same
// stream it sees the same format.

#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include "support/corpus.h"
#include "support/error_capture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

namespace jz {
namespace {

TEST(MpegCorpus, EveryFileScansSanelyAndAgreesWithTagLib) {
  const QDir corpus(QStringLiteral(JZ_CORPUS_DIR));
  JZ_SKIP_WITHOUT_CORPUS();
  test::TErrorCapture errors;
  int compared = 0;
  for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
    SCOPED_TRACE(name.toStdString());
    const QString path = corpus.filePath(name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    TID3v1Tag v1;
    const TResultCode r1 = v1.ReadFromStream(file);
    EXPECT_TRUE(r1 == rc::Success || r1 == rc::NoTag || r1 == rc::ReadError) << int(r1);

    TID3v2Tag v2;
    v2.ReadFromStream(file);
    const qint64 start = v2.Exists() ? qMax<qint64>(0, v2.TagSize()) : 0;
    TMpegInfo info;
    TResultCode rm = rc::NoMpegFrame;
    if (file.seek(qMin(start, file.size()))) rm = info.LoadFromStream(file);
    ASSERT_TRUE(rm == rc::Success || rm == rc::NoMpegFrame);
    EXPECT_EQ(info.FileSize, file.size());
    if (rm == rc::Success) {
      EXPECT_TRUE(info.Valid);
      EXPECT_GE(info.FirstHeaderPosition, start);
      EXPECT_LT(info.FirstHeaderPosition + 3, info.FileSize);
      EXPECT_GE(info.Duration, 0);
      EXPECT_GT(info.Bitrate, 0);
      EXPECT_GE(info.Header.Version, 1);
      EXPECT_LE(info.Header.Version, 3);
      EXPECT_GE(info.Header.Layer, 1);
      EXPECT_LE(info.Header.Layer, 3);
    } else {
      EXPECT_EQ(info.FirstHeaderPosition, -1);
    }

    TagLib::MPEG::File peer(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!peer.isValid()) continue;
    if (const TagLib::ID3v1::Tag* t = peer.ID3v1Tag(false); t != nullptr && r1 == rc::Success) {
      EXPECT_EQ(v1.Title(), QString::fromStdWString(t->title().toWString()));
      EXPECT_EQ(v1.Artist(), QString::fromStdWString(t->artist().toWString()));
    }
    const TagLib::MPEG::Properties* p = peer.audioProperties();
    if (rm != rc::Success || p == nullptr || p->sampleRate() == 0) continue;
    const int peerVersion = p->version() == TagLib::MPEG::Header::Version1   ? 1
                            : p->version() == TagLib::MPEG::Header::Version2 ? 2
                                                                             : 3;
    EXPECT_EQ(info.Header.Version, peerVersion);
    EXPECT_EQ(info.Header.Layer, p->layer());
    EXPECT_EQ(info.Header.SampleRate, p->sampleRate());
    // TagLib may take another frame as the first one (it reads an average
    // over several); the channel mode is compared where both agree on the
    // bitrate, that is where they look at the same kind of frame.
    if (p->bitrate() == info.Bitrate) {
      EXPECT_EQ(int(info.Header.ChannelMode), int(p->channelMode()));
    }
    ++compared;
  }
  EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace jz
