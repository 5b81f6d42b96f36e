#include "audio/tag_snapshot.h"

#include "base/file_view.h"
#include "base/text_codec.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace jz {

TOpenOutcome ReadTagSnapshot(const QString& path, TMpegInfo& mpegInfo, TID3v2Tag& id3v2, TID3v1Tag& id3v1,
                             bool holdRegion, TFileIdentity* identity) {
  TOpenOutcome opened;
  struct stat info {};
  const int fd = OpenRegularDescriptor(path, false, info, opened);
  if (fd < 0) return opened;
  if (identity != nullptr) *identity = TFileIdentity::FromStat(info);
  try {
    // Reads are preads at the view's position; neither size() nor seek()
    // is a system call.
    TFileView file(fd, static_cast<qint64>(info.st_size));
    id3v1.ReadFromStream(file);
    if (file.seek(0)) {
      const qint64 audioStart = [&] {
        if (holdRegion) {
          // The whole region in one read, kept for a write that follows; the
          // record still needs the texts only.
          id3v2.ReadFromDescriptor(fd, info, path, TReadMode::SkipPictureBodies, true);
        } else {
          // The record needs the texts only: the pictures' bytes are skipped.
          id3v2.ReadFromStream(file, TReadMode::SkipPictureBodies);
        }
        // The stream scan starts at the first byte behind the tag, so that
        // tag bytes that look like frame headers are never taken for audio.
        return id3v2.Exists() ? qMax<qint64>(0, id3v2.TagSize()) : qint64(0);
      }();
      // A held region holds the scan's first bytes too.
      const TTagRegion* region = id3v2.LastRead().Region.get();
      TFileView scanned(fd, static_cast<qint64>(info.st_size), region != nullptr ? region->Bytes : QByteArray());
      if (scanned.seek(audioStart)) mpegInfo.LoadFromStream(scanned);
    }
  } catch (...) {
    // The snapshot never fails; the objects keep what they got so far.
  }
  ::close(fd);
  return opened;
}

int TextToIntDef(const QString& text, int fallback) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return fallback;
  // Accumulate the magnitude in 64 bits and stop as soon as it leaves the
  // range of a signed 32-bit value.
  constexpr qint64 kLimit = qint64(std::numeric_limits<qint32>::max()) + 1;
  qint64 magnitude = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return fallback;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return fallback;
  }
  if (!negative && magnitude == kLimit) return fallback;
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int ParseTrackNumber(const QString& text) {
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) return TextToIntDef(text, 0);
  return TextToIntDef(TrimControls(text.left(slash)), 0);
}

}  // namespace jz
