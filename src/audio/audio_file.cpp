#include "audio/audio_file.h"

#include "audio/folder_scan.h"
#include "audio/tag_snapshot.h"
#include "base/file_names.h"
#include "base/text_codec.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <atomic>

namespace jz {
namespace {

QString FirstNonEmpty(const QString& first, const QString& second) {
  return !first.isEmpty() ? first : second;
}

// What the held tag regions of all records may take together: beyond it a
// record holds none, and its write reads the file again.
constexpr qint64 kHeldRegionBudget = qint64(64) << 20;
std::atomic<qint64> heldRegionBytes{0};

// The region, counted against the budget for as long as a record holds it;
// none when it would exceed the budget.
std::shared_ptr<const TTagRegion> HoldWithinBudget(std::shared_ptr<const TTagRegion> region) {
  if (!region) return nullptr;
  const qint64 size = region->Bytes.size();
  qint64 held = heldRegionBytes.load();
  do {
    if (held + size > kHeldRegionBudget) return nullptr;
  } while (!heldRegionBytes.compare_exchange_weak(held, held + size));
  const TTagRegion* bytes = region.get();
  return std::shared_ptr<const TTagRegion>(bytes, [kept = std::move(region), size](const TTagRegion*) mutable {
    kept.reset();
    heldRegionBytes -= size;
  });
}

}  // namespace

QString TAudioFile::FileNamePart() const { return jz::FileNamePart(FileName); }

void TAudioFile::LoadFile(const QString& path, bool holdTagRegion) {
  LoadFailure = TCoreError();
  HeldTagRegion.reset();
  LoadedIdentity = TFileIdentity();
  VerifiedCoverDigest.clear();
  try {
    const QString ext = FileExtension(path).toLower();
    if (ext == u".mp3" || ext == u".mp2" || ext == u".mp1") ReadFileData(path, holdTagRegion);
  } catch (...) {
    FileName = path;
    ResetFields();
  }
}

void TAudioFile::ReadFileData(const QString& path, bool holdTagRegion) {
  FileName = path;
  TMpegInfo mpegInfo;
  TID3v2Tag id3v2;
  TID3v1Tag id3v1;
  // Only a regular file is opened, without blocking: a missing file, a
  // folder or a FIFO named like an MP3 file gets the fallback values.
  const TOpenOutcome opened = ReadTagSnapshot(path, mpegInfo, id3v2, id3v1, holdTagRegion, &LoadedIdentity);
  if (holdTagRegion) HeldTagRegion = HoldWithinBudget(id3v2.LastRead().Region);
  if (!opened.Ok()) {
    LoadFailure = opened.Error(path);
    ResetFields();
    return;
  }
  if (mpegInfo.FirstHeaderPosition < 0) {
    ResetFields();
    return;
  }

  // The ID3v2 tag wins wherever it has a value; the ID3v1 tag fills the gaps.
  Artist = FirstNonEmpty(id3v2.Artist(), id3v1.Artist());
  Title = FirstNonEmpty(id3v2.Title(), id3v1.Title());
  if (Title.isEmpty()) Title = DisplayFileName(path);
  Album = FirstNonEmpty(id3v2.Album(), id3v1.Album());
  Year = FirstNonEmpty(id3v2.Year(), TrimControls(DecodeWindows1252(id3v1.Year())));
  Genre = id3v2.Genre();
  if (Genre.isEmpty()) Genre = id3v1.Exists ? id3v1.Genre() : QString();
  // Only the low 8 bits count, for the test as well as for the value.
  SetTrack(ParseTrackNumber(id3v2.Track()));
  if (Track == 0) SetTrack(TextToIntDef(id3v1.Track(), 0));
  Comment = FirstNonEmpty(id3v2.Comment(), id3v1.Comment());
  Duration = mpegInfo.Duration;
}

void TAudioFile::ResetFields() {
  // The title is a text for display and playlists: bytes of the name that
  // are not UTF-8 show as U+FFFD there (FileName keeps them).
  Title = DisplayFileName(FileNamePart());
  Artist.clear();
  Album.clear();
  Year.clear();
  Genre.clear();
  Duration = 0;
  Track = 0;
}

}  // namespace jz
