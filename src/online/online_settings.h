#pragma once

#include "online/http_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jz {

// The names of the cover sources, in the order they are tried by default.
inline constexpr char kSourceLastFm[] = "lastfm";
inline constexpr char kSourceMusicBrainz[] = "musicbrainz";
inline constexpr char kSourceItunes[] = "itunes";

// Where and how the cover lookup talks to the web services.
struct TOnlineSettings {
  // scheme://host[:port] of the last.fm API, without a path.
  QString Endpoint = QStringLiteral("https://ws.audioscrobbler.com");
  // The api_key value; never built in, never logged or shown.
  QString ApiKey;
  // The longest one request (a redirect chain included) may take.
  int DeadlineMs = 30000;
  // The sources tried in this order until one yields a picture.
  QStringList Sources = {QString::fromLatin1(kSourceLastFm), QString::fromLatin1(kSourceMusicBrainz),
                         QString::fromLatin1(kSourceItunes)};
  // Base addresses of the keyless sources, each ending in '/' (iTunes: the search address itself).
  QString MusicBrainzEndpoint = QStringLiteral("https://musicbrainz.org/ws/2/");
  QString CoverArtArchiveEndpoint = QStringLiteral("https://coverartarchive.org/");
  QString ItunesEndpoint = QStringLiteral("https://itunes.apple.com/search");
  // The contact address named in the User-Agent sent to MusicBrainz and the archive.
  QString Homepage;
  // The least time between the end of one request to MusicBrainz or the archive
  // and the start of the next. Below 1000 only for endpoints on this machine.
  int MusicBrainzIntervalMs = 1000;

  // Fixed behaviour, not read from the settings; tests shorten them.
  int ConnectTimeoutMs = 5000;
  int ReadTimeoutMs = 5000;  // no byte for this long ends a request
  qint64 MaxAnswerBytes = qint64{2} * 1024 * 1024;
  qint64 MaxPictureBytes = qint64{20} * 1024 * 1024;
  int MaxRedirects = 5;
};

// Names of the settings.
inline constexpr char kEndpointEnv[] = "JACKETIZER_LASTFM_ENDPOINT";
inline constexpr char kApiKeyEnv[] = "JACKETIZER_LASTFM_API_KEY";
inline constexpr char kDeadlineEnv[] = "JACKETIZER_HTTP_DEADLINE_MS";
inline constexpr char kSourcesEnv[] = "JACKETIZER_COVER_SOURCES";
inline constexpr char kMusicBrainzEndpointEnv[] = "JACKETIZER_MUSICBRAINZ_ENDPOINT";
inline constexpr char kCoverArtArchiveEndpointEnv[] = "JACKETIZER_COVERARTARCHIVE_ENDPOINT";
inline constexpr char kItunesEndpointEnv[] = "JACKETIZER_ITUNES_ENDPOINT";
inline constexpr char kHomepageEnv[] = "JACKETIZER_HOMEPAGE_URL";
inline constexpr char kMusicBrainzIntervalEnv[] = "JACKETIZER_MUSICBRAINZ_INTERVAL_MS";
inline constexpr char kEndpointKey[] = "lastfm/endpoint";
inline constexpr char kApiKeyKey[] = "lastfm/apiKey";
inline constexpr char kDeadlineKey[] = "http/deadlineMs";
inline constexpr char kSourcesKey[] = "online/sources";
inline constexpr char kMusicBrainzEndpointKey[] = "musicbrainz/endpoint";
inline constexpr char kCoverArtArchiveEndpointKey[] = "coverartarchive/endpoint";
inline constexpr char kItunesEndpointKey[] = "itunes/endpoint";
inline constexpr char kHomepageKey[] = "online/homepage";

// The program's own page, named to MusicBrainz when no homepage is set.
QString DefaultHomepage();
// "Jacketizer/<version> ( <homepage> )".
QString MusicBrainzUserAgent(const TOnlineSettings& settings);

// $XDG_CONFIG_HOME/jacketizer/jacketizer.ini ($HOME/.config when unset).
QString OnlineSettingsFilePath();

// Each setting from its environment variable when that is set and not empty,
// else from the settings file, else the default. The file is only read.
// A deadline that is not a whole number from 1 to 3,600,000 keeps the default.
// A source list keeps the known names, each once; one without any keeps the default.
TOnlineSettings LoadOnlineSettings();

// The known source names of a comma-separated list, each once, in its order.
QStringList ParseSourceList(const QString& text);

// True for 32 characters of 0-9 and a-f.
bool IsValidApiKey(const QString& key);

// The HTTP client's options with the settings' time-outs and deadline;
// userAgent, when not empty, instead of the client's default.
THttpClient::TOptions HttpClientOptions(const TOnlineSettings& settings, const QByteArray& userAgent = {});

}  // namespace jz
