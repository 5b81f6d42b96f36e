#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace jz {

// Releases with a lower search score are not taken.
inline constexpr int kMinMusicBrainzScore = 90;

// A backslash before every character that Lucene's query syntax gives a
// meaning (+ - & | ! ( ) { } [ ] ^ " ~ * ? : \ /); everything else unchanged.
QString LuceneEscape(const QString& text);

// release:"<album>" AND artist:"<artist>", both values escaped.
QString MusicBrainzQuery(const QString& artist, const QString& album);

// <endpoint>release/?query=<query, every byte percent-encoded>&fmt=json&limit=5
QString MusicBrainzSearchAddress(const QString& endpoint, const QString& artist, const QString& album);

// <endpoint>release/<mbid>/front-500
QString CoverArtArchiveFrontAddress(const QString& endpoint, const QString& releaseId);

struct TMusicBrainzRelease {
  QString Id;  // the release's MBID, lower-case
  int Score = 0;
};

// The releases of a search answer, in its order, that score at least
// kMinMusicBrainzScore and have a well-formed MBID (so that it can only ever
// become one path segment). At most kMaxJsonResults entries are looked at.
TCoreResult<std::vector<TMusicBrainzRelease>> ParseMusicBrainzReleases(const QByteArray& answer);

// True for an MBID: 8-4-4-4-12 hexadecimal digits.
bool IsMusicBrainzId(const QString& text);

}  // namespace jz
