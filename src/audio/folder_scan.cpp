#include "audio/folder_scan.h"

#include <QDir>
#include <QDirIterator>

namespace jz {

QChar PathDelimiter() { return QDir::separator(); }

TAudioFileList ScanAudioFiles(const QString& folder, int limit) {
  TAudioFileList files;
  // Every kind of entry counts (hidden, system, broken links, sub-folders),
  // matched without regard to letter case and taken unsorted, in the order
  // the file system delivers them.
  QDirIterator it(folder, {QStringLiteral("*.mp3")},
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext() && (limit < 0 || static_cast<int>(files.size()) < limit)) {
    it.next();
    auto record = std::make_unique<TAudioFile>();
    record->LoadFile(folder + it.fileName());
    files.push_back(std::move(record));
  }
  return files;
}

QString DurationText(qint32 seconds) {
  return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

}  // namespace jz
