// The cover bytes the embed command writes: MIME type and scaling decisions.
#include "covers/cover_preparation.h"
#include "covers/picture_fixtures.h"
#include "covers/png_codec.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace jz {
namespace {

using namespace jz::test;

TEST(CoverSizeForIndex, TableAndFallback) {
  const int want[] = {0, 300, 240, 128, 64};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CoverSizeForIndex(i), want[i]);
  for (int i : {-1, 5, 99}) EXPECT_EQ(CoverSizeForIndex(i), 128) << i;
}

TEST(CoverMimeTypeForPath, OnlyPngAndJpgName) {
  EXPECT_EQ(CoverMimeTypeForPath(QStringLiteral("/a/x.png")), "image/png");
  EXPECT_EQ(CoverMimeTypeForPath(QStringLiteral("/a/x.PNG")), "image/png");
  EXPECT_EQ(CoverMimeTypeForPath(QStringLiteral("/a/x.jpg")), "image/jpg");
  EXPECT_EQ(CoverMimeTypeForPath(QStringLiteral("/a/x.JPG")), "image/jpg");
  for (const char* p : {"/a/x.jpeg", "/a/x.jfif", "/a/x.bmp", "/a/x", "/a.png/x"})
    EXPECT_TRUE(CoverMimeTypeForPath(QString::fromLatin1(p)).isEmpty()) << p;
}

enum class TKind { Unchanged, Jpeg, Png };

struct TPrepCase {
  const char* File;
  int Width, Height;
  int SizeIndex;
  const char* Mime;
  TKind Kind;
  int OutWidth, OutHeight;
  const char* Content = nullptr;  // the format the file holds, when its name says another: "png", "bmp", "jpg"
};

QByteArray FileBytes(const char* name, int w, int h) {
  const TPicture p = MakePattern(w, h);
  const QByteArray n = QByteArray(name).toLower();
  if (n.endsWith(".png")) {
    QByteArray out;
    EXPECT_TRUE(EncodePng(p, out).Ok());
    return out;
  }
  if (n.endsWith(".bmp")) {
    TBmpLayout s;
    s.Width = w, s.Height = h, s.BitsPerPixel = 24;
    s.Pixels = QByteArray((w * 3 + 3) / 4 * 4 * h, '\x22');
    return BmpBytes(s);
  }
  return JpegBytes(p);
}

class PrepareCoverTable : public testing::TestWithParam<TPrepCase> {};

TEST_P(PrepareCoverTable, MimeTypeAndBytes) {
  const TPrepCase& c = GetParam();
  TTempDir dir;
  const QByteArray original =
      FileBytes(c.Content ? (QByteArray("x.") + c.Content).constData() : c.File, c.Width, c.Height);
  const QString path = dir.Write(QString::fromLatin1(c.File), original);
  const TCoreResult<TPreparedCover> r = PrepareCover(path, c.SizeIndex);
  ASSERT_TRUE(r.Ok()) << r.Error().DebugString();
  EXPECT_EQ(r.Value().MimeType, QByteArray(c.Mime));
  switch (c.Kind) {
    case TKind::Unchanged: EXPECT_EQ(r.Value().Bytes, original); break;
    case TKind::Jpeg:
      EXPECT_TRUE(IsJpeg(r.Value().Bytes));
      EXPECT_NE(r.Value().Bytes, original);
      EXPECT_EQ(EncodedSize(r.Value().Bytes), (TImageSize{c.OutWidth, c.OutHeight}));
      break;
    case TKind::Png:
      EXPECT_TRUE(IsPng(r.Value().Bytes));
      EXPECT_EQ(EncodedSize(r.Value().Bytes), (TImageSize{c.OutWidth, c.OutHeight}));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, PrepareCoverTable,
    testing::Values(
        TPrepCase{"a.jpg", 1000, 800, 1, "image/jpg", TKind::Jpeg, 300, 240},        // scaled
        TPrepCase{"b.jpg", 300, 300, 1, "image/jpg", TKind::Unchanged, 0, 0},        // not larger: file bytes
        TPrepCase{"c.jpg", 1000, 200, 2, "image/jpg", TKind::Unchanged, 0, 0},       // not larger in height
        TPrepCase{"d.jpg", 301, 241, 2, "image/jpg", TKind::Jpeg, 240, 192},         // larger both ways
        TPrepCase{"e.png", 400, 300, 3, "image/png", TKind::Png, 128, 96},           // PNG stays PNG
        TPrepCase{"f.png", 400, 300, 0, "image/png", TKind::Unchanged, 0, 0},        // original size
        TPrepCase{"g.jpeg", 400, 400, 1, "image/jpg", TKind::Jpeg, 300, 300},        // no MIME: JPEG
        TPrepCase{"h.jpeg", 200, 100, 0, "image/jpg", TKind::Jpeg, 200, 100},        // re-encoded at full size
        TPrepCase{"i.bmp", 200, 100, 1, "image/jpg", TKind::Jpeg, 200, 100},         // too small: re-encoded
        TPrepCase{"j.bmp", 500, 400, 4, "image/jpg", TKind::Jpeg, 64, 51},
        TPrepCase{"k.JPG", 500, 400, 0, "image/jpg", TKind::Unchanged, 0, 0},        // capitals
        TPrepCase{"l.PNG", 500, 400, 1, "image/png", TKind::Png, 300, 240},
        TPrepCase{"m.jfif", 200, 200, 9, "image/jpg", TKind::Jpeg, 128, 128},        // other index: 128
        TPrepCase{"n.jpg", 129, 129, 7, "image/jpg", TKind::Jpeg, 128, 128},
        TPrepCase{"o.jpg", 128, 129, 3, "image/jpg", TKind::Unchanged, 0, 0},       // equal is not larger
        // The content decides the MIME type and the encoding, not the name.
        TPrepCase{"folder.jpg", 400, 300, 0, "image/png", TKind::Unchanged, 0, 0, "png"},
        TPrepCase{"folder.JPG", 500, 400, 1, "image/png", TKind::Png, 300, 240, "png"},
        TPrepCase{"p.png", 400, 300, 0, "image/jpg", TKind::Unchanged, 0, 0, "jpg"},
        TPrepCase{"q.png", 400, 300, 3, "image/jpg", TKind::Jpeg, 128, 96, "jpg"},
        TPrepCase{"r.jpg", 200, 100, 0, "image/jpg", TKind::Jpeg, 200, 100, "bmp"},    // a bitmap is re-encoded
        TPrepCase{"s.bmp", 200, 100, 0, "image/jpg", TKind::Jpeg, 200, 100, "png"},    // no MIME by name: JPEG
        TPrepCase{"t.jpeg", 400, 400, 2, "image/jpg", TKind::Jpeg, 240, 240, "png"}));

TEST(PrepareCover, ReadAndDecodeErrorsReachTheCaller) {
  TTempDir dir;
  const QByteArray jpeg = JpegBytes(MakePattern(400, 400));
  const QString damagedJpg = dir.Write(QStringLiteral("damaged.jpg"), jpeg.left(jpeg.size() / 3));
  const QString damagedBmp = dir.Write(QStringLiteral("damaged.bmp"), QByteArray("BM") + QByteArray(40, '\x01'));
  const QString gif = dir.Write(QStringLiteral("anim.gif"), jpeg);
  // A sub-folder whose name ends in a picture extension is listed as a
  // candidate; choosing it is an error, not a hang.
  ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("scans.jpg")));
  const QString folder = dir.File(QStringLiteral("scans.jpg"));
  EXPECT_FALSE(PrepareCover(folder, 0).Ok());
  for (const QString& path : {damagedJpg, damagedBmp, gif, dir.File(QStringLiteral("gone.jpg")), folder}) {
    const TCoreResult<TPreparedCover> r = PrepareCover(path, 1);
    EXPECT_FALSE(r.Ok()) << path.toStdString();
    EXPECT_EQ(r.Ok() ? QString() : r.Error().Path, path) << "the failure names the file";
  }
  // Also at original size, where the file's own bytes would be embedded:
  // they are decoded first.
  EXPECT_FALSE(PrepareCover(damagedJpg, 0).Ok());
  EXPECT_FALSE(PrepareCover(damagedBmp, 0).Ok());
  EXPECT_FALSE(PrepareCover(dir.File(QStringLiteral("gone.jpg")), 0).Ok());
}

}  // namespace
}  // namespace jz
