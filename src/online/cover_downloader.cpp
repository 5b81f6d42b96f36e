#include "online/cover_downloader.h"

#include "online/http_client.h"
#include "online/url_encode.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace jz {

const char kMissingApiKeyText[] =
    "Kein gültiger last.fm-API-Schlüssel eingestellt (32 Zeichen 0-9 und a-f). Bitte in der "
    "Umgebungsvariablen JACKETIZER_LASTFM_API_KEY oder als apiKey im Abschnitt [lastfm] der Datei "
    "$XDG_CONFIG_HOME/jacketizer/jacketizer.ini (sonst ~/.config/jacketizer/jacketizer.ini) "
    "eintragen.";

namespace {

const QLatin1String kExtraLargeMarker("<image size=\"extralarge\">");
const QLatin1String kLargeMarker("<image size=\"large\">");
const QLatin1String kImageEnd("</image>");

THttpClient::TOptions ClientOptions(const TOnlineSettings& s) {
  THttpClient::TOptions o;
  o.ConnectTimeoutMs = s.ConnectTimeoutMs;
  o.ReadTimeoutMs = s.ReadTimeoutMs;
  o.DeadlineMs = s.DeadlineMs;
  return o;
}

}  // namespace

TCoverDownloader::TCoverDownloader() : TCoverDownloader(LoadOnlineSettings()) {}

TCoverDownloader::TCoverDownloader(const TOnlineSettings& settings)
    : settings_(settings), http_(std::make_unique<THttpClient>(ClientOptions(settings))) {}

TCoverDownloader::~TCoverDownloader() = default;

void TCoverDownloader::Report(const TTextCallback& callback, const QString& text) {
  if (callback) callback(*this, text);
}

void TCoverDownloader::Warn(const QString& text) { Report(OnWarning, text); }

QString TCoverDownloader::AlbumInfoAddress(const QString& artist, const QString& album) const {
  return settings_.Endpoint + QStringLiteral("/2.0/?method=album.getinfo&api_key=") + settings_.ApiKey +
         QStringLiteral("&artist=") + UrlEncode(artist.toLower().toUtf8()) + QStringLiteral("&album=") +
         UrlEncode(album.toLower().toUtf8());
}

bool TCoverDownloader::DownloadCover(const QString& artist, const QString& album, const QString& folder) {
  // Without a key the service would only refuse: say how to set one instead.
  if (!IsValidApiKey(settings_.ApiKey)) {
    Warn(QString::fromUtf8(kMissingApiKeyText));
    return false;
  }
  const QString answer = RequestAlbumInfo(artist, album);
  Report(OnXmlLoaded, QString::fromUtf8(kXmlLoadedText));
  const QString address = ExtractCoverUrl(answer);
  Report(OnDownloadStart, QString::fromUtf8(kDownloadStartText));
  bool result = DownloadPicture(address);
  if (result) result = SavePicture(folder);
  return result;
}

QString TCoverDownloader::RequestAlbumInfo(const QString& artist, const QString& album) {
  if (!IsValidApiKey(settings_.ApiKey)) {
    Warn(QString::fromUtf8(kMissingApiKeyText));
    return {};
  }
  TResult<QString> got = http_->GetText(AlbumInfoAddress(artist, album), settings_.MaxAnswerBytes);
  if (!got) {
    // A client error may quote the request address; the key never leaves this object.
    QString message = got.Error();
    message.replace(settings_.ApiKey, QStringLiteral("<api key>"));
    Warn(message);
    return {};
  }
  return std::move(got).Value();
}

QString TCoverDownloader::ExtractCoverUrl(const QString& answer) {
  if (answer.isEmpty()) return {};
  // The answer is searched as text, not parsed; "large" only counts when
  // there is no "extralarge" at all.
  qsizetype at = answer.indexOf(kExtraLargeMarker);
  qsizetype markerLength = kExtraLargeMarker.size();
  if (at < 0) {
    at = answer.indexOf(kLargeMarker);
    markerLength = kLargeMarker.size();
  }
  if (at < 0) {
    Warn(QString::fromUtf8(kNoCoverUrlText));
    return {};
  }
  const qsizetype end = answer.indexOf(kImageEnd, at);
  if (end < 0) return {};
  const qsizetype start = at + markerLength;
  if (end < start) return {};  // "</image>" inside the marker cannot happen; stay safe
  return answer.mid(start, end - start);
}

bool TCoverDownloader::DownloadPicture(const QString& address) {
  if (address.isEmpty()) {
    PictureType = kPictureNone;
    download_.clear();
    Warn(QString::fromUtf8(kNoCoverUrlText));
    return false;
  }
  download_.clear();
  bool result = false;
  TResult<QByteArray> got = http_->GetBytes(address, settings_.MaxPictureBytes);
  if (got) {
    download_ = std::move(got).Value();
    result = true;
  } else {
    download_.clear();
    PictureType = kPictureNone;
    Warn(got.Error());
  }
  // Only the address decides the type, not the answer.
  if (address.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
    PictureType = kPictureJpeg;
  } else if (address.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    PictureType = kPicturePng;
  } else if (address.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive)) {
    PictureType = kPictureJpeg;
  } else {
    PictureType = kPictureNone;
    download_.clear();
    Warn(QString::fromUtf8(kUnknownPictureTypeText));
    return false;
  }
  return result;
}

bool TCoverDownloader::SavePicture(const QString& folder) {
  QString name;
  if (PictureType == kPictureJpeg) {
    name = folder + QString::fromUtf8(kJpegFileName);
  } else if (PictureType == kPicturePng) {
    name = folder + QString::fromUtf8(kPngFileName);
  } else {
    return false;  // nothing downloaded that could be named
  }
  if (OnAskFileName) OnAskFileName(*this, PictureType, name);
  if (name.isEmpty()) return false;

  // Written beside the target and renamed over it, so that a failed write
  // leaves neither a partial file nor a damaged older one.
  QSaveFile file(name);
  bool ok = file.open(QIODevice::WriteOnly);
  ok = ok && file.write(download_) == download_.size();
  ok = ok && file.flush();
  QString reason = file.errorString();
#ifdef Q_OS_UNIX
  if (ok && ::fsync(file.handle()) != 0) {
    ok = false;
    reason = qt_error_string(errno);
  }
#endif
  if (!ok) {
    file.cancelWriting();
    Warn(QStringLiteral("Cannot write file \"%1\": %2").arg(name, reason));
    return false;
  }
  if (!file.commit()) {
    Warn(QStringLiteral("Cannot write file \"%1\": %2").arg(name, file.errorString()));
    return false;
  }
  SavedFileName = name;
  download_.clear();
  return true;
}

}  // namespace jz
