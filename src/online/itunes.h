#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace jz {

// <endpoint>?term=<artist album, every byte percent-encoded>&media=music&entity=album&limit=5
QString ItunesSearchAddress(const QString& endpoint, const QString& artist, const QString& album);

struct TItunesAlbum {
  QString Artist;    // artistName
  QString Album;     // collectionName
  QString Artwork;   // artworkUrl100
};

// The results of a search answer, in its order, that name an artwork
// address; at most kMaxJsonResults entries are looked at.
TCoreResult<std::vector<TItunesAlbum>> ParseItunesResults(const QByteArray& answer);

// The large picture's address: the trailing "100x100bb" of the address's
// last path segment becomes "1200x1200bb". Other addresses come back unchanged.
QString LargeArtworkAddress(const QString& artwork);

}  // namespace jz
