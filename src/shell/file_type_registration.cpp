#include "shell/file_type_registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace jz {

QString FolderVerbCaption() {
  return QStringLiteral("Im Jacketizer öffnen");
}

QString UserDataHome() {
  // The XDG base directory rules: a relative $XDG_DATA_HOME is ignored.
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.local/share"));
  return {};
}

namespace {

// The verb names files and a KDE action, so it is kept to a plain identifier.
bool IsValidVerb(const QString& verb) {
  static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return kPlain.match(verb).hasMatch();
}

#ifndef Q_OS_WIN

// Escapes a desktop entry string value (the format's own backslash escapes).
QString EscapeValue(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c == u'\\') out += QStringLiteral("\\\\");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else if (c == u'\t') out += QStringLiteral("\\t");
    else if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u' ' && i == 0) out += QStringLiteral("\\s");
    else out += c;
  }
  return out;
}

QString UnescapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c != u'\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar n = value.at(++i);
    if (n == u's') out += u' ';
    else if (n == u'n') out += u'\n';
    else if (n == u't') out += u'\t';
    else if (n == u'r') out += u'\r';
    else if (n == u'\\') out += u'\\';
    else {
      out += c;
      out += n;
    }
  }
  return out;
}

// The value of key in [group] of a desktop entry file; null when absent.
QString ReadDesktopValue(const QString& path, const QString& group, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  const QString header = u'[' + group + u']';
  const QString prefix = key + u'=';
  bool inGroup = false;
  for (QString line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'[')) {
      inGroup = line == header;
      continue;
    }
    if (inGroup && line.startsWith(prefix)) return UnescapeValue(line.mid(prefix.size()));
  }
  return {};
}

bool WriteTextFile(const QString& path, const QString& text, QFileDevice::Permissions permissions) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toUtf8();
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) return false;
  return QFile::setPermissions(path, permissions);
}

constexpr QFileDevice::Permissions kReadable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// KDE only offers service menus from the user's folder when they are executable.
constexpr QFileDevice::Permissions kExecutable = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                 QFileDevice::ExeOther;

QString ActionName(const QString& verb) {
  return verb.toLower();
}

#endif  // !Q_OS_WIN

}  // namespace

TFileTypeRegistration::TFileTypeRegistration() : dataHome_(UserDataHome()) {}

TFileTypeRegistration::TFileTypeRegistration(const QString& dataHome) : dataHome_(dataHome) {}

TFileTypeRegistration::~TFileTypeRegistration() = default;

QString TFileTypeRegistration::DesktopEntryPath(const QString& verb) const {
  return dataHome_ + QStringLiteral("/applications/") + verb.toLower() + QStringLiteral(".desktop");
}

QString TFileTypeRegistration::ServiceMenuPath(const QString& verb) const {
  return dataHome_ + QStringLiteral("/kio/servicemenus/") + verb.toLower() + QStringLiteral(".desktop");
}

#ifdef Q_OS_WIN

// Windows: the Explorer's verb for folders, for the current user only.
namespace {
QString VerbKey(const QString& verb) {
  return QStringLiteral("directory/shell/") + verb;
}
}  // namespace

QString TFileTypeRegistration::FolderCommandLine(const QString& programPath) {
  return u'"' + QDir::toNativeSeparators(programPath) + QStringLiteral("\" \"%1\"");
}

bool TFileTypeRegistration::AddFolderVerb(const QString& verb, const QString& commandLine, const QString& caption) {
  if (!IsValidVerb(verb) || commandLine.isEmpty()) return false;
  QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"), QSettings::NativeFormat);
  classes.setValue(VerbKey(verb) + QStringLiteral("/command/Default"), commandLine);
  classes.sync();
  const bool ok = classes.status() == QSettings::NoError &&
                  classes.value(VerbKey(verb) + QStringLiteral("/command/Default")).toString() == commandLine;
  if (!caption.isEmpty()) {
    classes.setValue(VerbKey(verb) + QStringLiteral("/Default"), caption);
    classes.sync();
  }
  return ok;
}

bool TFileTypeRegistration::RemoveFolderVerb(const QString& verb) {
  if (!IsValidVerb(verb)) return false;
  QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"), QSettings::NativeFormat);
  classes.beginGroup(QStringLiteral("directory/shell"));
  if (!classes.childGroups().contains(verb, Qt::CaseInsensitive)) return false;
  classes.remove(verb);
  classes.sync();
  return !classes.childGroups().contains(verb, Qt::CaseInsensitive);
}

#else

QString TFileTypeRegistration::FolderCommandLine(const QString& programPath) {
  // The Exec rules of the desktop entry format: the program quoted, with ",
  // `, $ and \ escaped inside the quotes, and every literal % doubled.
  QString quoted = QStringLiteral("\"");
  for (const QChar c : programPath) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    if (c == u'%') quoted += u'%';
    quoted += c;
  }
  quoted += QStringLiteral("\" %f");
  return quoted;
}

bool TFileTypeRegistration::AddFolderVerb(const QString& verb, const QString& commandLine, const QString& caption) {
  if (dataHome_.isEmpty() || !IsValidVerb(verb) || commandLine.isEmpty()) return false;
  // Both files need a name; without a caption the verb stands in.
  const QString name = EscapeValue(caption.isEmpty() ? verb : caption);
  const QString exec = EscapeValue(commandLine);

  // A hidden application for folders: file managers offer it under "Open
  // with". The MIME list has no closing ';' on purpose: xdg-utils, when no
  // handler for folders is configured, takes any desktop file containing
  // "inode/directory;" as the default, and this entry must never become the
  // program that opens folders.
  const QString desktopEntry = QStringLiteral(
                                   "[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Version=1.0\n"
                                   "Name=%1\n"
                                   "Exec=%2\n"
                                   "MimeType=inode/directory\n"
                                   "NoDisplay=true\n"
                                   "Terminal=false\n")
                                   .arg(name, exec);
  // KDE's context-menu entry for folders.
  const QString serviceMenu = QStringLiteral(
                                  "[Desktop Entry]\n"
                                  "Type=Service\n"
                                  "MimeType=inode/directory;\n"
                                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                  "X-KDE-Priority=TopLevel\n"
                                  "Actions=%1;\n"
                                  "\n"
                                  "[Desktop Action %1]\n"
                                  "Name=%2\n"
                                  "Exec=%3\n")
                                  .arg(ActionName(verb), name, exec);

  if (!WriteTextFile(DesktopEntryPath(verb), desktopEntry, kReadable)) return false;
  if (!WriteTextFile(ServiceMenuPath(verb), serviceMenu, kExecutable)) return false;
  return ReadDesktopValue(DesktopEntryPath(verb), QStringLiteral("Desktop Entry"), QStringLiteral("Exec")) ==
             commandLine &&
         ReadDesktopValue(ServiceMenuPath(verb), QStringLiteral("Desktop Action ") + ActionName(verb),
                          QStringLiteral("Exec")) == commandLine;
}

bool TFileTypeRegistration::RemoveFolderVerb(const QString& verb) {
  if (dataHome_.isEmpty() || !IsValidVerb(verb)) return false;
  bool existed = false;
  bool removed = true;
  for (const QString& path : {DesktopEntryPath(verb), ServiceMenuPath(verb)}) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) continue;
    existed = true;
    removed = QFile::remove(path) && removed;
  }
  return existed && removed;
}

#endif

}  // namespace jz
