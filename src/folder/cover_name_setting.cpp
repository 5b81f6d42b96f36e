#include "folder/cover_name_setting.h"

#include "covers/cover_candidates.h"
#include "online/online_settings.h"

#include <QFileInfo>
#include <QSettings>

namespace jz {
namespace {

QStringList Words(const QStringList& items) {
  QStringList words;
  for (const QString& item : items) {
    for (const QString& part : item.split(u',')) {
      const QString word = part.trimmed();
      if (!word.isEmpty()) words.append(word);
    }
  }
  return words;
}

}  // namespace

QStringList CoverPreferenceWordsSetting() {
  QStringList words = Words({qEnvironmentVariable(kCoverNamesEnv)});
  if (words.isEmpty()) {
    const QString path = OnlineSettingsFilePath();
    if (QFileInfo(path).isFile()) {
      // An unquoted "a, b" comes back as a list, a quoted one as one text.
      const QSettings file(path, QSettings::IniFormat);
      words = Words(file.value(QLatin1String(kCoverNamesKey)).toStringList());
    }
  }
  return words.isEmpty() ? DefaultCoverPreferenceWords() : words;
}

}  // namespace jz
