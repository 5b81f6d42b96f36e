#include "covers/cover_candidates.h"

#include "audio/folder_scan.h"
#include "base/file_names.h"
#include "covers/picture_file.h"

#include <array>

namespace jz {
namespace {

// The name a picture is judged by: its file name part, and of that the
// text after a last backslash too, so that "Scans\back.jpg" unpacked from
// an archive made on Windows still counts as a back cover.
QString CoverNamePart(const QString& path) {
  const QString name = FileNamePart(path);
  return name.mid(name.lastIndexOf(u'\\') + 1);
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

// Lower ranks are preferred: the index of the first word the name holds,
// then words.size() for a neutral name and one more for another side.
int NameRank(const QString& path, const QStringList& upperWords) {
  const QString upper = CoverNamePart(path).toUpper();
  const int neutral = static_cast<int>(upperWords.size());
  if (IsOtherSideUpperName(upper)) return neutral + 1;
  for (int i = 0; i < neutral; ++i)
    if (upper.contains(upperWords[i])) return i;
  return neutral;
}

QStringList Upper(const QStringList& words) {
  QStringList upper;
  for (const QString& word : words)
    if (!word.isEmpty()) upper.append(word.toUpper());
  return upper;
}

// Name order: case-insensitive first, then by the bytes (UTF-16 units) so
// that names differing only in case still have a fixed order.
bool NameBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(CoverNamePart(a), CoverNamePart(b), Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  return CoverNamePart(a) < CoverNamePart(b);
}

}  // namespace

bool IsPictureExtension(const QString& extension) { return FormatForExtension(extension) != TPictureFormat::None; }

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
  return CoverCandidatesAmong(prefix, *names);
}

QStringList CoverCandidatesAmong(const QString& folder, const QStringList& names) {
  QStringList candidates;
  if (folder.isEmpty()) return candidates;
  QString prefix = folder;
  if (!prefix.endsWith(u'/')) prefix += u'/';
  for (const QString& name : names) {
    if (IsPictureExtension(FileExtension(name))) candidates.append(prefix + name);
  }
  return candidates;
}

bool IsOtherSideCoverName(const QString& path) { return IsOtherSideUpperName(CoverNamePart(path).toUpper()); }

QStringList DefaultCoverPreferenceWords() {
  return {QStringLiteral("front"), QStringLiteral("_a"), QStringLiteral("folder"), QStringLiteral("cover")};
}

QString CoverPreferenceWord(const QString& path, const QStringList& words) {
  QStringList given;
  for (const QString& word : words)
    if (!word.isEmpty()) given.append(word);
  const int rank = NameRank(path, Upper(given));
  return rank < given.size() ? given[rank] : QString();
}

int PreferredCoverIndex(const QStringList& candidates, const QStringList& words) {
  if (candidates.isEmpty()) return -1;
  const QStringList upperWords = Upper(words);
  int best = 0;
  int bestRank = NameRank(candidates[0], upperWords);
  for (qsizetype i = 1; i < candidates.size(); ++i) {
    const int rank = NameRank(candidates[i], upperWords);
    if (rank < bestRank || (rank == bestRank && NameBefore(candidates[i], candidates[best]))) {
      best = static_cast<int>(i);
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace jz
