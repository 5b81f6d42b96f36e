#include "online/online_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace jz {
namespace {

constexpr int kMaxDeadlineMs = 3600000;

QString EnvValue(const char* name) {
  return qEnvironmentVariable(name).trimmed();
}

}  // namespace

QString OnlineSettingsFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
  return base + QStringLiteral("/jacketizer/jacketizer.ini");
}

TOnlineSettings LoadOnlineSettings() {
  TOnlineSettings settings;
  QString endpoint = EnvValue(kEndpointEnv);
  QString apiKey = EnvValue(kApiKeyEnv);
  QString deadline = EnvValue(kDeadlineEnv);

  const QString path = OnlineSettingsFilePath();
  if ((endpoint.isEmpty() || apiKey.isEmpty() || deadline.isEmpty()) && QFileInfo(path).isFile()) {
    const QSettings file(path, QSettings::IniFormat);
    if (endpoint.isEmpty()) endpoint = file.value(QLatin1String(kEndpointKey)).toString().trimmed();
    if (apiKey.isEmpty()) apiKey = file.value(QLatin1String(kApiKeyKey)).toString().trimmed();
    if (deadline.isEmpty()) deadline = file.value(QLatin1String(kDeadlineKey)).toString().trimmed();
  }

  if (!endpoint.isEmpty()) {
    // The request appends its own "/2.0/..." path.
    while (endpoint.endsWith(QLatin1Char('/'))) endpoint.chop(1);
    settings.Endpoint = endpoint;
  }
  settings.ApiKey = apiKey;
  bool ok = false;
  const qlonglong ms = deadline.toLongLong(&ok);
  if (ok && ms >= 1 && ms <= kMaxDeadlineMs) settings.DeadlineMs = static_cast<int>(ms);
  return settings;
}

bool IsValidApiKey(const QString& key) {
  if (key.size() != 32) return false;
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))) return false;
  }
  return true;
}

}  // namespace jz
