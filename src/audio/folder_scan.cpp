#include "audio/folder_scan.h"

#include <QDir>
#include <QDirIterator>

namespace jz {

QChar PathDelimiter() { return QDir::separator(); }

TAudioFileList ScanAudioFiles(const QString& folder, const TScanStep& beforeFile) {
  // Every kind of entry counts (hidden, system, broken links, sub-folders),
  // matched without regard to letter case and taken unsorted, in the order
  // the file system delivers them. The names are taken first, so that the
  // step knows how many records follow.
  QStringList names;
  QDirIterator it(folder, {QStringLiteral("*.mp3")},
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext() && names.size() < kMaxListedFiles) {
    it.next();
    names.append(it.fileName());
  }
  TAudioFileList files;
  for (const QString& name : names) {
    const QString path = folder + name;
    if (beforeFile && !beforeFile(static_cast<int>(files.size()), static_cast<int>(names.size()), path)) break;
    auto record = std::make_unique<TAudioFile>();
    record->LoadFile(path);
    files.push_back(std::move(record));
  }
  return files;
}

QString DurationText(qint32 seconds) {
  return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

}  // namespace jz
