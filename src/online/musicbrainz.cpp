/*
 * Builds release search and cover picture addresses and filters the releases of a search answer by
 * score and id. Sending is left to the caller; an id that passed ParseMusicBrainzReleases has the
 * form the picture address needs.
 */
#include "online/musicbrainz.h"

#include "online/json_answer.h"
#include "online/url_encode.h"

#include <QJsonObject>
#include <QJsonValue>

namespace jz {

// Puts a backslash before each character of the query syntax, so a quote in a title cannot end the
// quoted phrase.
QString LuceneEscape(const QString& text) {
  static const QString kSpecial = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
  QString out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    if (kSpecial.contains(c)) out.append(QLatin1Char('\\'));
    out.append(c);
  }
  return out;
}

QString MusicBrainzQuery(const QString& artist, const QString& album) {
  // Both values go into one arg call, so a "%2" inside an album title is not replaced by the
  // artist.
  return QStringLiteral("release:\"%1\" AND artist:\"%2\"").arg(LuceneEscape(album), LuceneEscape(artist));
}

QString MusicBrainzSearchAddress(const QString& endpoint, const QString& artist, const QString& album) {
  // The endpoint must end with '/', as nothing is put between it and "release".
  return endpoint + QStringLiteral("release/?query=") + UrlEncode(MusicBrainzQuery(artist, album).toUtf8()) +
         QStringLiteral("&fmt=json&limit=5");
}

QString CoverArtArchiveFrontAddress(const QString& endpoint, const QString& releaseId) {
  // releaseId goes into the path unencoded, so it should have passed IsMusicBrainzId.
  return endpoint + QStringLiteral("release/") + releaseId + QStringLiteral("/front-500");
}

bool IsMusicBrainzId(const QString& text) {
  // 32 hexadecimal digits and 4 hyphens, grouped 8-4-4-4-12.
  if (text.size() != 36) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (u != '-') return false;
    } else if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) {
      return false;
    }
  }
  return true;
}

TCoreResult<std::vector<TMusicBrainzRelease>> ParseMusicBrainzReleases(const QByteArray& answer) {
  const TCoreResult<std::vector<QJsonObject>> releases = ParseJsonAnswerList(answer, QLatin1String("releases"));
  if (!releases) return TCoreResult<std::vector<TMusicBrainzRelease>>::Failure(releases.Error());
  std::vector<TMusicBrainzRelease> out;
  for (const QJsonObject& release : releases.Value()) {
    const QString id = release.value(QLatin1String("id")).toString().toLower();
    // The score is a number; older answers gave it as a text.
    const QJsonValue scoreValue = release.value(QLatin1String("score"));
    // A missing score reads as -1, a text that is no number as 0.
    const int score = scoreValue.isString() ? scoreValue.toString().toInt() : scoreValue.toInt(-1);
    if (score < kMinMusicBrainzScore || !IsMusicBrainzId(id)) continue;
    out.push_back({id, score});
  }
  return out;
}

}  // namespace jz
