#include "app/app_pictures.h"
#include "app/main_form.h"
#include "app/qt_dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Jacketizer"));
  // One look on every desktop: group titles inside their frames, as the layout expects.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(jz::DrawProgramIcon(size)));
  QApplication::setWindowIcon(icon);

  // Only the first argument counts: the folder to open.
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();

  jz::TQtDialogs dialogs;
  jz::TMainForm form(dialogs, {arguments, QString()});
  dialogs.SetParent(&form);
  form.adjustSize();
  if (const QScreen* screen = form.screen()) {
    form.move(screen->availableGeometry().center() - form.rect().center());
  }
  form.show();
  QApplication::exec();
  return 0;
}
