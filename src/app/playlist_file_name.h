#pragma once

#include <QString>

namespace jz {

// The playlist file for the name chosen in the save dialog: kept when its
// extension is .m3u or .m3u8 (any letter case), otherwise with ".m3u"
// appended. The dialog appends its default extension only to names without a
// dot, so "Mr. Brightside" arrives here without one and becomes
// "Mr. Brightside.m3u"; no chosen name is dropped unwritten.
QString PlaylistFileName(const QString& chosenPath);

}  // namespace jz
