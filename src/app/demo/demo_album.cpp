// Writes a small demo album into a folder: a few short MP3 files with tags,
// one without any tag, and a folder.jpg cover, so that a newcomer can try the
// window at once. Usage: jacketizer-demo-album FOLDER

#include "covers/jpeg_codec.h"
#include "covers/picture.h"
#include "covers/picture_file.h"
#include "tags/id3v2_tag.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

namespace {

constexpr char kArtist[] = "Die Beispielband";
constexpr char kAlbum[] = "Jacketizer Demo";

struct TTrack {
  const char* FileName;
  const char* Title;  // nullptr: the file gets no tag at all
  int Seconds;
};

// Order matters: main numbers the tracks by their position here, so a row that moves also needs a
// new number at the start of its file name.
constexpr TTrack kTracks[] = {
    {"01 - Morgenlicht.mp3", "Morgenlicht", 4},
    {"02 - Über den Dächern.mp3", "Über den Dächern", 6},
    {"03 - Papierflieger.mp3", "Papierflieger", 5},
    {"04 - Nachtzug.mp3", "Nachtzug", 7},
    {"05 - ohne Tag.mp3", nullptr, 3},
};

// Silent MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, joint stereo.
QByteArray SilentAudio(int seconds) {
  // The quotient is 417.96, cut to whole bytes because the header below sets no padding; a decoder
  // looks for the next frame at this distance.
  constexpr int kFrameLength = 417;  // 144000 * 128 / 44100, no padding
  constexpr double kFramesPerSecond = 44100.0 / 1152.0;
  // The half second makes up for the cut to whole frames: 4 seconds give 4.5 * 38.28, cut to 172
  // frames or 4.49 s, which reads as 4 whether a player rounds or truncates.
  const int frames = static_cast<int>((seconds + 0.5) * kFramesPerSecond);
  QByteArray frame(kFrameLength, '\0');
  // The header: FF FB is the sync with MPEG-1 Layer III and no CRC, 90 the bit rate and sample
  // rate, 40 joint stereo. The zeros after it announce no coded samples, which decodes as silence.
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  frame[3] = char(0x40);
  QByteArray audio;
  audio.reserve(frames * kFrameLength);
  for (int i = 0; i < frames; ++i) audio += frame;
  return audio;
}

// Positions are fractions of size, and later shapes paint over earlier ones: at 600 the sun
// reaches down to y = 462, but the hills cover it from about 425 at its middle.
QImage DrawCover(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, size);
  sky.setColorAt(0.0, QColor(255, 170, 90));
  sky.setColorAt(0.55, QColor(220, 80, 110));
  sky.setColorAt(1.0, QColor(60, 30, 90));
  p.fillRect(image.rect(), sky);
  QRadialGradient sun(size * 0.5, size * 0.55, size * 0.22);
  sun.setColorAt(0.0, QColor(255, 245, 200));
  sun.setColorAt(1.0, QColor(255, 200, 120));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(size * 0.5, size * 0.55), size * 0.22, size * 0.22);
  p.setBrush(QColor(40, 20, 60));
  QPolygonF hills;
  hills << QPointF(0, size * 0.78) << QPointF(size * 0.25, size * 0.62) << QPointF(size * 0.45, size * 0.74)
        << QPointF(size * 0.7, size * 0.58) << QPointF(size, size * 0.72) << QPointF(size, size)
        << QPointF(0, size);
  p.drawPolygon(hills);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(size / 11);
  p.setFont(font);
  // Text is drawn with the pen, which was switched off for the shapes; without a new one the title
  // would not show.
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRectF(0, size * 0.06, size, size * 0.12), Qt::AlignCenter, QString::fromUtf8(kAlbum));
  font.setBold(false);
  font.setPixelSize(size / 18);
  // The painter holds its own copy of the font, so the smaller size counts only once it is set
  // again.
  p.setFont(font);
  p.drawText(QRectF(0, size * 0.18, size, size * 0.08), Qt::AlignCenter, QString::fromUtf8(kArtist));
  return image;
}

jz::TPicture ToPicture(const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  jz::TPicture picture;
  picture.Allocate(rgb.width(), rgb.height());
  // Row by row, since QImage pads its lines to a multiple of four bytes and the two strides can
  // differ.
  for (int y = 0; y < rgb.height(); ++y) {
    std::copy_n(rgb.constScanLine(y), picture.Stride(), picture.Row(y));
  }
  return picture;
}

// A short write counts as a failure, and flush brings out an error that buffering would hide until
// the file closes. An existing file is emptied first, so a second run starts without the old tags.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing text needs a GUI application, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen in this constructor, so the variable must be set before it.
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: jacketizer-demo-album FOLDER\n");
    return 2;
  }
  const QDir folder(args[1]);
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "jacketizer-demo-album: cannot create %s\n", qPrintable(folder.path()));
    return 1;
  }

  QByteArray jpeg;
  const jz::TCoreStatus encoded = jz::EncodeJpeg(ToPicture(DrawCover(600)), jz::kCoverJpegQuality, jpeg);
  if (!encoded || !WriteFile(folder.filePath(QStringLiteral("folder.jpg")), jpeg)) {
    std::fprintf(stderr, "jacketizer-demo-album: cannot write folder.jpg\n");
    return 1;
  }

  int track = 0;
  for (const TTrack& t : kTracks) {
    // Counted before the untagged file is skipped, so the number follows the place in the list.
    ++track;
    const QString path = folder.filePath(QString::fromUtf8(t.FileName));
    if (!WriteFile(path, SilentAudio(t.Seconds))) {
      std::fprintf(stderr, "jacketizer-demo-album: cannot write %s\n", qPrintable(path));
      return 1;
    }
    if (!t.Title) continue;
    jz::TID3v2Tag tag;
    tag.ReadFromFile(path);  // no tag yet; the write needs this read of the same file
    tag.SetTitle(QString::fromUtf8(t.Title));
    tag.SetArtist(QString::fromUtf8(kArtist));
    tag.SetAlbum(QString::fromUtf8(kAlbum));
    tag.SetYear(QStringLiteral("2026"));
    tag.SetTrack(QString::number(track));
    tag.SetGenre(QStringLiteral("Pop"));
    const jz::TResultCode written = tag.WriteToFile(path);
    if (written != jz::rc::Success) {
      std::fprintf(stderr, "jacketizer-demo-album: cannot tag %s (code %d)\n", qPrintable(path), int(written));
      return 1;
    }
  }
  std::printf("%s\n", qPrintable(QDir::cleanPath(folder.absolutePath())));
  return 0;
}
