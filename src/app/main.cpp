#include "app/app_pictures.h"
#include "app/main_form.h"
#include "app/qt_dialogs.h"
#include "base/file_names.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Jacketizer"));
  // One look on every desktop: group titles inside their frames, as the layout expects.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(jz::DrawProgramIcon(size)));
  QApplication::setWindowIcon(icon);

  // The window speaks German, so Qt's own dialogs (file dialogs, standard
  // buttons) do too when Qt's translations are installed.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }

  // Only the first argument counts: the folder to open. Taken from argv (from
  // which QApplication has removed its own options) by its bytes, so that a
  // folder whose name is not UTF-8 opens too.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(jz::DecodeFileName(argv[i]));

  jz::TQtDialogs dialogs;
  jz::TMainForm::TOptions options;
  options.Arguments = arguments;
  jz::TMainForm form(dialogs, options);
  dialogs.SetParent(&form);
  form.adjustSize();
  if (const QScreen* screen = form.screen()) {
    form.move(screen->availableGeometry().center() - form.rect().center());
  }
  form.show();
  QApplication::exec();
  return 0;
}
