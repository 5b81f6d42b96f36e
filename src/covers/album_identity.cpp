/*
 * Guesses one artist and one album title for a list of files by looking for a value that nearly
 * all of them share. GuessAlbumIdentity collects the texts, CommonValue tries the shortest ones as
 * candidates, and FuzzyEqual compares each candidate with the rest. The position of the first
 * difference travels back through cut, which decides whether a text is shortened to its common
 * beginning.
 */
#include "covers/album_identity.h"

#include <algorithm>

namespace jz {
namespace {

constexpr int kMaxRecords = 26;
constexpr int kArtistTolerance = 0;
constexpr int kAlbumTolerance = 1;
const QString kCutMarker = QStringLiteral(" ... ");

// A cut far enough into the text to keep the beginning as a shared value.
bool CutIsLong(int cut, qsizetype length) { return cut > length / 2 + 1; }

}  // namespace

bool FuzzyEqual(const QString& a, const QString& b, int tolerance, int& firstDifference) {
  // Only the common length counts, so "Abc" equals "Abcdef" and an empty text equals any other.
  const qsizetype n = std::min(a.size(), b.size());
  int differences = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (a[i].toUpper() != b[i].toUpper()) {
      ++differences;
      if (firstDifference == 0) firstDifference = static_cast<int>(i + 1);
    }
    if (differences > tolerance) break;
  }
  return differences <= tolerance;
}

QString CommonValue(const QStringList& texts, int tolerance, int& cut) {
  cut = 0;
  QStringList remaining = texts;
  const qsizetype n = remaining.size();
  // One more pass than this limit can run: ten texts allow four candidates, each removed from the
  // list before the next is chosen.
  const int attemptLimit = n < 2 ? 0 : n < 5 ? 1 : n < 10 ? 2 : 3;
  if (remaining.isEmpty()) return QString();

  QString candidate;
  int mismatches = 0;
  int attempts = 0;
  do {
    qsizetype shortest = 0;
    for (qsizetype i = 1; i < remaining.size(); ++i) {
      if (remaining[i].size() < remaining[shortest].size()) shortest = i;
    }
    candidate = remaining.takeAt(shortest);
    mismatches = 0;
    cut = 0;
    for (const QString& text : remaining) {
      if (!FuzzyEqual(candidate, text, tolerance, cut)) {
        ++mismatches;
        if (mismatches > 1) break;
      }
    }
    ++attempts;
  } while (attempts <= attemptLimit && mismatches > 1 && !remaining.isEmpty());

  if (mismatches <= 1) return candidate;
  if (CutIsLong(cut, candidate.size())) {
    const QString beginning = candidate.left(cut - 1) + kCutMarker;
    // Cleared so that the caller does not shorten the already shortened text again.
    cut = 0;
    return beginning;
  }
  return QString();
}

TAlbumIdentity GuessAlbumIdentity(const TAudioFileList& files) {
  QStringList artists;
  QStringList albums;
  const std::size_t k = std::min<std::size_t>(files.size(), kMaxRecords);
  for (std::size_t i = 0; i < k; ++i) {
    artists.append(files[i]->Artist);
    albums.append(files[i]->Album);
  }

  TAlbumIdentity identity;
  int cut = 0;
  identity.Artist = CommonValue(artists, kArtistTolerance, cut);
  if (identity.Artist.isEmpty()) identity.Artist = QStringLiteral("Various artists");

  const QString album = CommonValue(albums, kAlbumTolerance, cut);
  if (album.isEmpty()) {
    identity.Album = QStringLiteral("Unknown compilation");
  } else if (CutIsLong(cut, album.size())) {
    // Reached when the tolerance hid a difference: "Album CD1" and "Album CD2" give cut 9, above 9
    // / 2 + 1 = 5, so "Album CD" is kept before the marker.
    identity.Album = album.left(cut - 1) + kCutMarker;
  } else {
    identity.Album = album;
  }
  return identity;
}

}  // namespace jz
