#pragma once

#include "app/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace jz {

// The dialogs as Qt widgets: message boxes, QFileDialog for pictures, saves
// and folders, QDesktopServices for web addresses.
class TQtDialogs : public TDialogs {
 public:
  // The parent of every dialog; may be set later.
  explicit TQtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void Message(TMessageKind kind, const QString& text) override;
  void Report(TMessageKind kind, const QString& text, const QString& details) override;
  bool ConfirmOkAbort(const QString& text) override;
  void StandardError(const QString& text) override;
  void LibraryError(const QString& text) override;
  QString OpenPicture(const QString& initialFolder) override;
  QString SavePlaylist(const TSaveRequest& request) override;
  QString SaveCover(const TSaveRequest& request) override;
  QString PickFolder(const QString& title, const QString& initialFolder) override;
  void OpenUrl(const QUrl& url) override;

 private:
  QString Save(const TSaveRequest& request, bool confirmOverwrite, bool resizable);
  QPointer<QWidget> parent_;
};

// "Description|*.a;*.b|Other|*.c" as Qt's name filters
// ("Description (*.a *.b)", "Other (*.c)").
QStringList QtNameFilters(const QString& filter);

}  // namespace jz
