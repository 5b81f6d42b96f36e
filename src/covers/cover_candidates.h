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
// The same among names the caller listed already (ListFolderNames).
QStringList CoverCandidatesAmong(const QString& folder, const QStringList& names);

// True when the picture's file name (never its folders' names) says that it
// shows something other than the front: "back", "rear", "inlay", "booklet",
// "inside" or "tray" anywhere in it, or "cd", "disc" or "disk" as a word of
// its own (letters only, so "cd1" counts and "abcd" does not). Case ignored.
bool IsOtherSideCoverName(const QString& path);

// The preference words, highest precedence first: "front", "_a", "folder",
// "cover". A setting may replace them (folder/cover_name_setting.h).
QStringList DefaultCoverPreferenceWords();

// The preference word that the picture's file name holds (the first of the
// words that it holds, as given), or an empty text for a neutral name or one
// of another side.
QString CoverPreferenceWord(const QString& path, const QStringList& words = DefaultCoverPreferenceWords());

// The index of the preferred candidate, judged on each picture's file name
// only (case ignored): the first name containing the first word ("front"),
// else the second ("_a"), and so on ("folder", "cover"), else the first
// neutral name; a name that IsOtherSideCoverName is never preferred over any
// other. Among names of the same rank the first by name wins
// (case-insensitive, then by bytes), so the choice does not depend on the
// file system's listing order. When every candidate shows another side, the
// first of them by name. -1 for an empty list.
int PreferredCoverIndex(const QStringList& candidates, const QStringList& words = DefaultCoverPreferenceWords());

}  // namespace jz
