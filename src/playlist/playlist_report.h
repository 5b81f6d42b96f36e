#pragma once

#include "base/core_error.h"

#include <QString>

#include <vector>

namespace jz {

// An audio file that a playlist could not hold, and why.
struct TPlaylistOmission {
  QString Path;        // the record's FileName (may hold bytes that are not UTF-8)
  TCoreError Reason;   // PlaylistEntryLineBreak or PlaylistEntryNotUtf8, Path as shown (OmittedPathShown)
};

// What a written playlist left out; empty when every record has its entry.
struct TPlaylistReport {
  std::vector<TPlaylistOmission> LeftOut;
};

// A path as a one-line message shows it (DisplayFileName, line breaks and
// other controls as blanks).
QString OneLinePath(const QString& path);

}  // namespace jz
