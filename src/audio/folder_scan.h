#pragma once

#include "audio/audio_file.h"

#include <QChar>
#include <QString>

#include <functional>

namespace jz {

// The platform's path delimiter.
QChar PathDelimiter();

// The most entries one folder listing takes.
constexpr int kMaxListedFiles = 101;

// Lists the folder's entries whose names end in ".mp3" (any letter case),
// of every kind (hidden and system files, sub-folders too), in the order the
// file system delivers them, and stops after the 101st. Each becomes a record
// loaded from folder + name; folder is used as given (it should end with the
// delimiter). A folder that cannot be listed gives an empty list.
// beforeFile, when set, runs before each record is loaded with its index, the
// number of entries taken and the path; false stops the scan there, keeping
// the records loaded so far.
using TScanStep = std::function<bool(int index, int total, const QString& path)>;
TAudioFileList ScanAudioFiles(const QString& folder, const TScanStep& beforeFile = {});

// The playing time as "%d:%.2d": whole minutes, then the seconds left.
QString DurationText(qint32 seconds);

}  // namespace jz
