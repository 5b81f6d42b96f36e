#pragma once

#include <QString>
#include <QStringList>

namespace jz {

// True when the extension (from the last dot on, dot included), lower-cased,
// is ".jpg", ".jpeg", ".png", ".bmp" or ".jfif".
bool IsPictureExtension(const QString& extension);

// The full paths of the folder's entries whose names end in a picture
// extension, sorted by name as ListFolderNames sorts them: hidden and system
// entries included, and sub-folders too (only the name is looked at). Names
// that are not UTF-8 are kept by their bytes (file_names.h). A folder that
// cannot be listed gives no entries.
QStringList FindCoverCandidates(const QString& folder);

// The index of the first candidate containing "front", else "_a", else
// "folder" (case ignored, anywhere in the full path); 0 when none does; -1 for
// an empty list.
int PreferredCoverIndex(const QStringList& candidates);

}  // namespace jz
