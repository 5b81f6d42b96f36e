/*
 * Exercises the Qt implementation of the dialogs with real widgets. A dialog call blocks in its
 * own modal event loop, so a test first schedules a step or a watcher timer and then makes the
 * call; the step runs inside that loop, looks at the widget and closes it. Findings come back
 * through locals captured by reference and are checked once the call has returned. The filter test
 * needs none of this, as it checks a plain string conversion.
 */
#include "app/qt_dialogs.h"

#include "support/temp_dir.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace jz::test {
namespace {

// Runs `step` on the modal dialog that opens next, once it is up.
void OnNextModal(std::function<void(QWidget*)> step, int attempts = 200) {
  // Polls every 10 ms; with 200 attempts the last look comes after about two seconds. The timers
  // fire inside the dialog's event loop, and mutable lets the step be moved on to the next poll
  // instead of copied.
  QTimer::singleShot(10, [step = std::move(step), attempts]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      step(modal);
    } else if (attempts > 0) {
      OnNextModal(std::move(step), attempts - 1);
    }
  });
}

// Types a name into the open file dialog and confirms it.
void TypeAndAccept(const QString& name) {
  // The name is captured by value because the step runs after this function has returned.
  OnNextModal([name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // This is the object name inside Qt's own file dialog; a native platform dialog has no such
    // child.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    // Queued, so accept() runs from the event loop after the step has returned, and a question it
    // raises opens then. The call goes by name because QFileDialog declares accept() protected.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
}

TEST(QtDialogsTest, FiltersInThePipeFormBecomeQtNameFilters) {
  // Captions and patterns alternate between the pipes, and semicolons become spaces: one pair
  // gives one filter, the two pairs below give two.
  EXPECT_EQ(QtNameFilters(QStringLiteral("Winamp-Playlists|*.m3u;*.m3u8")),
            QStringList{QStringLiteral("Winamp-Playlists (*.m3u *.m3u8)")});
  EXPECT_EQ(QtNameFilters(QStringLiteral("Jpeg-Bilder|*.jpg|PNG-Bilder|*.png")),
            (QStringList{QStringLiteral("Jpeg-Bilder (*.jpg)"), QStringLiteral("PNG-Bilder (*.png)")}));
  EXPECT_TRUE(QtNameFilters(QString()).isEmpty());
}

TEST(QtDialogsTest, PlaylistDialogAppendsTheDefaultExtensionAndReplacesWithoutAsking) {
  TTempDir dir;
  dir.Write(QStringLiteral("list.m3u"), "old");
  TQtDialogs dialogs;
  // Typed without an extension, the name becomes list.m3u through the default m3u. That file is
  // already there, so a question about replacing it would be due.
  TypeAndAccept(QStringLiteral("list"));
  bool asked = false;
  QTimer watcher;
  // A question would be a modal box on top of the file dialog. Rejecting it keeps the blocked call
  // from hanging, and the flag makes the test fail.
  QObject::connect(&watcher, &QTimer::timeout, [&asked] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = true;
      box->reject();
    }
  });
  watcher.start(5);
  const QString chosen = dialogs.SavePlaylist({dir.Path(), QStringLiteral("Artist - Title"),
                                               QStringLiteral("Winamp-Playlists|*.m3u;*.m3u8"), QStringLiteral("m3u")});
  EXPECT_EQ(chosen, dir.File(QStringLiteral("list.m3u")));
  EXPECT_FALSE(asked);
}

TEST(QtDialogsTest, CoverDialogAsksBeforeReplacingAFile) {
  TTempDir dir;
  dir.Write(QStringLiteral("front.jpg"), "old");
  TQtDialogs dialogs;
  bool asked = false;
  TypeAndAccept(QStringLiteral("front.jpg"));
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&asked] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = true;
      box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
    }
  });
  watcher.start(5);
  const QString chosen = dialogs.SaveCover({dir.Path(), QStringLiteral("front.jpg"), QStringLiteral("Jpeg-Bilder|*.jpg"),
                                            QStringLiteral("jpg")});
  EXPECT_TRUE(asked);
  EXPECT_EQ(chosen, dir.File(QStringLiteral("front.jpg")));
}

TEST(QtDialogsTest, FolderPickerOffersNoFolderCreation) {
  TTempDir dir;
  TQtDialogs dialogs;
  // Both flags start opposite to what is expected, so a step that did not run fails the test.
  bool newFolderVisible = true;
  bool readOnly = false;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Verzeichnis auswählen"));
    EXPECT_EQ(QDir::cleanPath(dialog->directory().absolutePath()), QDir::cleanPath(dir.Path()));
    auto* button = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton"));
    newFolderVisible = button && button->isVisible();
    readOnly = dialog->testOption(QFileDialog::ReadOnly);
    dialog->reject();
  });
  EXPECT_TRUE(dialogs.PickFolder(QStringLiteral("Verzeichnis auswählen"), dir.Path()).isEmpty()) << "cancelled";
  EXPECT_FALSE(newFolderVisible);
  EXPECT_TRUE(readOnly);
}

TEST(QtDialogsTest, ConfirmationIsTrueOnlyForOk) {
  TQtDialogs dialogs;
  for (auto [button, expected] : {std::pair{QMessageBox::Ok, true}, std::pair{QMessageBox::Abort, false}}) {
    OnNextModal([button = button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("Sicher?"));
      ASSERT_NE(box->button(button), nullptr);
      box->button(button)->click();
    });
    EXPECT_EQ(dialogs.ConfirmOkAbort(QStringLiteral("Sicher?")), expected);
  }
}

TEST(QtDialogsTest, AReportOf101FilesFitsTheScreenAndScrolls) {
  QStringList lines;
  for (int i = 0; i < 101; ++i) {
    lines << QStringLiteral("Ein recht langer Dateiname Nummer %1.mp3: die Datei lässt sich nicht zum Schreiben öffnen").arg(i);
  }
  TQtDialogs dialogs;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame;
  bool okInside = false;
  bool scrolls = false;
  QString text;
  OnNextModal([&](QWidget* modal) {
    frame = modal->frameGeometry();
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    // The button's rectangle is mapped into the dialog's coordinates and must lie wholly inside,
    // not just overlap.
    okInside = ok->isVisible() && modal->rect().contains(QRect(ok->mapTo(modal, QPoint(0, 0)), ok->size()));
    auto* details = modal->findChild<QPlainTextEdit*>(QStringLiteral("ReportDetails"));
    ASSERT_NE(details, nullptr);
    // A maximum above 0 means there is more text than fits; comparing the whole text shows that
    // nothing was cut.
    scrolls = details->verticalScrollBar()->maximum() > 0 && details->toPlainText() == lines.join(u'\n');
    text = modal->findChild<QLabel*>(QStringLiteral("ReportText"))->text();
    ok->click();
  });
  dialogs.Report(TMessageKind::Warning, QStringLiteral("101 Dateien konnten nicht geändert werden."), lines.join(u'\n'));
  EXPECT_EQ(text, QStringLiteral("101 Dateien konnten nicht geändert werden."));
  // An unset frame has size 0 and would pass here; the text and okInside checks show that the step
  // ran.
  EXPECT_LE(frame.height(), screen.height());
  EXPECT_LE(frame.width(), screen.width());
  EXPECT_TRUE(okInside);
  EXPECT_TRUE(scrolls) << "the details scroll instead of growing the box";
}

}  // namespace
}  // namespace jz::test
