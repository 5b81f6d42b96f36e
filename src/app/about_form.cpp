/*
 * Builds the fixed-size About window and decides which pages its two pictures open. LoadAboutLinks
 * turns two environment variables and a README path set at build time into URLs; the constructor
 * keeps them, shows each as the tooltip of its picture and connects the clicks. A click hands the
 * stored URL to TDialogs. The controls are laid out once, in the constructor, and ShowAbout can
 * then be called repeatedly on the same window.
 */
#include "app/about_form.h"

#include "app/app_pictures.h"
#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/image_view.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace jz {

TAboutLinks LoadAboutLinks() {
  TAboutLinks links;
  const QString maker = qEnvironmentVariable("JACKETIZER_HOMEPAGE_URL");
#ifdef JZ_README_PATH
  const QString readme = QStringLiteral(JZ_README_PATH);
#else
  const QString readme;
#endif
  // The variable wins over the README. If neither gives a page, MakerPage stays an empty QUrl, and
  // a click on the program icon then does nothing.
  if (!maker.isEmpty()) {
    links.MakerPage = QUrl(maker);
  } else if (!readme.isEmpty() && QFileInfo::exists(readme)) {
    links.MakerPage = QUrl::fromLocalFile(readme);
  }
  const QString service = qEnvironmentVariable("JACKETIZER_SERVICE_URL");
  // A variable that is set but empty counts like an unset one.
  links.ServicePage = QUrl(service.isEmpty() ? QStringLiteral("https://www.last.fm/") : service);
  return links;
}

// dialogs is kept as a reference and used on later clicks, so it has to outlive the window.
TAbout::TAbout(QWidget* parent, TDialogs& dialogs, TAboutLinks links)
    : QDialog(parent), dialogs_(dialogs), links_(std::move(links)) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QString::fromUtf8(texts::kAboutCaption));
  setFixedSize(427, 374);
  setModal(false);

  Image1 = new TImageView(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 64, 64);
  Image1->SetImage(DrawProgramIcon(64));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->setToolTip(links_.MakerPage.toString());
  connect(Image1, &TImageView::clicked, this, &TAbout::Image1Click);

  Image2 = new TImageView(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(8, 78, 80, 28);
  Image2->SetImage(DrawServiceBadge(QSize(80, 28)));
  Image2->setCursor(Qt::PointingHandCursor);
  Image2->setToolTip(links_.ServicePage.toString());
  connect(Image2, &TImageView::clicked, this, &TAbout::Image2Click);

  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("LblTitle"));
  title->setGeometry(100, 8, 319, 40);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  title->setFont(big);
  title->setText(QStringLiteral("Jacketizer"));

  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("LblAboutText"));
  text->setGeometry(100, 52, 319, 276);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setText(QStringLiteral(
      "Version %1\n\n"
      "Speichert Albumcover in den ID3v2-Tags der MP3-Dateien eines Ordners: "
      "Bilder aus dem Ordner, von der Festplatte oder aus dem Internet, in "
      "Originalgröße oder verkleinert.\n\n"
      "Cover aus dem Internet liefert der Webdienst last.fm.\n\n"
      "Ein Klick auf das Programmsymbol öffnet die Seite des Programms, "
      "ein Klick auf das last.fm-Bild die Seite des Dienstes.\n\n"
      "Programmsymbol und Bilder: eigene Zeichnungen.\n"
      "Gebaut mit Qt, libjpeg-turbo, libpng und libcurl.")
                    .arg(QStringLiteral(JZ_VERSION_TEXT)));

  BtnOK = new QPushButton(QString::fromUtf8(texts::kAboutOk), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setGeometry(344, 340, 75, 25);
  BtnOK->setDefault(true);
  BtnOK->setAutoDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &TAbout::BtnOKClick);
  // Escape rejects the dialog, which hides it like "Ok".
}

void TAbout::ShowAbout() {
  // Centred only while hidden, so a window the user has moved keeps its place when About is chosen
  // again. At 427 x 374 pixels the corner goes 213 left of and 187 above the centre of the
  // parent's frame.
  if (!isVisible() && parentWidget()) {
    const QRect p = parentWidget()->frameGeometry();
    move(p.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void TAbout::BtnOKClick() {
  accept();
}

void TAbout::Image1Click() {
  // An empty or malformed address is dropped here, so OpenUrl receives only a URL that names
  // something.
  if (links_.MakerPage.isValid() && !links_.MakerPage.isEmpty()) dialogs_.OpenUrl(links_.MakerPage);
}

void TAbout::Image2Click() {
  if (links_.ServicePage.isValid() && !links_.ServicePage.isEmpty()) dialogs_.OpenUrl(links_.ServicePage);
}

}  // namespace jz
