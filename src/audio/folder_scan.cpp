#include "audio/folder_scan.h"

#include "base/file_names.h"

#include <QDir>

#include <algorithm>
#include <cstring>

#include <dirent.h>

namespace jz {

bool FolderOrderLess(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  const QByteArray ea = EncodeFileName(a);
  const QByteArray eb = EncodeFileName(b);
  const int bytes = std::memcmp(ea.constData(), eb.constData(), static_cast<size_t>(qMin(ea.size(), eb.size())));
  return bytes != 0 ? bytes < 0 : ea.size() < eb.size();
}

std::optional<QStringList> ListFolderNames(const QString& folder) {
  // Read by bytes: Qt's own listing turns bytes that are not UTF-8 into
  // U+FFFD, and such a name can then be neither opened nor told apart.
  DIR* dir = ::opendir(EncodeFileName(folder).constData());
  if (dir == nullptr) return std::nullopt;
  QStringList names;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.append(DecodeFileName(QByteArrayView(name, static_cast<qsizetype>(std::strlen(name)))));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), FolderOrderLess);
  return names;
}

TAudioFileList ScanAudioFiles(const QString& folder, int limit, const TScanStep& beforeFile, bool holdTagRegions) {
  const std::optional<QStringList> listed = ListFolderNames(folder);
  if (!listed) return {};
  return ScanListedAudioFiles(folder, *listed, limit, beforeFile, holdTagRegions);
}

TAudioFileList ScanListedAudioFiles(const QString& folder, const QStringList& listed, int limit,
                                    const TScanStep& beforeFile, bool holdTagRegions) {
  TAudioFileList files;
  // Every kind of entry counts (hidden, system, broken links, sub-folders,
  // FIFOs), matched without regard to letter case; the record load tells
  // the ones that cannot be read. The names are taken first, so that the
  // step knows how many records follow.
  QStringList names;
  for (const QString& name : listed) {
    if (limit >= 0 && names.size() >= limit) break;
    if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) names.append(name);
  }
  for (const QString& name : names) {
    const QString path = folder + name;
    if (beforeFile && !beforeFile(static_cast<int>(files.size()), static_cast<int>(names.size()), path)) break;
    auto record = std::make_unique<TAudioFile>();
    record->LoadFile(path, holdTagRegions);
    files.push_back(std::move(record));
  }
  return files;
}

QString DurationText(qint32 seconds) {
  return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

}  // namespace jz
