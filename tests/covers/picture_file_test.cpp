// Picture files and streams: format by content (else by extension or MIME
// type), scaling sizes and encodings, and the unscaled cover bytes.
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"
#include "covers/picture_fixtures.h"
#include "covers/png_codec.h"
#include "support/temp_dir.h"

#include <png.h>

#ifdef __unix__
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>

namespace jz {
namespace {

using namespace jz::test;

// A failed encoding is recorded but does not stop the test, since GoogleTest's ASSERT macros
// cannot be used in a function that returns a value.
QByteArray PngOf(const TPicture& p) {
  QByteArray out;
  EXPECT_TRUE(EncodePng(p, out).Ok());
  return out;
}

// A bitmap of one uniform colour, for tests where just format and size matter. Rows are rounded up
// to four bytes: a width of 33 needs 99 and gets 100. Both dimensions must be positive.
QByteArray BmpOf(int width, int height) {
  TBmpLayout s;
  s.Width = width, s.Height = height, s.BitsPerPixel = 24;
  const int stride = (width * 3 + 3) / 4 * 4;
  s.Pixels = QByteArray(stride * height, '\x40');
  return BmpBytes(s);
}

TEST(ScaledCoverSize, KeepsRatioAndRoundsHalvesToEven) {
  // The longer side takes the limit and the other follows in proportion: 500 x 400 gives 300 * 400
  // / 500 = 240. A half goes to the even neighbour, so 182.5 falls and 183.5 rises. The function
  // does not hold back from enlarging, as 200 x 100 shows, so a caller that does not want that has
  // to decide it beforehand. A side of 0 gives 0 x 0 instead of a division by zero.
  struct TCase {
    int Sw, Sh, Max, W, H;
  } cases[] = {
      {640, 480, 300, 300, 225}, {500, 400, 300, 300, 240}, {1000, 1001, 300, 300, 300},
      {365, 600, 300, 182, 300},  // 182.5 -> 182
      {600, 365, 300, 300, 182}, {1000, 800, 300, 300, 240}, {1000, 1000, 240, 240, 240},
      {367, 600, 300, 184, 300},  // 183.5 -> 184
      {1000, 3, 300, 300, 1},     // 0.9 -> 1
      {1000, 1, 300, 300, 0},     // 0.3 -> 0: refused by ScaleCoverToStream
      {200, 100, 300, 300, 150},  // would enlarge
      {0, 100, 300, 0, 0},
  };
  for (const TCase& c : cases) {
    const TScaledSize s = ScaledCoverSize(c.Sw, c.Sh, c.Max, c.Max);
    EXPECT_EQ(s.Width, c.W) << c.Sw << "x" << c.Sh;
    EXPECT_EQ(s.Height, c.H) << c.Sw << "x" << c.Sh;
  }
}

TEST(ScaleCoverToStream, MimeTypeChoosesTheEncoding) {
  const TPicture source = MakePattern(640, 480);
  // PNG is chosen by the exact lower-case "image/png". The other values here, including an empty
  // type, the capitals and the short "png", fall back to JPEG without an error.
  struct TCase {
    QByteArray Mime;
    bool Png;
  } cases[] = {{"image/png", true}, {"image/jpg", false}, {"", false}, {"IMAGE/PNG", false},
               {"image/jpeg", false}, {"png", false}};
  for (const TCase& c : cases) {
    // The old content must be replaced and not appended to; left in front, it would hide the
    // signature that the checks below look for.
    QByteArray out = "old";
    ASSERT_TRUE(ScaleCoverToStream(source, c.Mime, out, 300, 300).Ok()) << c.Mime.constData();
    EXPECT_EQ(IsPng(out), c.Png) << c.Mime.constData();
    EXPECT_EQ(IsJpeg(out), !c.Png) << c.Mime.constData();
    EXPECT_EQ(EncodedSize(out), (TImageSize{300, 225})) << c.Mime.constData();
  }
}

TEST(ScaleCoverToStream, PngOutputIsRgb8WithoutAlpha) {
  TPngLayout shape;
  shape.Width = 40, shape.Height = 20, shape.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  const TCoreResult<TPicture> withAlpha = DecodePng(PngBytes(shape, [](int, int) {
    // Alpha 0x8000 is 128 at 8 bits, so white over black becomes 128. The picture is uniform, so
    // scaling cannot change that value and the final check can be exact.
    return std::array<std::uint16_t, 4>{0xFFFF, 0xFFFF, 0xFFFF, 0x8000};
  }));
  ASSERT_TRUE(withAlpha.Ok());
  QByteArray out;
  ASSERT_TRUE(ScaleCoverToStream(withAlpha.Value(), "image/png", out, 10, 10).Ok());
  EXPECT_EQ(EncodedSize(out), (TImageSize{10, 5}));
  EXPECT_EQ(out[24], 8);
  EXPECT_EQ(out[25], 2);
  EXPECT_EQ(out[28], 0);
  // Colour type 2 rules out an alpha channel, but an RGB file could still declare transparency in
  // a tRNS chunk, so its absence is checked separately.
  EXPECT_FALSE(out.contains("tRNS"));
  const TCoreResult<TPicture> back = DecodePng(out);
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ(back.Value().Pixels[0], 128) << "half-transparent white over black";
}

TEST(ScaleCoverToStream, EmptyPictureLeavesBufferAndZeroSideIsAnError) {
  QByteArray out = "keep";
  // An empty picture counts as success with nothing to write: the buffer keeps its bytes, so Ok
  // alone does not tell a caller that there is new output.
  EXPECT_TRUE(ScaleCoverToStream(TPicture{}, "image/jpg", out, 300, 300).Ok());
  EXPECT_EQ(out, "keep");
  // A picture of 1000 x 1 scales to 300 x 0.3, and the height rounds to 0. Its pixels are never
  // filled in, because the size alone decides the refusal.
  const TCoreResult<TPicture> thin = [] {
    TPicture p;
    p.Allocate(1000, 1);
    return TCoreResult<TPicture>(p);
  }();
  const TCoreStatus s = ScaleCoverToStream(thin.Value(), "image/jpg", out, 300, 300);
  EXPECT_FALSE(s.Ok());
  // The numbers are the source width and height followed by the two limits, in that order.
  EXPECT_EQ(s.Error(), TCoreError(TErrorKind::ScaleToNothing).WithNumber(1000, 1, 300, 300));
  EXPECT_EQ(out, "keep");
  EXPECT_FALSE(ScaleCoverToStream(MakePattern(10, 10), "image/jpg", out, 0, 0).Ok());
}

TEST(LoadPictureFromStream, MimeTableAndCaseRules) {
  const TPicture source = MakePattern(12, 8);
  const QByteArray jpeg = JpegBytes(source), png = PngOf(source), bmp = BmpOf(12, 8);
  // Result and Decoded are separate because there are three outcomes: decoded, nothing recognised
  // (true, but an empty picture) and failed. The type matters just when the content has no known
  // signature. Empty bytes therefore fail as "image/png", which names a decoder, but pass as
  // "jpeg", which is not a known type. Bytes starting with "BM" fail even as "image/gif", because
  // the content has already chosen the bitmap decoder.
  struct TCase {
    QByteArray Mime;
    QByteArray Bytes;
    bool Result;
    bool Decoded;
  } cases[] = {
      {"image/jpeg", jpeg, true, true}, {"image/jpg", jpeg, true, true},   {"JPG", jpeg, true, true},
      {"jpg", jpeg, true, true},        {"jPg", jpeg, true, true},         {"image/png", png, true, true},
      {"PNG", png, true, true},         {"png", png, true, true},          {"image/bmp", bmp, true, true},
      {"bmp", bmp, true, true},         {"BMP", bmp, true, true},
      // The content decides whatever the MIME type says: a PNG labelled
      // image/jpeg is common.
      {"image/jpeg", png, true, true},  {"image/png", jpeg, true, true},  {"image/bmp", png, true, true},
      {"image/gif", jpeg, true, true},  {"", png, true, true},            {"IMAGE/JPEG", bmp, true, true},
      // Unknown content and an unknown type: nothing decoded, but no failure either.
      {"image/gif", "GIF89a\x01\x00", true, false}, {"", "plain text", true, false},
      {"IMAGE/JPEG", "????", true, false},           {"jpeg", QByteArray(), true, false},
      // Content that does not decode: a failure, target emptied.
      {"image/jpeg", jpeg.left(jpeg.size() / 2), false, false}, {"image/png", png.left(30), false, false},
      {"image/png", QByteArray(), false, false},                 {"image/jpeg", "plain text", false, false},
      {"image/gif", "BM" + QByteArray(20, '\x01'), false, false},
  };
  for (const TCase& c : cases) {
    // The target starts out filled, so a call that returned early without clearing it would be
    // noticed.
    TPicture target = MakePattern(3, 3);  // stale content must go
    EXPECT_EQ(LoadPictureFromStream(c.Bytes, c.Mime, target), c.Result) << "'" << c.Mime.constData() << "'";
    EXPECT_EQ(!target.IsEmpty(), c.Decoded) << "'" << c.Mime.constData() << "'";
    if (c.Decoded) {
      EXPECT_EQ(target.Width, 12);
      EXPECT_EQ(target.Height, 8);
    } else {
      // Callers can rely on an empty target whenever nothing was decoded, whether the call
      // returned true or false.
      EXPECT_EQ(target.Width, 0);
      EXPECT_TRUE(target.Pixels.empty());
    }
  }
}

// Only the picture names are picture files; their content decides how they
// are decoded.
TEST(LoadPictureFile, PictureNamesDecodedByContent) {
  TTempDir dir;
  const TPicture source = MakePattern(20, 10);
  const QByteArray jpeg = JpegBytes(source), png = PngOf(source), bmp = BmpOf(20, 10);
  // The name is a gate and the content picks the decoder. A good JPEG is refused as k.gif, noext
  // or l.jpg.txt, where the last extension counts, while a PNG named i.jpg loads.
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    bool Ok;
  } cases[] = {
      {"a.jpg", jpeg, true},  {"b.JPEG", jpeg, true}, {"c.JFIF", jpeg, true}, {"d.png", png, true},
      {"e.Png", png, true},   {"f.bmp", bmp, true},   {"g.BMP", bmp, true},
      {"h.png", jpeg, true},  // content that does not match the extension
      {"i.jpg", png, true},   {"j.bmp", jpeg, true},  {"folder.jpg", png, true}, {"k.jpeg", bmp, true},
      {"k.gif", jpeg, false}, {"noext", jpeg, false}, {"l.jpg.txt", jpeg, false}, {"m.jpg", QByteArray(), false},
      {"n.jpg", "plain text", false}, {"o.png", png.left(png.size() / 2), false},
  };
  for (const TCase& c : cases) {
    // The files stay in the directory after the loop; the checks below load n.jpg and k.gif again
    // by name.
    const QString path = dir.Write(QString::fromLatin1(c.Name), c.Bytes);
    const TCoreResult<TPicture> r = LoadPictureFile(path);
    EXPECT_EQ(r.Ok(), c.Ok) << c.Name << ": " << (r.Ok() ? "" : r.Error().DebugString());
    if (r.Ok()) {
      EXPECT_EQ(r.Value().Width, 20) << c.Name;
      EXPECT_EQ(r.Value().Height, 10) << c.Name;
    } else {
      EXPECT_NE(r.Error().Kind, TErrorKind::None) << c.Name;
      EXPECT_EQ(r.Error().Path, path) << c.Name;
    }
  }
  // Without a known signature the extension's format is named.
  const TCoreResult<TPicture> text = LoadPictureFile(dir.File("n.jpg"));
  // Plain text has no signature, so the .jpg extension sends it to the JPEG decoder, and the error
  // comes from there.
  EXPECT_EQ(text.Error().Kind, TErrorKind::JpegLibrary) << text.Error().DebugString();
  EXPECT_EQ(text.Error().Format, QStringLiteral("JPEG"));
  const TCoreResult<TPicture> gif = LoadPictureFile(dir.File("k.gif"));
  EXPECT_EQ(gif.Error().Kind, TErrorKind::PictureExtensionUnknown) << gif.Error().DebugString();
  // For an unknown extension the System field holds the extension itself, including its dot.
  EXPECT_EQ(gif.Error().System, QStringLiteral(".gif"));
  const TCoreResult<TPicture> missing = LoadPictureFile(dir.File("missing.jpg"));
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Error().Kind, TErrorKind::PictureNotReadable) << missing.Error().DebugString();
  EXPECT_EQ(missing.Error().Path, dir.File("missing.jpg"));
  // The system's error number has to be stored at the moment the open fails, before later calls
  // can overwrite errno.
  EXPECT_EQ(missing.Error().SystemError, ENOENT);
}

TEST(PictureFormatOfContent, Signatures) {
  const TPicture source = MakePattern(4, 4);
  EXPECT_EQ(PictureFormatOfContent(JpegBytes(source)), TPictureFormat::Jpeg);
  EXPECT_EQ(PictureFormatOfContent(PngOf(source)), TPictureFormat::Png);
  EXPECT_EQ(PictureFormatOfContent(BmpOf(4, 4)), TPictureFormat::Bmp);
  // Signatures that are cut short or nearly right. FF D8 alone is not enough for JPEG, nor a lone
  // B for a bitmap, and input shorter than a signature, even empty, must give None without reading
  // past its end.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\xFF\xD8"), QByteArray("\x89PN"), QByteArray("B"),
                                  QByteArray("GIF89a"), QByteArray("\xFF\xD9\xFF")}) {
    EXPECT_EQ(PictureFormatOfContent(bytes), TPictureFormat::None) << bytes.toHex().constData();
  }
}

TEST(ReadPictureFile, TheBytesDecodedAreTheBytesRead) {
  TTempDir dir;
  const QByteArray png = PngOf(MakePattern(9, 7));
  // The name says JPEG and the bytes are PNG. The result must report the format found in the
  // content and hand back the file's bytes unchanged beside the decoded picture, so a caller can
  // use both without reading the file a second time.
  const TCoreResult<TPictureFileContent> r = ReadPictureFile(dir.Write(QStringLiteral("folder.jpg"), png));
  ASSERT_TRUE(r.Ok()) << r.Error().DebugString();
  EXPECT_EQ(r.Value().Bytes, png);
  EXPECT_EQ(r.Value().Format, TPictureFormat::Png);
  EXPECT_EQ(r.Value().Picture.Width, 9);
  EXPECT_EQ(r.Value().Picture.Height, 7);
}

#ifdef __unix__
TEST(LoadPictureFile, NonRegularFilesAreRefusedWithoutReading) {
  TTempDir dir;
  const QString fifo = dir.File(QStringLiteral("pipe.jpg"));
  // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
  // here, so a plain open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(LoadPictureFile(fifo).Ok()) << "must not block waiting for a writer";
  QByteArray out = "old";
  EXPECT_FALSE(CoverFileToStream(fifo, "image/jpg", out).Ok());
  // The refusal comes before the output is touched, so the earlier content survives.
  EXPECT_EQ(out, "old");
}
#endif

TEST(CoverFileToStream, BytesUnchangedWithMimeTypeElseJpegOfTheWholePicture) {
  TTempDir dir;
  const TPicture source = MakePattern(33, 21);
  const QByteArray jpeg = JpegBytes(source);
  const QString jpegAsPng = dir.Write(QStringLiteral("really-a-jpeg.png"), jpeg);
  QByteArray out = "old";
  // With a MIME type given, the file's bytes are passed on as they are, even though this type does
  // not match them.
  ASSERT_TRUE(CoverFileToStream(jpegAsPng, "image/png", out).Ok());
  EXPECT_EQ(out, jpeg) << "bytes are not compared with the MIME type";

  // With an empty MIME type the picture is decoded and written as JPEG at its full 33 x 21,
  // whatever format it had. The nested conditional gives each file the content its name promises.
  for (const char* name : {"x.jpeg", "x.bmp", "x.png"}) {
    const QString path = dir.Write(QString::fromLatin1(name), QByteArray(name).endsWith("bmp")   ? BmpOf(33, 21)
                                                             : QByteArray(name).endsWith("png") ? PngOf(source)
                                                                                                : jpeg);
    QByteArray encoded = "old";
    ASSERT_TRUE(CoverFileToStream(path, QByteArray(), encoded).Ok()) << name;
    EXPECT_TRUE(IsJpeg(encoded)) << name;
    EXPECT_EQ(EncodedSize(encoded), (TImageSize{33, 21})) << name;
  }

  // One buffer goes through all three failures, so a single comparison at the end shows that none
  // of them changed it.
  QByteArray kept = "old";
  EXPECT_FALSE(CoverFileToStream(dir.File("gone.jpg"), "image/jpg", kept).Ok());
  EXPECT_FALSE(CoverFileToStream(dir.File("gone.jpg"), QByteArray(), kept).Ok());
  // The first 100 bytes can be read but not decoded, so this failure comes later than that of the
  // missing file. The output must be replaced after success, not cleared at the start.
  const QString damaged = dir.Write(QStringLiteral("damaged.jpeg"), jpeg.left(100));
  EXPECT_FALSE(CoverFileToStream(damaged, QByteArray(), kept).Ok());
  EXPECT_EQ(kept, "old");
}

// The formats that names and MIME types name: extensions in any letter case;
// full MIME types exactly, the three-letter v2.2 forms in any letter case.
TEST(PictureFormatNames, ExtensionsAndMimeTypes) {
  using F = TPictureFormat;
  // The dot is part of the extension and nothing is trimmed: "jpg" without it and ".jpg " with a
  // trailing space are both unknown.
  const std::pair<const char*, F> extensions[] = {
      {".jpg", F::Jpeg}, {".JPEG", F::Jpeg}, {".jfif", F::Jpeg}, {".Png", F::Png}, {".bmp", F::Bmp},
      {".gif", F::None}, {"jpg", F::None},   {"", F::None},      {".jpg ", F::None},
  };
  for (const auto& [extension, format] : extensions) EXPECT_EQ(FormatForExtension(extension), format) << extension;
  // This table is separate from the extensions: "jpeg" is no MIME type here although ".jpeg" is a
  // known extension. Such unknown types are the ones for which LoadPictureFromStream reports
  // success without a picture when the content is not recognised either.
  const std::pair<const char*, F> mimes[] = {
      {"image/jpeg", F::Jpeg}, {"image/jpg", F::Jpeg}, {"JPG", F::Jpeg},      {"jpg", F::Jpeg},
      {"image/png", F::Png},   {"png", F::Png},        {"image/bmp", F::Bmp}, {"Bmp", F::Bmp},
      {"IMAGE/JPEG", F::None}, {"image/gif", F::None}, {"", F::None},         {"jpeg", F::None},
  };
  for (const auto& [mime, format] : mimes) EXPECT_EQ(FormatForMimeType(mime), format) << mime;
}

}  // namespace
}  // namespace jz
