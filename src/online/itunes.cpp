#include "online/itunes.h"

#include "online/json_answer.h"
#include "online/url_encode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace jz {

QString ItunesSearchAddress(const QString& endpoint, const QString& artist, const QString& album) {
  const QChar join = endpoint.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
  return endpoint + join + QStringLiteral("term=") + UrlEncode((artist + QLatin1Char(' ') + album).toUtf8()) +
         QStringLiteral("&media=music&entity=album&limit=5");
}

TCoreResult<std::vector<TItunesAlbum>> ParseItunesResults(const QByteArray& answer) {
  TCoreResult<QJsonObject> parsed = ParseJsonAnswer(answer);
  if (!parsed) return TCoreResult<std::vector<TItunesAlbum>>::Failure(parsed.Error());
  const QJsonArray results = parsed.Value().value(QLatin1String("results")).toArray();
  std::vector<TItunesAlbum> out;
  const qsizetype count = std::min<qsizetype>(results.size(), kMaxJsonResults);
  for (qsizetype i = 0; i < count; ++i) {
    const QJsonObject result = results.at(i).toObject();
    TItunesAlbum album{result.value(QLatin1String("artistName")).toString(),
                       result.value(QLatin1String("collectionName")).toString(),
                       result.value(QLatin1String("artworkUrl100")).toString()};
    if (!album.Artwork.isEmpty()) out.push_back(std::move(album));
  }
  return out;
}

QString LargeArtworkAddress(const QString& artwork) {
  // ".../source/100x100bb.jpg": the size stands right before the extension of the last segment.
  static const QRegularExpression kSize(QStringLiteral("/100x100bb(\\.[A-Za-z]+)?$"));
  const QRegularExpressionMatch match = kSize.match(artwork);
  if (!match.hasMatch()) return artwork;
  return artwork.left(match.capturedStart()) + QStringLiteral("/1200x1200bb") + match.captured(1);
}

}  // namespace jz
