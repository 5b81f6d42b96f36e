#pragma once

#include "base/core_error.h"
#include "online/online_settings.h"
#include "online/secret_masker.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace jz {

class THttpClient;

// Texts that the downloader reports or proposes.
inline constexpr char kXmlLoadedText[] = "XML-Daten geladen ...";
inline constexpr char kDownloadStartText[] = "Cover gefunden. Download startet ...";
inline constexpr char kNoCoverUrlText[] = "Keine Cover-URL gefunden.";
inline constexpr char kUnknownPictureTypeText[] = "Unbekannter Bildtyp. Vorgang abgebrochen.";
inline constexpr char kJpegFileName[] = "front (JacketizerDownload).jpg";
inline constexpr char kPngFileName[] = "front (JacketizerDownload).png";
// The one warning of a lookup without a usable API key; it never shows the key.
extern const char kMissingApiKeyText[];

// Picture types decided from the cover address (last.fm) or the bytes (the keyless sources).
inline constexpr quint8 kPictureNone = 0;
inline constexpr quint8 kPictureJpeg = 1;
inline constexpr quint8 kPicturePng = 2;

// The album.getinfo address for artist and album (lower-cased, UTF-8, every byte encoded).
QString LastFmAlbumInfoAddress(const TOnlineSettings& settings, const QString& artist, const QString& album);

// The picture address of an album answer, found by plain text search: the
// "extralarge" image, else (only when that marker is absent) the "large"
// one; empty when neither marker occurs (markerFound false), or when the
// element is empty or unterminated (markerFound true).
QString FindCoverUrl(const QString& answer, bool& markerFound);

// The picture type that an address's ending names (.jpg, .png, .jpeg, any case), else kPictureNone.
quint8 PictureTypeOfAddress(const QString& address);

// Looks up an album's cover address with last.fm's album.getinfo, downloads
// the picture and writes it into a folder. Progress and every failure go to
// the callbacks; each may be unset. A failure is an error kind with its
// arguments (MissingApiKey, NoCoverUrl, UnknownPictureType, the HTTP client's
// and the download file's kinds), the key hidden in every argument.
class TCoverDownloader {
 public:
  using TTextCallback = std::function<void(TCoverDownloader& sender, const QString& text)>;
  using TWarningCallback = std::function<void(TCoverDownloader& sender, const TCoreError& warning)>;
  using TAskFileNameCallback = std::function<void(TCoverDownloader& sender, quint8 pictureType, QString& fileName)>;

  // Reads the settings (environment, then the settings file).
  TCoverDownloader();
  explicit TCoverDownloader(const TOnlineSettings& settings);
  ~TCoverDownloader();
  TCoverDownloader(const TCoverDownloader&) = delete;
  TCoverDownloader& operator=(const TCoverDownloader&) = delete;

  // True exactly when a picture was downloaded and written; SavedFileName
  // then holds its path. folder ends with the path delimiter. Never throws
  // for network or file errors: they are warnings.
  bool DownloadCover(const QString& artist, const QString& album, const QString& folder);

  // The steps of DownloadCover, in its order.
  QString RequestAlbumInfo(const QString& artist, const QString& album);
  QString ExtractCoverUrl(const QString& answer);
  bool DownloadPicture(const QString& address);
  bool SavePicture(const QString& folder);

  // The album.getinfo address for artist and album (lower-cased, UTF-8, every byte encoded).
  QString AlbumInfoAddress(const QString& artist, const QString& album) const;

  quint8 PictureType = kPictureNone;
  QString SavedFileName;

  TTextCallback OnXmlLoaded;
  TTextCallback OnDownloadStart;
  TWarningCallback OnWarning;
  TAskFileNameCallback OnAskFileName;

 private:
  void Warn(const TCoreError& warning);
  void Warn(TErrorKind kind) { Warn(TCoreError(kind)); }
  void Report(const TTextCallback& callback, const QString& text);

  TOnlineSettings settings_;
  TSecretMasker masker_;
  std::unique_ptr<THttpClient> http_;
  QByteArray download_;
};

}  // namespace jz
