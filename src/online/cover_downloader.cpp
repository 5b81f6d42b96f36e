#include "online/cover_downloader.h"

#include "online/download_file.h"
#include "online/http_client.h"
#include "online/url_encode.h"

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

}  // namespace

QString LastFmAlbumInfoAddress(const TOnlineSettings& settings, const QString& artist, const QString& album) {
  return settings.Endpoint + QStringLiteral("/2.0/?method=album.getinfo&api_key=") + settings.ApiKey +
         QStringLiteral("&artist=") + UrlEncode(artist.toLower().toUtf8()) + QStringLiteral("&album=") +
         UrlEncode(album.toLower().toUtf8());
}

QString FindCoverUrl(const QString& answer, bool& markerFound) {
  // The answer is searched as text, not parsed; "large" only counts when
  // there is no "extralarge" at all.
  qsizetype at = answer.indexOf(kExtraLargeMarker);
  qsizetype markerLength = kExtraLargeMarker.size();
  if (at < 0) {
    at = answer.indexOf(kLargeMarker);
    markerLength = kLargeMarker.size();
  }
  markerFound = at >= 0;
  if (at < 0) return {};
  const qsizetype end = answer.indexOf(kImageEnd, at);
  if (end < 0) return {};
  const qsizetype start = at + markerLength;
  if (end < start) return {};  // "</image>" inside the marker cannot happen; stay safe
  return answer.mid(start, end - start);
}

quint8 PictureTypeOfAddress(const QString& address) {
  if (address.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) return kPictureJpeg;
  if (address.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return kPicturePng;
  if (address.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive)) return kPictureJpeg;
  return kPictureNone;
}

TCoverDownloader::TCoverDownloader() : TCoverDownloader(LoadOnlineSettings()) {}

TCoverDownloader::TCoverDownloader(const TOnlineSettings& settings)
    : settings_(settings), masker_(settings.ApiKey), http_(std::make_unique<THttpClient>(HttpClientOptions(settings))) {}

TCoverDownloader::~TCoverDownloader() = default;

void TCoverDownloader::Report(const TTextCallback& callback, const QString& text) {
  if (callback) callback(*this, text);
}

// Every warning can quote outside text (an address, a server's status line): the key is hidden in all of them.
void TCoverDownloader::Warn(const TCoreError& warning) {
  if (OnWarning) OnWarning(*this, masker_.Mask(warning));
}

QString TCoverDownloader::AlbumInfoAddress(const QString& artist, const QString& album) const {
  return LastFmAlbumInfoAddress(settings_, artist, album);
}

bool TCoverDownloader::DownloadCover(const QString& artist, const QString& album, const QString& folder) {
  // Without a key the service would only refuse: say how to set one instead.
  if (!IsValidApiKey(settings_.ApiKey)) {
    Warn(TErrorKind::MissingApiKey);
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
    Warn(TErrorKind::MissingApiKey);
    return {};
  }
  TCoreResult<QString> got = http_->GetText(AlbumInfoAddress(artist, album), settings_.MaxAnswerBytes);
  if (!got) {
    Warn(got.Error());  // may quote the request address: Warn hides the key
    return {};
  }
  return std::move(got).Value();
}

QString TCoverDownloader::ExtractCoverUrl(const QString& answer) {
  if (answer.isEmpty()) return {};
  bool markerFound = false;
  const QString address = FindCoverUrl(answer, markerFound);
  if (!markerFound) Warn(TErrorKind::NoCoverUrl);
  return address;
}

bool TCoverDownloader::DownloadPicture(const QString& address) {
  if (address.isEmpty()) {
    PictureType = kPictureNone;
    download_.clear();
    Warn(TErrorKind::NoCoverUrl);
    return false;
  }
  download_.clear();
  bool result = false;
  TCoreResult<QByteArray> got = http_->GetBytes(address, settings_.MaxPictureBytes);
  if (got) {
    download_ = std::move(got).Value();
    result = true;
  } else {
    download_.clear();
    PictureType = kPictureNone;
    Warn(got.Error());
  }
  // Only the address decides the type, not the answer.
  PictureType = PictureTypeOfAddress(address);
  if (PictureType == kPictureNone) {
    download_.clear();
    Warn(TErrorKind::UnknownPictureType);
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

  // Written beside the target and renamed over it, never through a link or into a device.
  if (const TCoreStatus written = WriteDownloadFile(name, download_); !written) {
    Warn(written.Error());
    return false;
  }
  SavedFileName = name;
  download_.clear();
  return true;
}

}  // namespace jz
