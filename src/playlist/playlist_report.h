#pragma once

#include <QString>

#include <vector>

namespace jz {

// An audio file that a playlist could not hold, and why.
struct TPlaylistOmission {
  QString Path;    // the record's FileName (may hold bytes that are not UTF-8)
  QString Reason;  // a short English text
};

// What a written playlist left out; empty when every record has its entry.
struct TPlaylistReport {
  std::vector<TPlaylistOmission> LeftOut;
};

// "<path>: <reason>" on one line, the path as shown to the user
// (DisplayFileName, line breaks as blanks).
QString DescribeOmission(const TPlaylistOmission& omission);
// One such line per left-out record.
QString DescribeOmissions(const TPlaylistReport& report);

}  // namespace jz
