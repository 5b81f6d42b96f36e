#pragma once

#include <QString>
#include <QUrl>

namespace jz {

enum class TMessageKind { Warning, Error, Information };

// What a save dialog is asked to show. Filter is in the "Description|*.a;*.b"
// form; DefaultExtension (without dot) is appended to a typed name that has
// no extension.
struct TSaveRequest {
  QString InitialFolder;
  QString FileName;
  QString Filter;
  QString DefaultExtension;
};

// The modal dialogs and shell services the main window uses. The program
// uses the Qt implementation; tests script the answers.
class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // A message box of the kind with its text and an OK button.
  virtual void Message(TMessageKind kind, const QString& text) = 0;
  // A message box of the kind with a short text and, below it, details in a
  // scrollable area; the box never grows taller than the screen.
  virtual void Report(TMessageKind kind, const QString& text, const QString& details) = 0;
  // An information box with OK and Abort; true only for OK.
  virtual bool ConfirmOkAbort(const QString& text) = 0;
  // The application's standard error box for an error that ended a command.
  virtual void StandardError(const QString& text) = 0;
  // The tag library's error box, captioned "Error".
  virtual void LibraryError(const QString& text) = 0;

  // The picture open dialog with a preview; the chosen full path, or empty
  // when cancelled. An empty initial folder leaves the choice to the dialog.
  virtual QString OpenPicture(const QString& initialFolder) = 0;
  // The playlist save dialog: it does not ask before replacing a file.
  virtual QString SavePlaylist(const TSaveRequest& request) = 0;
  // The cover save dialog: it asks before replacing a file.
  virtual QString SaveCover(const TSaveRequest& request) = 0;
  // The folder picker (folders only, no folder creation); empty when cancelled.
  virtual QString PickFolder(const QString& title, const QString& initialFolder) = 0;

  // Opens a web address in the user's browser; failures are ignored.
  virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace jz
