/*
 * Asks the configured sources in turn for picture addresses, then downloads and stores the first
 * picture it can get. DownloadCover runs Find, the owner's confirmation, Download and Save for one
 * source after another, while ListCandidates runs the same searches and stops at the addresses.
 * Each source has its own HTTP client, and only the MusicBrainz client is slowed by the pacer.
 * What the owner sees passes through the masker first, but the requests themselves need the
 * unmasked addresses. An owner's cancel flag has to be in place before a lookup starts.
 */
#include "online/cover_lookup.h"

#include "online/cover_downloader.h"
#include "online/download_file.h"
#include "online/http_client.h"
#include "online/itunes.h"
#include "online/musicbrainz.h"
#include "online/request_pacer.h"

#include <functional>
#include <optional>

namespace jz {
namespace {

// At most this many releases of one search are asked for their front image.
constexpr int kMaxReleasesAsked = 5;
// The size that LargeArtworkAddress asks iTunes for.
constexpr int kItunesLargeSize = 1200;

// The album as the keyless sources search it: without the " ... " that marks a shared beginning.
QString SearchAlbum(QString album) {
  // The marker ends in a space, so it must be looked for before trimming: "Live ... " becomes
  // "Live", but a title ending in " ..." without the last space keeps its dots.
  const QLatin1String marker(" ... ");
  if (album.endsWith(marker)) album.chop(marker.size());
  return album.trimmed();
}

// A keyless source's search: its answer fetched and parsed. On either
// failure the warning and std::nullopt.
template <typename T>
std::optional<T> SearchAnswer(THttpClient& client, const QString& address, qint64 maxBytes,
                              TCoreResult<T> (*parse)(const QByteArray&),
                              const std::function<void(const TCoreError&)>& warn) {
  TCoreResult<QByteArray> got = client.GetBytes(address, maxBytes);
  // std::nullopt stands for a failure that was already warned about; an answer that parses to an
  // empty list is a success and comes back as such.
  if (!got) {
    warn(got.Error());
    return std::nullopt;
  }
  TCoreResult<T> parsed = parse(got.Value());
  if (!parsed) {
    warn(parsed.Error());
    return std::nullopt;
  }
  return std::move(parsed).Value();
}

}  // namespace

// startsWith compares up to the literal's end, three bytes for JPEG and eight for PNG, so empty or
// shorter data matches neither.
quint8 PictureTypeOfBytes(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xD8\xFF")) return kPictureJpeg;
  if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return kPicturePng;
  return kPictureNone;
}

// An unknown name comes back unchanged, so a status or warning can still show it.
QString TCoverLookup::DisplayName(const QString& source) {
  if (source == QLatin1String(kSourceLastFm)) return QStringLiteral("last.fm");
  if (source == QLatin1String(kSourceMusicBrainz)) return QStringLiteral("MusicBrainz");
  if (source == QLatin1String(kSourceItunes)) return QStringLiteral("iTunes");
  return source;
}

// The request hooks set below keep this, so the object must stay where it is. pacer_ is declared
// before the clients and is therefore destroyed after them.
TCoverLookup::TCoverLookup(const TOnlineSettings& settings, TAlbumMatcher matcher, TCoverLookupEvents events)
    : settings_(settings),
      matcher_(std::move(matcher)),
      events_(std::move(events)),
      masker_(settings.ApiKey),
      pacer_(std::make_unique<TRequestPacer>(std::chrono::milliseconds(settings.MusicBrainzIntervalMs))) {
  const QByteArray userAgent = MusicBrainzUserAgent(settings).toLatin1();
  lastFm_ = std::make_unique<THttpClient>(HttpClientOptions(settings));
  THttpClient::TOptions mb = HttpClientOptions(settings, userAgent);
  // Every request of this source goes to MusicBrainz or the archive (or where the archive sends it): paced.
  mb.BeforeRequest = [this](const QString&) { pacer_->BeforeRequest(); };
  mb.AfterRequest = [this](const QString&) { pacer_->AfterRequest(); };
  musicBrainz_ = std::make_unique<THttpClient>(mb);
  itunes_ = std::make_unique<THttpClient>(HttpClientOptions(settings, userAgent));
}

TCoverLookup::~TCoverLookup() = default;

void TCoverLookup::Cancel() { ownCancel_.store(true); }

// Null goes back to the lookup's own flag, the one that Cancel sets. Only the pointer is kept, so
// the owner's flag must outlive its use here, and cancelled_ is not atomic itself, so it must not
// change while a lookup runs in another thread.
void TCoverLookup::SetCancelFlag(const std::atomic<bool>* flag) {
  cancelled_ = flag ? flag : &ownCancel_;
  for (THttpClient* client : {lastFm_.get(), musicBrainz_.get(), itunes_.get()}) client->SetCancelFlag(cancelled_);
}

void TCoverLookup::Status(const QString& text) {
  if (events_.Status) events_.Status(masker_.Mask(text));
}

void TCoverLookup::Warn(const TCoreError& warning) {
  // A stopped lookup has nothing more to say: the owner stopped it.
  if (Stopped()) return;
  if (events_.Warning) events_.Warning(masker_.Mask(warning));
}

// Takes a copy so that the source can be entered, then leaves the masking and the test for a stop
// to the other overload.
void TCoverLookup::Warn(const QString& source, TCoreError warning) {
  warning.Source = source;
  Warn(warning);
}

// Only last.fm can be turned down here. A name that no source has passes, and Find then answers it
// with an empty list.
bool TCoverLookup::Usable(const QString& source) {
  if (source != QLatin1String(kSourceLastFm)) return true;
  if (IsValidApiKey(settings_.ApiKey)) return true;
  // Without a key last.fm would only refuse. Among other sources it is left
  // out silently; alone, the user is told how to set a key.
  if (settings_.Sources.size() == 1) Warn(TErrorKind::MissingApiKey);
  return false;
}

// Callers set allowLocal when the source's configured endpoint is itself local: such a source may
// name pictures on local hosts, an outside one may not.
bool TCoverLookup::Acceptable(const QString& address, bool allowLocal) {
  if (const std::optional<TCoreError> refused = CheckRequestAddress(address)) {
    Warn(*refused);
    return false;
  }
  if (!allowLocal) {
    if (const TLocalHost local = LocalHostReason(address); local != TLocalHost::None) {
      Warn(TCoreError(TErrorKind::AddressIsLocal, QuoteAddress(address)).WithNumber(static_cast<int>(local)));
      return false;
    }
  }
  return true;
}

bool TCoverLookup::DownloadCover(const QString& artist, const QString& album, const QString& folder) {
  // Cleared first, so that after a failure the path of an earlier lookup is not taken for this
  // one's.
  SavedFileName.clear();
  bool asked = false;
  for (const QString& source : settings_.Sources) {
    if (Stopped()) return false;
    if (!Usable(source)) continue;
    asked = true;
    // With all false a source gives at most one candidate, so front() below is the whole result.
    const std::vector<TCoverCandidate> found = Find(source, artist, album, false);
    if (found.empty()) continue;
    const TCoverCandidate& candidate = found.front();
    Status(QString::fromUtf8(kDownloadStartText));
    if (events_.ConfirmDownload) {
      // The owner shows the address: with the key hidden, like every other text.
      TCoverCandidate shown = candidate;
      // Only the copy is masked; Download below gets the original, because an address with the key
      // blotted out could not be requested.
      shown.Address = masker_.Mask(shown.Address);
      shown.FallbackAddress = masker_.Mask(shown.FallbackAddress);
      if (!events_.ConfirmDownload(shown)) return false;
    }
    TPicture picture;
    // A failed download has given its own warning, and the next source gets its turn.
    if (!Download(candidate, picture)) continue;
    if (Stopped()) return false;
    // The picture is there: whatever becomes of saving it ends the lookup.
    return Save(picture, folder);
  }
  // Comes in addition to the warnings of the single steps. If no source was usable, asked is still
  // false: last.fm as the only source, without a valid key, has already warned MissingApiKey and
  // needs no second message.
  if (asked) Warn(TErrorKind::NoCoverUrl);
  return false;
}

std::vector<TCoverCandidate> TCoverLookup::ListCandidates(const QString& artist, const QString& album) {
  std::vector<TCoverCandidate> all;
  for (const QString& source : settings_.Sources) {
    if (Stopped()) break;
    if (!Usable(source)) continue;
    // The loop keeps the returned vector alive, so its elements can be masked in place and moved
    // out. After a stop the candidates gathered so far are still returned.
    for (TCoverCandidate& c : Find(source, artist, album, true)) {
      c.Address = masker_.Mask(c.Address);
      c.FallbackAddress = masker_.Mask(c.FallbackAddress);
      all.push_back(std::move(c));
    }
  }
  return all;
}

std::vector<TCoverCandidate> TCoverLookup::Find(const QString& source, const QString& artist, const QString& album,
                                                bool all) {
  Status(QString::fromUtf8(kSearchingAtText).arg(DisplayName(source)));
  // last.fm gets the album as given and has no use for all, since its answer yields one address at
  // most; the other two get the shortened album.
  if (source == QLatin1String(kSourceLastFm)) return FindLastFm(artist, album);
  if (source == QLatin1String(kSourceMusicBrainz)) return FindMusicBrainz(artist, SearchAlbum(album), all);
  if (source == QLatin1String(kSourceItunes)) return FindItunes(artist, SearchAlbum(album), all);
  return {};
}

std::vector<TCoverCandidate> TCoverLookup::FindLastFm(const QString& artist, const QString& album) {
  TCoreResult<QString> got = lastFm_->GetText(LastFmAlbumInfoAddress(settings_, artist, album), settings_.MaxAnswerBytes);
  if (!got) Warn(got.Error());
  Status(QString::fromUtf8(kXmlLoadedText));
  if (!got) return {};
  bool markerFound = false;
  const QString address = FindCoverUrl(got.Value(), markerFound);
  // An answer without an address is not warned about here, because DownloadCover does so once
  // after the last source.
  if (address.isEmpty() || !Acceptable(address, IsLocalAddress(settings_.Endpoint))) return {};
  TCoverCandidate c;
  c.Source = QString::fromLatin1(kSourceLastFm);
  c.Address = address;
  return {c};
}

std::vector<TCoverCandidate> TCoverLookup::FindMusicBrainz(const QString& artist, const QString& album, bool all) {
  // JSON is UTF-8 whatever the content type says: the bytes are parsed as they came.
  const std::optional<std::vector<TMusicBrainzRelease>> releases = SearchAnswer(
      *musicBrainz_, MusicBrainzSearchAddress(settings_.MusicBrainzEndpoint, artist, album), settings_.MaxAnswerBytes,
      ParseMusicBrainzReleases, [this](const TCoreError& warning) { Warn(QStringLiteral("MusicBrainz"), warning); });
  if (!releases || releases->empty()) return {};
  Status(QString::fromUtf8(kSearchingAtText).arg(QStringLiteral("Cover Art Archive")));
  const bool allowLocal = IsLocalAddress(settings_.CoverArtArchiveEndpoint);
  std::vector<TCoverCandidate> out;
  int asked = 0;
  for (const TMusicBrainzRelease& release : *releases) {
    // Counted before the probe: the fifth release gives 5 > 5 and is still asked, the sixth gives
    // 6 > 5 and ends the loop. Releases without a front image count too, so twenty results cost
    // five probes at most.
    if (++asked > kMaxReleasesAsked || Stopped()) break;
    const QString front = CoverArtArchiveFrontAddress(settings_.CoverArtArchiveEndpoint, release.Id);
    TCoreResult<THttpClient::TProbeAnswer> probe = musicBrainz_->Probe(front);
    if (!probe) {
      // The archive fails or is slow: the next source may do better than the next release.
      Warn(QStringLiteral("Cover Art Archive"), probe.Error());
      break;
    }
    const long status = probe.Value().Status;
    if (status == 404) continue;  // this release has no front image
    TCoverCandidate c;
    c.Source = QString::fromLatin1(kSourceMusicBrainz);
    if (status >= 200 && status <= 299) {
      c.Address = front;
    } else {
      // A redirect to the image: followed only to http or https, and checked like any address.
      c.Address = probe.Value().Location;
      // The probe has used up one redirect, which Download takes off the permitted number.
      c.HopsUsed = 1;
      // Other statuses land here as well; a 503 without a Location, for example, is passed over
      // and the next release is asked.
      if (c.Address.isEmpty()) continue;
      if (!Acceptable(c.Address, allowLocal)) continue;
    }
    out.push_back(std::move(c));
    if (!all) break;
  }
  return out;
}

std::vector<TCoverCandidate> TCoverLookup::FindItunes(const QString& artist, const QString& album, bool all) {
  const std::optional<std::vector<TItunesAlbum>> results = SearchAnswer(
      *itunes_, ItunesSearchAddress(settings_.ItunesEndpoint, artist, album), settings_.MaxAnswerBytes,
      ParseItunesResults, [this](const TCoreError& warning) { Warn(QStringLiteral("iTunes"), warning); });
  if (!results) return {};
  const bool allowLocal = IsLocalAddress(settings_.ItunesEndpoint);
  std::vector<TCoverCandidate> out;
  for (const TItunesAlbum& result : *results) {
    if (result.Artist.isEmpty() || result.Album.isEmpty()) continue;
    // An unset matcher accepts every result that names both artist and album.
    if (matcher_ && !matcher_(result.Artist, result.Album)) continue;
    if (!Acceptable(result.Artwork, allowLocal)) continue;
    TCoverCandidate c;
    c.Source = QString::fromLatin1(kSourceItunes);
    c.Address = LargeArtworkAddress(result.Artwork);
    // If no larger address could be formed, there is nothing to fall back to and the size stays 0,
    // meaning unknown. Otherwise 1200 is the size asked for, not one measured.
    if (c.Address != result.Artwork) {
      c.FallbackAddress = result.Artwork;
      c.Width = c.Height = kItunesLargeSize;
    }
    out.push_back(std::move(c));
    if (!all) break;
  }
  return out;
}

bool TCoverLookup::Download(const TCoverCandidate& candidate, TPicture& picture) {
  if (candidate.Source == QLatin1String(kSourceLastFm)) {
    // last.fm as before: no redirects, and the address's ending decides the type.
    TCoreResult<QByteArray> got = lastFm_->GetBytes(candidate.Address, settings_.MaxPictureBytes);
    if (!got) Warn(got.Error());
    picture.Type = PictureTypeOfAddress(candidate.Address);
    // The ending is judged before the request's result, so a failed request for an address with an
    // unknown ending gives two warnings, as in TCoverDownloader::DownloadPicture.
    if (picture.Type == kPictureNone) {
      Warn(TErrorKind::UnknownPictureType);
      return false;
    }
    if (!got) return false;
    picture.Bytes = std::move(got).Value();
    return true;
  }

  const bool musicBrainz = candidate.Source == QLatin1String(kSourceMusicBrainz);
  THttpClient& client = musicBrainz ? *musicBrainz_ : *itunes_;
  THttpClient::TRedirectRules rules;
  // With MaxRedirects 3 and one hop used by the probe, 2 remain; with MaxRedirects 0 the
  // difference is -1 and is raised to 0.
  rules.MaxHops = std::max(0, settings_.MaxRedirects - candidate.HopsUsed);
  rules.AllowLocalHosts = IsLocalAddress(musicBrainz ? settings_.CoverArtArchiveEndpoint : settings_.ItunesEndpoint);
  TCoreResult<QByteArray> got = client.GetBytes(candidate.Address, settings_.MaxPictureBytes, &rules);
  // The first error is dropped when there is a fallback; only the second attempt's error can reach
  // the owner.
  if (!got && !candidate.FallbackAddress.isEmpty()) {
    got = client.GetBytes(candidate.FallbackAddress, settings_.MaxPictureBytes, &rules);
  }
  if (!got) {
    Warn(DisplayName(candidate.Source), got.Error());
    return false;
  }
  // These sources' addresses name no type: the bytes must be a JPEG or PNG picture.
  picture.Type = PictureTypeOfBytes(got.Value());
  if (picture.Type == kPictureNone) {
    Warn(TErrorKind::UnknownPictureType);
    return false;
  }
  picture.Bytes = std::move(got).Value();
  return true;
}

bool TCoverLookup::Save(const TPicture& picture, const QString& folder) {
  // The name is appended directly, so folder must end with the path delimiter. Download lets only
  // JPEG and PNG through, so whatever is not PNG here is JPEG.
  QString name = folder + QString::fromUtf8(picture.Type == kPicturePng ? kPngFileName : kJpegFileName);
  if (events_.AskFileName) events_.AskFileName(picture.Type, name);
  if (name.isEmpty()) return false;
  if (const TCoreStatus written = WriteDownloadFile(name, picture.Bytes); !written) {
    Warn(written.Error());
    return false;
  }
  SavedFileName = name;
  return true;
}

}  // namespace jz
