#include "covers/cover_candidates.h"

#include "covers/picture_file.h"

#include <QDirIterator>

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
  // QDirIterator returns the entries in the file system's own order.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QString name = it.fileName();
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
