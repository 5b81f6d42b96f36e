#include "covers/cover_candidates.h"

#include "audio/folder_scan.h"
#include "covers/picture_file.h"

#include <array>

namespace jz {

bool IsPictureExtension(const QString& extension) {
  static const std::array<QString, 5> kExtensions = {
      QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".bmp"),
      QStringLiteral(".jfif")};
  const QString lower = extension.toLower();
  for (const QString& e : kExtensions)
    if (lower == e) return true;
  return false;
}

QStringList FindCoverCandidates(const QString& folder) {
  QStringList candidates;
  // No folder open: nothing to list (rather than the root folder).
  if (folder.isEmpty()) return candidates;
  QString prefix = folder;
  if (!prefix.endsWith(u'/')) prefix += u'/';
  // Listed by the names' bytes (a name that is not UTF-8 stays usable) and
  // sorted by name, as the folder's MP3 files are.
  const std::optional<QStringList> names = ListFolderNames(prefix);
  if (!names) return candidates;
  for (const QString& name : *names) {
    if (IsPictureExtension(FileExtension(name))) candidates.append(prefix + name);
  }
  return candidates;
}

int PreferredCoverIndex(const QStringList& candidates) {
  if (candidates.isEmpty()) return -1;
  static const std::array<QString, 3> kWords = {QStringLiteral("FRONT"), QStringLiteral("_A"), QStringLiteral("FOLDER")};
  for (const QString& word : kWords)
    for (qsizetype i = 0; i < candidates.size(); ++i)
      if (candidates[i].toUpper().contains(word)) return static_cast<int>(i);
  return 0;
}

}  // namespace jz
