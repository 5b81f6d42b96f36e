#pragma once

#include <QDialog>
#include <QUrl>

class QPushButton;

namespace jz {

class TDialogs;
class TImageView;

// The two web pages the About window opens.
struct TAboutLinks {
  QUrl MakerPage;    // the program's own page
  QUrl ServicePage;  // the web service of the online search
};

// $JACKETIZER_HOMEPAGE_URL, else the program's README; $JACKETIZER_SERVICE_URL,
// else https://www.last.fm/.
TAboutLinks LoadAboutLinks();

// The small About window: shown without being modal, closing it only hides it.
class TAbout : public QDialog {
  Q_OBJECT

 public:
  TAbout(QWidget* parent, TDialogs& dialogs, TAboutLinks links = LoadAboutLinks());

  // Shows the window centred over its parent, or brings it forward when open.
  void ShowAbout();

  void BtnOKClick();
  void Image1Click();
  void Image2Click();

 private:
  TDialogs& dialogs_;
  TAboutLinks links_;
  TImageView* Image1 = nullptr;
  TImageView* Image2 = nullptr;
  QPushButton* BtnOK = nullptr;
};

}  // namespace jz
