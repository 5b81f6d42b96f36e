/*
 * Builds MP3 files in memory from an index and the album options, and pictures from a size and a
 * seed, then writes them to disk. AlbumFileBytes picks the tag features for an index and joins the
 * parts in file order: ID3v2 tag, audio frames, ID3v1 tag. Pictures pass from PictureRgb as packed
 * RGB bytes into EncodeJpeg or EncodePng, for the cover files as well as for the cover inside the
 * tags. That embedded cover is the one thing kept between calls; each random sequence starts from
 * its own seed, so the order of calls does not change the bytes.
 */
#include "album_generator.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace jz::bench {
namespace {

// xorshift32: small, fast and the same everywhere.
class TRandom {
 public:
  // A state of zero would stay zero through every shift and xor, so a zero seed is replaced by a
  // fixed non-zero one.
  explicit TRandom(quint32 seed) : state_(seed ? seed : 0x9E3779B9u) {}
  quint32 Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  void Fill(char* out, qsizetype n) {
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
      const quint32 v = Next();
      std::memcpy(out + i, &v, 4);
    }
    // The one to three bytes left over take the low byte of one fresh number each. A 417-byte
    // frame has a 413-byte body: 103 whole words and one such byte.
    for (; i < n; ++i) out[i] = static_cast<char>(Next());
  }

 private:
  quint32 state_;
};


// 2.3 texts as UTF-16 with byte order mark, 2.4 texts as UTF-8.
QByteArray TextContent(int version, const QString& text) {
  // The first byte of an ID3v2 text frame names its encoding: 3 is UTF-8, 1 is UTF-16 with a byte
  // order mark. UTF-8 exists from version 2.4 on, hence the split.
  QByteArray out;
  if (version == 4) {
    out.append('\x03');
    out += text.toUtf8();
  } else {
    out.append('\x01');
    out.append("\xFF\xFE", 2);
    // size() counts 16-bit units, so the byte length is twice that. No terminator is added; the
    // frame size ends the text.
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  return out;
}

QByteArray Id3v1Bytes(int index) {
  // ID3v1 is a fixed 128-byte block with fields at fixed offsets. Zero-filling it first pads the
  // short strings and leaves byte 125 zero, which is what marks byte 126 as a track number.
  QByteArray v1(128, '\0');
  std::memcpy(v1.data(), "TAG", 3);
  const QByteArray title = QStringLiteral("Track %1").arg(index + 1).toLatin1();
  // The title field is 30 bytes wide; a longer title is cut so that it cannot run into the artist
  // at offset 33.
  std::memcpy(v1.data() + 3, title.constData(), static_cast<size_t>(qMin<qsizetype>(30, title.size())));
  std::memcpy(v1.data() + 33, "The Benchmarks", 14);
  std::memcpy(v1.data() + 63, "Five Megabytes Each", 19);
  std::memcpy(v1.data() + 93, "2026", 4);
  v1[126] = static_cast<char>(index + 1);  // ID3v1.1 track
  v1[127] = 17;                             // Rock
  return v1;
}

const QByteArray& EmbeddedCover() {
  // Encoded on the first call and then shared, so that an album with many covers pays for one JPEG
  // encoding.
  static const QByteArray cover = EncodeJpeg(PictureRgb(500, 500, 7), 500, 500, 90);
  return cover;
}

QByteArray Id3v2Tag(int index, int version, qint32 padding, bool frontCover) {
  QByteArray frames;
  const QString title = QStringLiteral("Track %1 \u2013 S\u00FC\u00DFe Gr\u00FC\u00DFe").arg(index + 1);
  AppendFrame(frames, version, "TIT2", TextContent(version, title));
  AppendFrame(frames, version, "TPE1", TextContent(version, QStringLiteral("The Benchmarks")));
  AppendFrame(frames, version, "TALB", TextContent(version, QStringLiteral("Five Megabytes Each")));
  AppendFrame(frames, version, "TRCK", TextContent(version, QStringLiteral("%1/101").arg(index + 1)));
  // The year frame has a different name in each version: TYER in 2.3, TDRC in 2.4.
  AppendFrame(frames, version, version == 4 ? "TDRC" : "TYER", TextContent(version, QStringLiteral("2026")));
  AppendFrame(frames, version, "TCON", TextContent(version, QStringLiteral("(17)Rock")));
  {
    // Layout of a comment frame: encoding byte (0 is Latin-1), three-letter language, a
    // description ended by a zero byte (empty here), then the text.
    QByteArray comment;
    comment.append('\0');
    comment.append("eng", 3);
    comment.append('\0');
    comment.append("Generated for the benchmarks");
    AppendFrame(frames, version, "COMM", comment);
  }
  if (frontCover) {
    // Layout of a picture frame: encoding byte, MIME type and its zero byte, picture type (3 is
    // front cover), description and its zero byte, then the image data up to the end of the frame.
    QByteArray picture;
    picture.append('\0');
    picture.append("image/jpeg");
    picture.append('\0');
    picture.append('\x03');
    picture.append("Front");
    picture.append('\0');
    picture += EmbeddedCover();
    AppendFrame(frames, version, "APIC", picture);
  }
  QByteArray tag("ID3", 3);
  tag.append(static_cast<char>(version));
  tag.append('\0');
  tag.append('\0');
  // The tag size counts the frames and the padding but not the 10-byte header. If the padding were
  // left out, a reader would look for audio among the zeros.
  AppendSyncsafe(tag, static_cast<quint32>(frames.size() + padding));
  tag += frames;
  tag.append(padding, '\0');
  return tag;
}

}  // namespace

void Append32(QByteArray& out, quint32 v) {
  out.append(static_cast<char>(v >> 24));
  out.append(static_cast<char>(v >> 16));
  out.append(static_cast<char>(v >> 8));
  out.append(static_cast<char>(v));
}

// Writes 28 bits as four bytes of seven bits each, so that no byte has its top bit set and the
// size cannot look like an MPEG sync. 1024 becomes 00 00 08 00, since 1024 >> 7 is 8. Bits from
// 2^28 upwards are dropped.
void AppendSyncsafe(QByteArray& out, quint32 v) {
  out.append(static_cast<char>((v >> 21) & 0x7F));
  out.append(static_cast<char>((v >> 14) & 0x7F));
  out.append(static_cast<char>((v >> 7) & 0x7F));
  out.append(static_cast<char>(v & 0x7F));
}

void AppendFrame(QByteArray& tag, int version, const char* id, const QByteArray& content) {
  tag.append(id, 4);
  // Version 2.4 stores frame sizes syncsafe, 2.3 as plain big-endian numbers. Below 128 the two
  // look the same; a frame as large as a cover shows the difference. The size leaves out the
  // 10-byte frame header.
  if (version == 4) {
    AppendSyncsafe(tag, static_cast<quint32>(content.size()));
  } else {
    Append32(tag, static_cast<quint32>(content.size()));
  }
  tag.append(2, '\0');
  tag += content;
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417 or 418 bytes per
// frame, padded like an encoder does to keep the exact bitrate.
QByteArray AudioStream(qint64 bytes, bool infoFrame, quint32 seed) {
  constexpr qint64 kNumerator = 144000LL * 128;
  constexpr qint64 kRate = 44100;
  // Dividing by the longer frame length keeps the stream at or below the requested size: 5,000,000
  // bytes give 11961 frames. At least two frames are made, so that an Info frame is followed by
  // audio.
  const qint64 frameCount = qMax<qint64>(2, bytes / 418);
  QByteArray out;
  out.reserve(static_cast<qsizetype>(frameCount * 418));
  TRandom random(seed);
  for (qint64 i = 0; i < frameCount; ++i) {
    // The difference of two rounded-down running totals spreads the fraction of 417.96 bytes per
    // frame without drift. Frame 0 gets 417 - 0 = 417 bytes, frame 1 gets 835 - 417 = 418.
    const qint64 length = (i + 1) * kNumerator / kRate - i * kNumerator / kRate;
    const bool pad = length == 418;
    const qsizetype start = out.size();
    out.append('\xFF');
    out.append('\xFB');
    // The padding bit must agree with the length chosen above, because a reader computes the
    // position of the next frame from it.
    out.append(static_cast<char>(0x90 | (pad ? 0x02 : 0x00)));
    out.append('\x44');
    out.resize(start + length);
    // Taken after the resize, which may move the buffer. The bytes it added are uninitialised, so
    // both branches below fill the whole body.
    char* body = out.data() + start + 4;
    if (i == 0 && infoFrame) {
      // A LAME-style "Info" header with the frame count, at offset 36.
      std::memset(body, 0, static_cast<size_t>(length - 4));
      std::memcpy(body + 32, "Info", 4);
      // Lowest bit of the big-endian flags word in body[36..39]: the frame count field is present
      // and follows directly.
      body[39] = 0x01;
      // The Info frame itself holds no audio and is not counted.
      const quint32 count = static_cast<quint32>(frameCount - 1);
      body[40] = static_cast<char>(count >> 24);
      body[41] = static_cast<char>(count >> 16);
      body[42] = static_cast<char>(count >> 8);
      body[43] = static_cast<char>(count);
    } else {
      random.Fill(body, length - 4);
    }
  }
  return out;
}

QByteArray AlbumFileBytes(int index, const TAlbumOptions& options, TAlbumFile* description) {
  TAlbumFile d;
  d.Name = QStringLiteral("%1 The Benchmarks - Track %2.mp3").arg(index + 1, 3, 10, QChar(u'0')).arg(index + 1);
  // Even indexes get version 2.3 and odd ones 2.4; the Mixed layout may still replace this by 0,
  // no ID3v2 tag.
  d.Version = index % 2 ? 4 : 3;
  switch (options.Layout) {
    case TAlbumLayout::Mixed:
      // Indexes 24, 49, 74 and 99 of the default 101 files. These carry an ID3v1 tag instead,
      // whatever their index modulo 5.
      if (index % 25 == 24) d.Version = 0;
      d.Padding = index % 3 == 0 ? 0 : (index % 3 == 1 ? 1024 : 8192);
      d.FrontCover = index % 4 == 1;
      d.Id3v1 = d.Version == 0 || index % 5 == 0;
      break;
    case TAlbumLayout::Roomy:
      // Room for the prepared cover, but below TagLib's padding limit (1% of
      // the file), so that TagLib too writes in place.
      d.FrontCover = index % 2 == 0;
      d.Padding = d.FrontCover ? 8192 : 16384;
      d.Id3v1 = index % 5 == 0;
      break;
    case TAlbumLayout::NoPadding:
      d.Padding = 0;
      d.FrontCover = index % 4 == 1;
      d.Id3v1 = index % 5 == 0;
      break;
  }
  // Without an ID3v2 tag there is nowhere to put padding or a cover, so the description must not
  // claim them. Index 49 was given 1024 bytes and a cover by the rules above; both are cleared
  // here.
  if (d.Version == 0) {
    d.Padding = 0;
    d.FrontCover = false;
  }
  QByteArray file;
  if (d.Version) file = Id3v2Tag(index, d.Version, d.Padding, d.FrontCover);
  // Each index has its own seed, so the audio differs between files. Odd indexes start with an
  // Info frame.
  file += AudioStream(options.FileBytes, index % 2 == 1, 0x1234567u + static_cast<quint32>(index) * 7919u);
  if (d.Id3v1) file += Id3v1Bytes(index);
  if (description) *description = d;
  return file;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The flush brings out write errors that buffering would hide until the file is closed. After a
  // failure a partial file may remain.
  return f.write(bytes) == bytes.size() && f.flush();
}

bool WriteAlbum(const QString& folder, const TAlbumOptions& options, std::vector<TAlbumFile>* files) {
  QString base = folder;
  if (!base.endsWith(u'/')) base += u'/';
  for (int i = 0; i < options.FileCount; ++i) {
    TAlbumFile d;
    const QByteArray bytes = AlbumFileBytes(i, options, &d);
    // Stops at the first failure. Files already written stay, and the list, which is appended to
    // and not cleared, names just those.
    if (!WriteFileBytes(base + d.Name, bytes)) return false;
    if (files) files->push_back(d);
  }
  return true;
}

QByteArray PictureRgb(int width, int height, quint32 seed) {
  // Rows follow each other without gaps, three bytes per pixel; both encoders compute their row
  // addresses from this.
  QByteArray rgb(static_cast<qsizetype>(width) * height * 3, '\0');
  TRandom random(seed);
  auto* p = reinterpret_cast<unsigned char*>(rgb.data());
  const int cx = width / 3, cy = height / 2;
  const long long r2 = static_cast<long long>(width / 4) * (width / 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const long long dx = x - cx, dy = y - cy;
      const bool inDisc = dx * dx + dy * dy < r2;
      // One value from -3 to 3 is shared by the three channels, so the noise changes brightness
      // more than hue. The seed affects nothing else in the picture.
      const int noise = static_cast<int>(random.Next() % 7) - 3;
      int r = x * 255 / width + noise;
      int g = y * 255 / height + noise;
      int b = (inDisc ? 220 : 60) + ((x / 16 + y / 16) % 2 ? 10 : 0) + noise;
      *p++ = static_cast<unsigned char>(qBound(0, r, 255));
      *p++ = static_cast<unsigned char>(qBound(0, g, 255));
      *p++ = static_cast<unsigned char>(qBound(0, b, 255));
    }
  }
  return rgb;
}

QByteArray EncodeJpeg(const QByteArray& rgb, int width, int height, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // the default handler exits: fine for generated input
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the output and may replace it as it grows; buffer and size are final
  // after jpeg_finish_compress. The caller owns the memory and releases it with free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so this comes after it, and before the quality, which
  // it would otherwise reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const auto* data = reinterpret_cast<const unsigned char*>(rgb.constData());
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(data + static_cast<size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

namespace {
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  // The pointer handed to png_set_write_fn comes back here; it is the output array in EncodePng.
  auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}
void PngFlush(png_structp) {}
}  // namespace

QByteArray EncodePng(const QByteArray& rgb, int width, int height) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // libpng reports errors by jumping back to this point, so a failure in any later call ends here
  // with an empty result, which WriteCovers checks for.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto* data = reinterpret_cast<const unsigned char*>(rgb.constData());
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(data + static_cast<size_t>(y) * width * 3));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool WriteCovers(const QString& folder) {
  QString base = folder;
  if (!base.endsWith(u'/')) base += u'/';
  const QByteArray jpeg = EncodeJpeg(PictureRgb(1500, 1500, 11), 1500, 1500, 92);
  const QByteArray png = EncodePng(PictureRgb(3000, 3000, 13), 3000, 3000);
  const QByteArray prepared = EncodeJpeg(PictureRgb(300, 300, 11), 300, 300, 90);
  // Nothing is written unless both large covers were encoded, and the first failed write skips the
  // rest.
  return !jpeg.isEmpty() && !png.isEmpty() && WriteFileBytes(base + QStringLiteral("cover.jpg"), jpeg) &&
         WriteFileBytes(base + QStringLiteral("cover.png"), png) &&
         WriteFileBytes(base + QStringLiteral("prepared-300.jpg"), prepared);
}

}  // namespace jz::bench
