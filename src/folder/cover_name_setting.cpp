#include "folder/cover_name_setting.h"

#include "covers/cover_candidates.h"
#include "online/online_settings.h"

#include "base/io_util.h"
#include "base/regular_file.h"

#include <QSettings>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

// A settings file larger than this is parsed at every call, not compared.
constexpr qint64 kMaxSettingsBytes = qint64(1) << 20;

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
    // The file's words, parsed again only when its bytes differ from those
    // parsed last (a run over many folders asks once per folder).
    static std::mutex lock;
    static QString parsedPath;
    static QByteArray parsedBytes;
    static QStringList parsedWords;
    TOpenOutcome opened;
    struct stat info {};
    const int fd = OpenRegularDescriptor(path, false, info, opened);
    if (fd >= 0) {
      QByteArray bytes(static_cast<qsizetype>(qMin<qint64>(info.st_size, kMaxSettingsBytes)), Qt::Uninitialized);
      const qint64 got = PreadFully(fd, bytes.data(), bytes.size(), 0);
      ::close(fd);
      bytes.resize(static_cast<qsizetype>(qMax<qint64>(got, 0)));
      const std::lock_guard<std::mutex> guard(lock);
      if (parsedPath != path || parsedBytes != bytes || parsedPath.isEmpty() || info.st_size > kMaxSettingsBytes) {
        // An unquoted "a, b" comes back as a list, a quoted one as one text.
        const QSettings file(path, QSettings::IniFormat);
        parsedWords = Words(file.value(QLatin1String(kCoverNamesKey)).toStringList());
        parsedPath = path;
        parsedBytes = bytes;
      }
      words = parsedWords;
    }
  }
  return words.isEmpty() ? DefaultCoverPreferenceWords() : words;
}

}  // namespace jz
