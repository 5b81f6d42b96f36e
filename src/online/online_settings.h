#pragma once

#include <QString>

namespace jz {

// Where and how the cover lookup talks to the web service.
struct TOnlineSettings {
  // scheme://host[:port] of the last.fm API, without a path.
  QString Endpoint = QStringLiteral("https://ws.audioscrobbler.com");
  // The api_key value; never built in, never logged or shown.
  QString ApiKey;
  // The longest one request may take, answer included.
  int DeadlineMs = 30000;

  // Fixed behaviour, not read from the settings; tests shorten them.
  int ConnectTimeoutMs = 5000;
  int ReadTimeoutMs = 5000;  // no byte for this long ends a request
  qint64 MaxAnswerBytes = qint64{2} * 1024 * 1024;
  qint64 MaxPictureBytes = qint64{20} * 1024 * 1024;
};

// Names of the settings.
inline constexpr char kEndpointEnv[] = "JACKETIZER_LASTFM_ENDPOINT";
inline constexpr char kApiKeyEnv[] = "JACKETIZER_LASTFM_API_KEY";
inline constexpr char kDeadlineEnv[] = "JACKETIZER_HTTP_DEADLINE_MS";
inline constexpr char kEndpointKey[] = "lastfm/endpoint";
inline constexpr char kApiKeyKey[] = "lastfm/apiKey";
inline constexpr char kDeadlineKey[] = "http/deadlineMs";

// $XDG_CONFIG_HOME/jacketizer/jacketizer.ini ($HOME/.config when unset).
QString OnlineSettingsFilePath();

// Each setting from its environment variable when that is set and not empty,
// else from the settings file, else the default. The file is only read.
// A deadline that is not a whole number from 1 to 3,600,000 keeps the default.
TOnlineSettings LoadOnlineSettings();

// True for 32 characters of 0-9 and a-f.
bool IsValidApiKey(const QString& key);

}  // namespace jz
