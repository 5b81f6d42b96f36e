#include "covers/cover_candidates.h"

#include "covers/picture_file.h"

#include <QDirIterator>

#include <array>

namespace jz {
namespace {

QString FileNamePart(const QString& path) {
  const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(slash + 1);
}

// The runs of letters of a name, upper-cased.
QStringList LetterWords(const QString& upperName) {
  QStringList words;
  QString word;
  for (const QChar c : upperName) {
    if (c.isLetter()) {
      word += c;
    } else if (!word.isEmpty()) {
      words.append(word);
      word.clear();
    }
  }
  if (!word.isEmpty()) words.append(word);
  return words;
}

bool IsOtherSideUpperName(const QString& upperName) {
  static const std::array<QString, 6> kAnywhere = {QStringLiteral("BACK"),   QStringLiteral("REAR"),
                                                   QStringLiteral("INLAY"),  QStringLiteral("BOOKLET"),
                                                   QStringLiteral("INSIDE"), QStringLiteral("TRAY")};
  static const std::array<QString, 3> kWords = {QStringLiteral("CD"), QStringLiteral("DISC"), QStringLiteral("DISK")};
  for (const QString& word : kAnywhere)
    if (upperName.contains(word)) return true;
  const QStringList words = LetterWords(upperName);
  for (const QString& word : kWords)
    if (words.contains(word)) return true;
  return false;
}

// Lower ranks are preferred: 0..3 the preference words, 4 a neutral name,
// 5 a picture of another side.
int NameRank(const QString& path) {
  static const std::array<QString, 4> kPreferred = {QStringLiteral("FRONT"), QStringLiteral("_A"),
                                                    QStringLiteral("FOLDER"), QStringLiteral("COVER")};
  const QString upper = FileNamePart(path).toUpper();
  if (IsOtherSideUpperName(upper)) return static_cast<int>(kPreferred.size()) + 1;
  for (std::size_t i = 0; i < kPreferred.size(); ++i)
    if (upper.contains(kPreferred[i])) return static_cast<int>(i);
  return static_cast<int>(kPreferred.size());
}

// Name order: case-insensitive first, then by the bytes (UTF-16 units) so
// that names differing only in case still have a fixed order.
bool NameBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(FileNamePart(a), FileNamePart(b), Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  return FileNamePart(a) < FileNamePart(b);
}

}  // namespace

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

bool IsOtherSideCoverName(const QString& path) { return IsOtherSideUpperName(FileNamePart(path).toUpper()); }

QString CoverPreferenceWord(const QString& path) {
  const int rank = NameRank(path);
  static const std::array<QString, 4> kWords = {QStringLiteral("front"), QStringLiteral("_a"), QStringLiteral("folder"),
                                                QStringLiteral("cover")};
  return rank < static_cast<int>(kWords.size()) ? kWords[static_cast<std::size_t>(rank)] : QString();
}

int PreferredCoverIndex(const QStringList& candidates) {
  if (candidates.isEmpty()) return -1;
  int best = 0;
  int bestRank = NameRank(candidates[0]);
  for (qsizetype i = 1; i < candidates.size(); ++i) {
    const int rank = NameRank(candidates[i]);
    if (rank < bestRank || (rank == bestRank && NameBefore(candidates[i], candidates[best]))) {
      best = static_cast<int>(i);
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace jz
