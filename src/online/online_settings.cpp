/*
 * Gathers the settings of the cover lookup and derives from them what a request needs.
 * LoadOnlineSettings starts from the struct's defaults and asks one TSettingReader for nearly
 * every value, so the INI file is opened at most once per load. A number or source list that fails
 * its check leaves the default in place, while the API key and the homepage are stored unchecked.
 * MusicBrainzUserAgent and HttpClientOptions work on the finished struct.
 */
#include "online/online_settings.h"

#include "online/http_client.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace jz {
namespace {

constexpr int kMaxDeadlineMs = 3600000;
constexpr int kMaxIntervalMs = 60000;
constexpr qsizetype kMaxHomepageLength = 200;

QString EnvValue(const char* name) {
  return qEnvironmentVariable(name).trimmed();
}

// The environment's value, else the file's (read once, only when needed).
class TSettingReader {
 public:
  // The environment value is trimmed before the test, so a variable holding only blanks counts as
  // unset and the file decides. checked_ is set before the file is looked for, so a missing file
  // is not looked for again by this reader.
  QString Value(const char* env, const char* key) {
    const QString value = EnvValue(env);
    if (!value.isEmpty()) return value;
    if (!checked_) {
      checked_ = true;
      const QString path = OnlineSettingsFilePath();
      if (QFileInfo(path).isFile()) file_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    if (!file_) return {};
    // An INI value with commas ("sources=lastfm,itunes") comes back as a list.
    const QVariant v = file_->value(QLatin1String(key));
    const QString text =
        v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    return text.trimmed();
  }

 private:
  bool checked_ = false;
  std::unique_ptr<QSettings> file_;
};

// A base address that paths are appended to ends with one '/'.
QString WithTrailingSlash(QString address) {
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  return address + QLatin1Char('/');
}

// The homepage goes into a request header: printable ASCII without the
// parentheses that close the comment it stands in.
bool IsUsableHomepage(const QString& text) {
  if (text.isEmpty() || text.size() > kMaxHomepageLength) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // The lower bound 0x21 also shuts out the space and the CR and LF that would end the header
    // line.
    if (u < 0x21 || u > 0x7E || u == '(' || u == ')') return false;
  }
  return true;
}

}  // namespace

QString DefaultHomepage() { return QStringLiteral(JZ_HOMEPAGE_URL); }

QString MusicBrainzUserAgent(const TOnlineSettings& settings) {
  // The homepage setting arrives unchecked, so it is tested here. The built-in page has to pass
  // the same test; if it fails too, the User-Agent goes out without the parenthesised part.
  const QString homepage = IsUsableHomepage(settings.Homepage) ? settings.Homepage : DefaultHomepage();
  if (!IsUsableHomepage(homepage)) return QStringLiteral("Jacketizer/%1").arg(QStringLiteral(JZ_VERSION_TEXT));
  return QStringLiteral("Jacketizer/%1 ( %2 )").arg(QStringLiteral(JZ_VERSION_TEXT), homepage);
}

QString OnlineSettingsFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
  return base + QStringLiteral("/jacketizer/jacketizer.ini");
}

QStringList ParseSourceList(const QString& text) {
  static const QStringList known = {QString::fromLatin1(kSourceLastFm), QString::fromLatin1(kSourceMusicBrainz),
                                    QString::fromLatin1(kSourceItunes)};
  QStringList out;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString name = part.trimmed().toLower();
    // The order is the user's, not that of known: "iTunes, lastfm, other, itunes" gives itunes,
    // lastfm.
    if (known.contains(name) && !out.contains(name)) out.append(name);
  }
  return out;
}

TOnlineSettings LoadOnlineSettings() {
  TOnlineSettings settings;
  TSettingReader reader;

  QString endpoint = reader.Value(kEndpointEnv, kEndpointKey);
  if (!endpoint.isEmpty()) {
    // The request appends its own "/2.0/..." path.
    while (endpoint.endsWith(QLatin1Char('/'))) endpoint.chop(1);
    settings.Endpoint = endpoint;
  }
  settings.ApiKey = reader.Value(kApiKeyEnv, kApiKeyKey);
  bool ok = false;
  const qlonglong ms = reader.Value(kDeadlineEnv, kDeadlineKey).toLongLong(&ok);
  // An absent or non-numeric value leaves ok false. The range is tested on the 64-bit number,
  // before the cast to int could cut it.
  if (ok && ms >= 1 && ms <= kMaxDeadlineMs) settings.DeadlineMs = static_cast<int>(ms);

  const QString sources = reader.Value(kSourcesEnv, kSourcesKey);
  if (!sources.isEmpty()) {
    const QStringList parsed = ParseSourceList(sources);
    if (!parsed.isEmpty()) settings.Sources = parsed;
  }
  if (const QString v = reader.Value(kMusicBrainzEndpointEnv, kMusicBrainzEndpointKey); !v.isEmpty()) {
    settings.MusicBrainzEndpoint = WithTrailingSlash(v);
  }
  if (const QString v = reader.Value(kCoverArtArchiveEndpointEnv, kCoverArtArchiveEndpointKey); !v.isEmpty()) {
    settings.CoverArtArchiveEndpoint = WithTrailingSlash(v);
  }
  if (const QString v = reader.Value(kItunesEndpointEnv, kItunesEndpointKey); !v.isEmpty()) {
    settings.ItunesEndpoint = v;
  }
  settings.Homepage = reader.Value(kHomepageEnv, kHomepageKey);

  // MusicBrainz asks for at most one request per second; a shorter pause is
  // only for stand-in servers on this machine (tests).
  const qlonglong interval = EnvValue(kMusicBrainzIntervalEnv).toLongLong(&ok);
  // This has to follow the endpoint settings above, because the exception depends on their final
  // values. An interval of 200 is taken only when both endpoints are local, 1500 with any
  // endpoints, and 60001 never. It comes from the environment alone; the settings file is not
  // asked.
  if (ok && interval >= 0 && interval <= kMaxIntervalMs &&
      (interval >= 1000 || (IsLocalAddress(settings.MusicBrainzEndpoint) &&
                            IsLocalAddress(settings.CoverArtArchiveEndpoint)))) {
    settings.MusicBrainzIntervalMs = static_cast<int>(interval);
  }
  return settings;
}

// LoadOnlineSettings does not apply this test to the key it stores. Upper-case hexadecimal digits
// fail it.
bool IsValidApiKey(const QString& key) {
  if (key.size() != 32) return false;
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))) return false;
  }
  return true;
}

THttpClient::TOptions HttpClientOptions(const TOnlineSettings& settings, const QByteArray& userAgent) {
  // Only the time limits are carried over; the size limits and MaxRedirects stay in the settings.
  THttpClient::TOptions options;
  options.ConnectTimeoutMs = settings.ConnectTimeoutMs;
  options.ReadTimeoutMs = settings.ReadTimeoutMs;
  options.DeadlineMs = settings.DeadlineMs;
  if (!userAgent.isEmpty()) options.UserAgent = userAgent;
  return options;
}

}  // namespace jz
