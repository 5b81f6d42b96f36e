#pragma once

#include "base/core_error.h"
#include "online/online_settings.h"
#include "online/secret_masker.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace jz {

class THttpClient;
class TRequestPacer;

// The status text while a source is asked: "Suche bei MusicBrainz ...".
inline constexpr char kSearchingAtText[] = "Suche bei %1 ...";

// One picture a source offers, not yet downloaded.
struct TCoverCandidate {
  QString Source;           // "lastfm", "musicbrainz", "itunes"
  QString Address;          // the picture's address
  QString FallbackAddress;  // tried when Address fails (iTunes: the address as the answer gave it)
  int Width = 0;            // pixel size when the answer or address names it, else 0
  int Height = 0;
  int HopsUsed = 0;         // redirects already followed to reach Address
};

// What the owner sees and decides during a lookup; each may be unset.
struct TCoverLookupEvents {
  std::function<void(const QString& text)> Status;
  // A failed step: the error kind with its arguments (Source names the
  // source when the step was one of its requests), the key hidden.
  std::function<void(const TCoreError& warning)> Warning;
  // Asked once a source has a picture, before it is downloaded; false ends the lookup.
  std::function<bool(const TCoverCandidate& candidate)> ConfirmDownload;
  // Confirms or changes the file name (type 1 JPEG, 2 PNG); an empty name cancels silently.
  std::function<void(quint8 pictureType, QString& fileName)> AskFileName;
};

// Whether an album a source found is the one searched for.
using TAlbumMatcher = std::function<bool(const QString& foundArtist, const QString& foundAlbum)>;

// Asks the configured sources in their order until one yields a picture,
// downloads it and stores it in a folder. last.fm only takes part with a
// valid API key; MusicBrainz with the Cover Art Archive and iTunes need
// none. Every text that reaches the events has the key hidden.
class TCoverLookup {
 public:
  TCoverLookup(const TOnlineSettings& settings, TAlbumMatcher matcher, TCoverLookupEvents events);
  ~TCoverLookup();
  TCoverLookup(const TCoverLookup&) = delete;
  TCoverLookup& operator=(const TCoverLookup&) = delete;

  // True exactly when a picture was downloaded and written (SavedFileName).
  // "Keine Cover-URL gefunden." is warned once, when no source yielded a picture.
  bool DownloadCover(const QString& artist, const QString& album, const QString& folder);

  // Stops the lookup from any thread: no further request is sent, the one
  // in progress is aborted, and the lookup ends without a picture and
  // without further warnings.
  void Cancel();
  // Listens to the owner's flag instead (set before the lookup starts).
  void SetCancelFlag(const std::atomic<bool>* flag);

  // Every candidate of every source, in the order of the sources; nothing is downloaded.
  std::vector<TCoverCandidate> ListCandidates(const QString& artist, const QString& album);

  QString SavedFileName;

  // "last.fm", "MusicBrainz", "iTunes" for a source's name.
  static QString DisplayName(const QString& source);

 private:
  struct TPicture {
    QByteArray Bytes;
    quint8 Type = 0;
  };
  std::vector<TCoverCandidate> Find(const QString& source, const QString& artist, const QString& album, bool all);
  std::vector<TCoverCandidate> FindLastFm(const QString& artist, const QString& album);
  std::vector<TCoverCandidate> FindMusicBrainz(const QString& artist, const QString& album, bool all);
  std::vector<TCoverCandidate> FindItunes(const QString& artist, const QString& album, bool all);
  bool Download(const TCoverCandidate& candidate, TPicture& picture);
  bool Save(const TPicture& picture, const QString& folder);
  // Whether a picture address from a source's answer may be fetched; warns when not.
  bool Acceptable(const QString& address, bool allowLocal);
  bool Usable(const QString& source);
  void Status(const QString& text);
  void Warn(const TCoreError& warning);
  void Warn(TErrorKind kind) { Warn(TCoreError(kind)); }
  void Warn(const QString& source, TCoreError warning);
  bool Stopped() const { return cancelled_->load(); }

  TOnlineSettings settings_;
  TAlbumMatcher matcher_;
  TCoverLookupEvents events_;
  TSecretMasker masker_;
  std::unique_ptr<TRequestPacer> pacer_;
  std::unique_ptr<THttpClient> lastFm_;
  std::unique_ptr<THttpClient> musicBrainz_;
  std::unique_ptr<THttpClient> itunes_;
  std::atomic<bool> ownCancel_{false};
  const std::atomic<bool>* cancelled_ = &ownCancel_;
};

// The picture type of downloaded bytes by their signature (JPEG, PNG), else kPictureNone.
quint8 PictureTypeOfBytes(const QByteArray& bytes);

}  // namespace jz
