/*
 * Builds the address of an album search, reads the albums out of its JSON answer and rewrites an
 * artwork address to ask for a larger picture. Nothing is sent here: the caller fetches the
 * address and passes the answer's bytes on.
 */
#include "online/itunes.h"

#include "online/json_answer.h"
#include "online/url_encode.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace jz {

QString ItunesSearchAddress(const QString& endpoint, const QString& artist, const QString& album) {
  // An endpoint that already has a query is extended with '&'.
  const QChar join = endpoint.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
  return endpoint + join + QStringLiteral("term=") + UrlEncode((artist + QLatin1Char(' ') + album).toUtf8()) +
         QStringLiteral("&media=music&entity=album&limit=5");
}

TCoreResult<std::vector<TItunesAlbum>> ParseItunesResults(const QByteArray& answer) {
  const TCoreResult<std::vector<QJsonObject>> results = ParseJsonAnswerList(answer, QLatin1String("results"));
  if (!results) return TCoreResult<std::vector<TItunesAlbum>>::Failure(results.Error());
  std::vector<TItunesAlbum> out;
  for (const QJsonObject& result : results.Value()) {
    TItunesAlbum album{result.value(QLatin1String("artistName")).toString(),
                       result.value(QLatin1String("collectionName")).toString(),
                       result.value(QLatin1String("artworkUrl100")).toString()};
    // A missing or non-text field reads as empty; only the artwork is required, so artist and
    // album may be empty.
    if (!album.Artwork.isEmpty()) out.push_back(std::move(album));
  }
  return out;
}

QString LargeArtworkAddress(const QString& artwork) {
  // ".../source/100x100bb.jpg": the size stands right before the extension of the last segment.
  static const QRegularExpression kSize(QStringLiteral("/100x100bb(\\.[A-Za-z]+)?$"));
  // "/a/100x100bb.jpg" becomes "/a/1200x1200bb.jpg"; the extension is captured and may be absent.
  const QRegularExpressionMatch match = kSize.match(artwork);
  if (!match.hasMatch()) return artwork;
  return artwork.left(match.capturedStart()) + QStringLiteral("/1200x1200bb") + match.captured(1);
}

}  // namespace jz
