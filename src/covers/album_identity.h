#pragma once

#include "audio/audio_file.h"

#include <QString>
#include <QStringList>

namespace jz {

// The album artist and album that the listed files share.
struct TAlbumIdentity {
  QString Artist;  // "Various artists" when the files disagree
  QString Album;   // "Unknown compilation" when the files disagree
};

// Looks at the Artist and Album of the first 26 records only.
TAlbumIdentity GuessAlbumIdentity(const TAudioFileList& files);

// The value that all texts but at most one share, or an empty text. cut
// receives the 1-based position of the first differing character of the
// accepted value's pass (0 when none); when no value is shared but a long
// enough common beginning exists, that beginning followed by " ... " is given
// and cut is 0.
QString CommonValue(const QStringList& texts, int tolerance, int& cut);

// Compares the first min(|a|, |b|) characters, each upper-cased on its own;
// equal when at most tolerance of them differ. firstDifference receives the
// 1-based position of the first difference, unless it is above 0 already.
bool FuzzyEqual(const QString& a, const QString& b, int tolerance, int& firstDifference);

}  // namespace jz
