#pragma once

#include <QString>

namespace jz {

class TDialogs;

// The folder picker of the folder button: shows the title, starts at the
// initial folder (the dialog's default when it is empty or gone), offers no
// folder creation, and yields a folder path or nothing.
class TFolderBrowser {
 public:
  TFolderBrowser(TDialogs& dialogs, QString title, QString initialFolder);

  // Shows the dialog; true when a folder was chosen, SelectedFolder then holds it.
  bool Execute();

  QString SelectedFolder;

 private:
  TDialogs& dialogs_;
  QString title_;
  QString initialFolder_;
};

}  // namespace jz
