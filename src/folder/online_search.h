#pragma once

#include "audio/audio_file.h"
#include "covers/album_identity.h"
#include "online/cover_lookup.h"
#include "online/online_settings.h"

#include <QString>

#include <atomic>
#include <functional>

namespace jz {

inline constexpr char kUnknownCompilationText[] = "Unknown compilation";
inline constexpr char kNoRealAlbumText[] = "Sorry, aber das sieht nicht nach einem richtigem Album aus...";
inline constexpr char kSavingCoverText[] = "Cover geladen. Speichere ...";

// True unless the album is "Unknown compilation" (exactly, letter case
// included) or the artist or the album is empty.
bool IsSearchableAlbum(const TAlbumIdentity& identity);

// What the window or the CLI does during an online search; each may be unset.
struct TOnlineSearchHandlers {
  // The status text; an empty text clears it. The window repaints at once.
  std::function<void(const QString& text)> ShowStatus;
  // A failed step, as an error kind with its arguments; the window waits in
  // a modal box. The status is cleared after it.
  std::function<void(const TCoreError& warning)> ShowWarning;
  // The album cannot be looked up; nothing is requested.
  std::function<void(const QString& text)> ShowInformation;
  // Asked once a source offers a picture, before it is downloaded; false
  // ends the search without a download. Unset: yes.
  std::function<bool(const TCoverCandidate& candidate)> ConfirmDownload;
  // Confirms or changes where the picture goes (type 1 JPEG, 2 PNG); an
  // empty name cancels without a message.
  std::function<void(quint8 pictureType, QString& fileName)> AskFileName;
  // The written file, to become the chosen cover candidate.
  std::function<void(const QString& path)> AddCoverCandidate;
  // Runs after the lookup, whatever happened, unless an error left early.
  std::function<void()> UpdateCoverDimensions;
  // Set from any thread, it stops the search: no further request is sent,
  // the one in progress is aborted, and nothing more is warned or saved.
  const std::atomic<bool>* Cancel = nullptr;
};

enum class TOnlineSearchOutcome {
  NoAlbum,    // refused before any request
  NotSaved,   // looked up, but no file was written
  Saved,
  Cancelled,  // stopped through Cancel before a file was written
};

struct TOnlineSearchResult {
  TOnlineSearchOutcome Outcome = TOnlineSearchOutcome::NotSaved;
  QString SavedFileName;
};

// The online search command without a window: checks the album, asks the
// configured sources in order until one yields a picture (folder ends with
// the path delimiter), passes their progress and warnings on in order,
// offers the written file as a candidate, and clears the status at the end,
// also when a handler throws.
TOnlineSearchResult RunOnlineSearch(const TAlbumIdentity& identity, const QString& folder,
                                    const TOnlineSearchHandlers& handlers, const TOnlineSettings& settings);

// The same for the listed files (GuessAlbumIdentity) with the settings of
// the environment and the settings file.
TOnlineSearchResult RunOnlineSearch(const TAudioFileList& files, const QString& folder,
                                    const TOnlineSearchHandlers& handlers);

// Whether an album a source found matches the search keys: the artist
// without a differing character, the album with at most one (FuzzyEqual).
bool AlbumMatches(const TAlbumIdentity& searched, const QString& foundArtist, const QString& foundAlbum);

// Every candidate picture that the configured sources offer for the album,
// nothing downloaded; empty (with the information shown) when the album
// cannot be looked up. Status and warnings go to the handlers.
std::vector<TCoverCandidate> ListOnlineCandidates(const TAlbumIdentity& identity, const TOnlineSearchHandlers& handlers,
                                                  const TOnlineSettings& settings);

}  // namespace jz
