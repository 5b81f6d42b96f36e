#include "app/folder_browser.h"

#include "app/dialogs.h"

#include <QFileInfo>

namespace jz {

TFolderBrowser::TFolderBrowser(TDialogs& dialogs, QString title, QString initialFolder)
    : dialogs_(dialogs), title_(std::move(title)), initialFolder_(std::move(initialFolder)) {}

bool TFolderBrowser::Execute() {
  // A start folder that does not exist (typed by hand, or deleted since)
  // leaves the dialog's default selection.
  const QString start = QFileInfo(initialFolder_).isDir() ? initialFolder_ : QString();
  const QString chosen = dialogs_.PickFolder(title_, start);
  if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return false;
  if (SelectedFolder.isEmpty()) SelectedFolder = chosen;
  return true;
}

}  // namespace jz
