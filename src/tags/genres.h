#pragma once

#include <QString>
#include <QStringList>

namespace jz {

// The 148 genre names indexed by genre number (ID3v1 0-79 and the common
// extension 80-147).
const QStringList& GenreList();

// Index of the first genre equal to name ignoring letter case, or -1.
int IndexOfGenre(const QString& name);

}  // namespace jz
