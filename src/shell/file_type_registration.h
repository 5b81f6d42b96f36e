#pragma once

#include <QString>

namespace jz {

// The verb and the menu caption of the folder context-menu entry.
inline constexpr const char* kFolderVerb = "Jacketize";
QString FolderVerbCaption();  // "Im Jacketizer öffnen"

// Adds and removes the context-menu entry for folders that starts the program
// with the folder's path as its only argument.
//
// Linux: two desktop entries in the user's data folder ($XDG_DATA_HOME,
// default ~/.local/share): applications/<verb>.desktop, a hidden application
// entry for folders, and kio/servicemenus/<verb>.desktop, a KDE service menu.
// Windows: HKEY_CURRENT_USER\Software\Classes\directory\shell\<verb> and its
// command subkey.
class TFileTypeRegistration {
 public:
  // Uses the user's data folder from the environment; without a usable one
  // every operation returns false.
  TFileTypeRegistration();
  // Uses the given data folder (Linux); an empty text means none.
  explicit TFileTypeRegistration(const QString& dataHome);
  ~TFileTypeRegistration();
  TFileTypeRegistration(const TFileTypeRegistration&) = delete;
  TFileTypeRegistration& operator=(const TFileTypeRegistration&) = delete;

  // Writes the entry. True when the command, read back, equals commandLine;
  // the caption does not affect the result.
  bool AddFolderVerb(const QString& verb, const QString& commandLine, const QString& caption);
  // Removes the entry. True when it existed and is gone.
  bool RemoveFolderVerb(const QString& verb);

  // The command line that starts programPath on the folder, in the form the
  // platform's entry takes: `"path" "%1"` on Windows, a desktop entry Exec
  // value (`"path" %f`, quoted and escaped) elsewhere.
  static QString FolderCommandLine(const QString& programPath);

  // The data folder in use; empty when there is none (Linux).
  QString DataHome() const { return dataHome_; }
  // The two files of the entry for a verb (Linux).
  QString DesktopEntryPath(const QString& verb) const;
  QString ServiceMenuPath(const QString& verb) const;

 private:
  QString dataHome_;
};

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither is known.
QString UserDataHome();

}  // namespace jz
