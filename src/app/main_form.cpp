#include "app/main_form.h"

#include "app/about_form.h"
#include "app/app_pictures.h"
#include "app/app_texts.h"
#include "app/command_error.h"
#include "app/dialogs.h"
#include "app/folder_browser.h"
#include "app/image_view.h"
#include "covers/picture_file.h"
#include "folder/file_job.h"
#include "folder/online_search.h"
#include "folder/playlist_export.h"
#include "online/cover_downloader.h"
#include "shell/file_type_registration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <functional>

namespace jz {
namespace {

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The text after the last path delimiter.
QString NamePart(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

// Up to and including the last path delimiter.
QString FolderPart(const QString& path) {
  return path.left(path.lastIndexOf(u'/') + 1);
}

QString DurationText(qint32 seconds) {
  return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

template <typename T>
T* Place(T* widget, const char* name, int left, int top, int width = -1, int height = -1) {
  widget->setObjectName(QString::fromLatin1(name));
  if (width < 0 || height < 0) {
    widget->adjustSize();
    widget->move(left, top);
  } else {
    widget->setGeometry(left, top, width, height);
  }
  return widget;
}

QComboBox* PickOnlyCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return combo;
}

}  // namespace

template <typename F>
void TMainForm::Guarded(F&& handler) {
  try {
    handler();
  } catch (const TCommandError& e) {
    dialogs_.StandardError(e.Text());
  } catch (const std::exception& e) {
    dialogs_.StandardError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    dialogs_.StandardError(QStringLiteral("Unbekannter Fehler"));
  }
}

TMainForm::TMainForm(TDialogs& dialogs, TOptions options) : dialogs_(dialogs), options_(std::move(options)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(Text(texts::kMainCaption));
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  BuildWindow();
  BuildMenu();
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
}

void TMainForm::BuildWindow() {
  constexpr int kClientWidth = 751;
  constexpr int kClientHeight = 562;
  constexpr int kStatusHeight = 19;
  constexpr int kMainPanelHeight = 287;
  constexpr int kListWidth = 488;

  // Group titles sit on the frame line, as in the classic layout these pixel
  // places were made for (styles draw them above the frame otherwise). Set
  // on each group only, so that nothing else leaves the platform's style.
  const QString groupStyle = QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 2px; }");

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  central->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
  setCentralWidget(central);

  MainPanel = Place(new QWidget(central), "MainPanel", 0, 0, kClientWidth, kMainPanelHeight);

  GroupBox1 = Place(new QGroupBox(Text(texts::kGroupDirectory), MainPanel), "GroupBox1", 0, 6, 466, 73);
  auto* dirLabel = Place(new QLabel(Text(texts::kLabelDirectory), GroupBox1), "LblCurrentDir", 24, 17);
  EditCurrentDir = Place(new QLineEdit(GroupBox1), "EditCurrentDir", 24, 34, 385, 21);
  dirLabel->setBuddy(EditCurrentDir);
  BtnSelectDirectory =
      Place(new QPushButton(Text(texts::kButtonSelectDirectory), GroupBox1), "BtnSelectDirectory", 423, 32, 33, 25);

  GroupBox2 = Place(new QGroupBox(Text(texts::kGroupCovers), MainPanel), "GroupBox2", 0, 80, 465, 91);
  Place(new QLabel(Text(texts::kLabelFoundCovers), GroupBox2), "Lbl_FoundCovers", 16, 19);
  cbFoundCovers = Place(PickOnlyCombo(GroupBox2), "cbFoundCovers", 16, 38, 225, 21);
  LblCoverDimensions = Place(new QLabel(GroupBox2), "LblCoverDimensions", 16, 65, 235, 16);
  BtnSearchCover =
      Place(new QPushButton(Text(texts::kButtonSearchCover), GroupBox2), "BtnSearchCover", 254, 14, 177, 25);
  BtnDownloadCover =
      Place(new QPushButton(Text(texts::kButtonDownloadCover), GroupBox2), "BtnDownloadCover", 254, 45, 177, 25);

  GroupBox3 = Place(new QGroupBox(Text(texts::kGroupTag), MainPanel), "GroupBox3", 0, 177, 465, 103);
  Place(new QLabel(Text(texts::kLabelCoverSize), GroupBox3), "lblCoverSize", 16, 21);
  cbCoverSize = Place(PickOnlyCombo(GroupBox3), "cbCoverSize", 16, 40, 225, 21);
  for (const char* item : texts::kCoverSizes) cbCoverSize->addItem(Text(item));
  cbCoverSize->setCurrentIndex(1);
  BtnJacketize = Place(new QPushButton(Text(texts::kButtonJacketize), GroupBox3), "BtnJacketize", 254, 14, 147, 25);
  BtnExJacketize =
      Place(new QPushButton(Text(texts::kButtonExJacketize), GroupBox3), "BtnExJacketize", 254, 45, 147, 25);
  for (QPushButton* bold : {BtnJacketize, BtnExJacketize}) {
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
  }
  cbOnlySelected = Place(new QCheckBox(Text(texts::kCheckOnlySelected), GroupBox3), "cbOnlySelected", 254, 76, 194, 17);

  CoverImage = Place(new TImageView(MainPanel), "CoverImage", 472, 9, 269, 272);

  const int panelHeight = kClientHeight - kStatusHeight - kMainPanelHeight;
  Panel1 = Place(new QWidget(central), "Panel1", 0, kMainPanelHeight, kClientWidth, panelHeight);
  LVAudioFiles = Place(new QTreeWidget(Panel1), "LVAudioFiles", 0, 0, kListWidth, panelHeight);
  LVAudioFiles->setColumnCount(5);
  QStringList headers;
  for (const char* column : texts::kColumns) headers << Text(column);
  LVAudioFiles->setHeaderLabels(headers);
  for (int i = 0; i < 5; ++i) LVAudioFiles->setColumnWidth(i, texts::kColumnWidths[i]);
  LVAudioFiles->header()->setStretchLastSection(false);
  LVAudioFiles->header()->setSectionsMovable(false);
  LVAudioFiles->setRootIsDecorated(false);
  LVAudioFiles->setItemsExpandable(false);
  LVAudioFiles->setUniformRowHeights(true);
  LVAudioFiles->setAllColumnsShowFocus(true);
  LVAudioFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LVAudioFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  LVAudioFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LVAudioFiles->setSortingEnabled(false);
  LVAudioFiles->installEventFilter(this);

  PnlInfo = Place(new QWidget(Panel1), "PnlInfo", kListWidth, 0, kClientWidth - kListWidth, panelHeight);
  GroupBox4 = Place(new QGroupBox(Text(texts::kGroupExisting), PnlInfo), "GroupBox4", 0, 0, kClientWidth - kListWidth,
                    panelHeight);
  for (QGroupBox* group : {GroupBox1, GroupBox2, GroupBox3, GroupBox4}) group->setStyleSheet(groupStyle);
  cbExistingPictures = Place(PickOnlyCombo(GroupBox4), "cbExistingPictures", 6, 19, 243, 21);
  Id3TagImage = Place(new TImageView(GroupBox4), "Id3TagImage", 6, 46, 243, 201);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kStatusHeight);
  StatusPanel = new QLabel(StatusBar1);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setFixedWidth(250);
  StatusBar1->addWidget(StatusPanel);
  setStatusBar(StatusBar1);

  // The user cannot resize the window.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(BtnSelectDirectory, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSelectDirectoryClick(); }); });
  connect(BtnSearchCover, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSearchCoverClick(); }); });
  connect(BtnDownloadCover, &QPushButton::clicked, this, [this] { Guarded([this] { BtnDownloadCoverClick(); }); });
  connect(BtnJacketize, &QPushButton::clicked, this, [this] { Guarded([this] { BtnJacketizeClick(); }); });
  connect(BtnExJacketize, &QPushButton::clicked, this, [this] { Guarded([this] { BtnExJacketizeClick(); }); });
  // activated: only the user's picks, not selections made from code.
  connect(cbFoundCovers, &QComboBox::activated, this, [this] { Guarded([this] { cbFoundCoversChange(); }); });
  connect(cbExistingPictures, &QComboBox::activated, this,
          [this] { Guarded([this] { cbExistingPicturesChange(); }); });
  connect(LVAudioFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            std::vector<int> rows;
            for (const QModelIndex& index : selected.indexes()) {
              if (index.column() == 0) rows.push_back(index.row());
            }
            std::sort(rows.begin(), rows.end());
            for (int row : rows) Guarded([this, row] { LVAudioFilesSelectItem(row, true); });
          });
}

void TMainForm::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file = bar->addMenu(Text(texts::kMenuFile));
  file->setObjectName(QStringLiteral("MM_File"));
  QAction* install = file->addAction(Text(texts::kMenuInstall));
  install->setObjectName(QStringLiteral("MM_Install"));
  QAction* uninstall = file->addAction(Text(texts::kMenuUninstall));
  uninstall->setObjectName(QStringLiteral("MM_Uninstall"));
  QMenu* extra = bar->addMenu(Text(texts::kMenuExtra));
  extra->setObjectName(QStringLiteral("MM_Extra"));
  QAction* playlist = extra->addAction(Text(texts::kMenuPlaylistCreate));
  playlist->setObjectName(QStringLiteral("MM_PlaylistCreate"));
  QAction* about = bar->addAction(Text(texts::kMenuAbout));
  about->setObjectName(QStringLiteral("MM_About"));

  connect(install, &QAction::triggered, this, [this] { Guarded([this] { MM_InstallClick(); }); });
  connect(uninstall, &QAction::triggered, this, [this] { Guarded([this] { MM_UninstallClick(); }); });
  connect(playlist, &QAction::triggered, this, [this] { Guarded([this] { MM_PlaylistCreateClick(); }); });
  connect(about, &QAction::triggered, this, [this] { Guarded([this] { MM_AboutClick(); }); });
}

// ---- start and stop ----

void TMainForm::FormCreate() {
  viewerTag_ = std::make_unique<TID3v2Tag>();
  pictureFrames_.reset();
  previousReporter_ = SetErrorReporter([this](const QString& message) { dialogs_.LibraryError(message); });
  About_ = new TAbout(this, dialogs_);
}

void TMainForm::FormShow() {
  if (options_.Arguments.isEmpty()) return;
  const QString folder = options_.Arguments.first();
  LoadFolder(folder);
  setWindowTitle(folder);
}

void TMainForm::FormDestroy() {
  pictureFrames_.reset();
  viewerTag_.reset();
  SetErrorReporter(std::move(previousReporter_));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LVAudioFiles && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    Guarded([this, key] { LVAudioFilesKeyDown(key); });
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- folder state ----

void TMainForm::LoadFolder(const QString& folder) {
  // Interrupted writes are finished or undone first; the status bar says so.
  const int recovered = static_cast<int>(RecoverInterruptedJobs(folder).Recovered.size());
  if (recovered > 0) {
    StatusBar1->showMessage(recovered == 1 ? QStringLiteral("1 Datei nach einem unterbrochenen Schreibvorgang wiederhergestellt")
                                           : QStringLiteral("%1 Dateien nach einem unterbrochenen Schreibvorgang wiederhergestellt").arg(recovered),
                            60000);
  }
  state_.LoadFolder(folder);
  EditCurrentDir->setText(state_.CurrentFolder());
  FillAudioFileList();
  RefreshCoverCandidates();
}

void TMainForm::FillAudioFileList() {
  LVAudioFiles->clear();
  QList<QTreeWidgetItem*> rows;
  for (const auto& record : state_.AudioFiles()) {
    auto* row = new QTreeWidgetItem(QStringList{record->Artist, record->Title, record->Album,
                                                NamePart(record->FileName), DurationText(record->Duration)});
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.get())));
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    rows << row;
  }
  LVAudioFiles->addTopLevelItems(rows);
}

void TMainForm::LVAudioFilesKeyDown(int key) {
  if (key != Qt::Key_Delete) return;
  const int count = LVAudioFiles->topLevelItemCount();
  for (int row = 0; row < count; ++row) {
    if (!LVAudioFiles->topLevelItem(row)->isSelected()) continue;
    delete LVAudioFiles->takeTopLevelItem(row);
    state_.DeleteRecord(row);
    return;
  }
}

// ---- cover candidates ----

void TMainForm::RefreshCoverCandidates() {
  cbFoundCovers->clear();
  for (const QString& path : state_.Candidates()) cbFoundCovers->addItem(NamePart(path));
  const int preferred = state_.ChosenCandidate();
  cbFoundCovers->setCurrentIndex(preferred);
  if (preferred >= 0) ShowCandidate(preferred);
  CoverImage->setVisible(preferred >= 0);
  UpdateCoverDimensions();
}

void TMainForm::ShowCandidate(int index) {
  TResult<TPicture> picture = LoadPictureFile(state_.Candidates().value(index));
  if (!picture) FailCommand(picture.Error());
  CoverImage->SetPicture(picture.Value());
}

void TMainForm::AddCoverCandidate(const QString& path) {
  const int index = state_.AddCoverCandidate(path);
  cbFoundCovers->addItem(NamePart(path));
  cbFoundCovers->setCurrentIndex(index);
  ShowCandidate(index);
  CoverImage->setVisible(true);
  UpdateCoverDimensions();
}

void TMainForm::UpdateCoverDimensions() {
  const int index = cbFoundCovers->currentIndex();
  const QString path = state_.Candidates().value(index);
  if (index < 0 || path.isEmpty() || !QFileInfo::exists(path)) {
    LblCoverDimensions->clear();
    return;
  }
  TResult<TPicture> picture = LoadPictureFile(path);
  if (!picture) FailCommand(picture.Error());
  LblCoverDimensions->setText(Text(texts::kCoverDimensionsPrefix) +
                              QStringLiteral("%1x%2").arg(picture.Value().Width).arg(picture.Value().Height));
  LblCoverDimensions->adjustSize();
}

void TMainForm::BtnSearchCoverClick() {
  const QString path = dialogs_.OpenPicture(state_.CurrentFolder());
  if (path.isEmpty()) return;
  AddCoverCandidate(path);
}

void TMainForm::cbFoundCoversChange() {
  const int index = cbFoundCovers->currentIndex();
  state_.ChooseCandidate(index);
  if (QFileInfo::exists(state_.Candidates().value(index))) {
    ShowCandidate(index);
  } else {
    dialogs_.Message(TMessageKind::Error, Text(texts::kCoverFileGone));
  }
  UpdateCoverDimensions();
}

// ---- embedded pictures viewer ----

void TMainForm::LVAudioFilesSelectItem(int row, bool selected) {
  if (!selected || !viewerTag_) return;
  QTreeWidgetItem* item = LVAudioFiles->topLevelItem(row);
  if (!item) return;
  const auto* record = reinterpret_cast<const TAudioFile*>(item->data(0, Qt::UserRole).value<quintptr>());
  if (!record) return;
  viewerTag_->ReadFromFile(record->FileName);  // the result is not looked at

  pictureFrames_ = viewerTag_->GetAllPictureFrames();
  cbExistingPictures->clear();
  QByteArray buffer;
  QByteArray mimeType;
  for (auto it = pictureFrames_->rbegin(); it != pictureFrames_->rend(); ++it) {
    buffer.clear();
    quint8 type = 0;
    QString description;
    mimeType.clear();
    (*it)->GetPicture(mimeType, type, buffer, description);
    const char* typeName = PictureTypeNames[type < PictureTypeNames.size() ? type : 0];
    cbExistingPictures->insertItem(0, QStringLiteral("[%1] %2").arg(QString::fromLatin1(typeName), description));
  }
  if (cbExistingPictures->count() > 0) {
    cbExistingPictures->setCurrentIndex(0);
    Id3TagImage->setVisible(true);
    TPicture picture;
    LoadPictureFromStream(buffer, mimeType, picture);
    Id3TagImage->SetPicture(picture);
  } else {
    cbExistingPictures->setCurrentIndex(-1);
    Id3TagImage->Clear();
    Id3TagImage->setVisible(false);
  }
}

void TMainForm::cbExistingPicturesChange() {
  Id3TagImage->setVisible(true);
  const int index = cbExistingPictures->currentIndex();
  if (!pictureFrames_ || index < 0 || index >= static_cast<int>(pictureFrames_->size())) return;
  QByteArray buffer;
  QByteArray mimeType;
  quint8 type = 0;
  QString description;
  (*pictureFrames_)[static_cast<std::size_t>(index)]->GetPicture(mimeType, type, buffer, description);
  TPicture picture;
  LoadPictureFromStream(buffer, mimeType, picture);
  Id3TagImage->SetPicture(picture);
}

// ---- embed and remove ----

std::optional<std::vector<int>> TMainForm::ChosenRows() const {
  if (!cbOnlySelected->isChecked()) return std::nullopt;
  std::vector<int> rows;
  for (int row = 0; row < LVAudioFiles->topLevelItemCount(); ++row) {
    if (LVAudioFiles->topLevelItem(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

void TMainForm::SelectFirstRow() {
  if (LVAudioFiles->topLevelItemCount() > 0) LVAudioFiles->topLevelItem(0)->setSelected(true);
}

void TMainForm::WarnAboutFailures(const TFileJobReport& report) {
  if (report.Failed.empty()) return;
  QStringList lines{Text(texts::kFilesNotChanged)};
  for (const TFileFailure& failure : report.Failed) lines << NamePart(failure.Path);
  dialogs_.Message(TMessageKind::Warning, lines.join(u'\n'));
}

void TMainForm::BtnJacketizeClick() {
  if (cbFoundCovers->count() == 0) {
    dialogs_.Message(TMessageKind::Warning, Text(texts::kChooseCoverFirst));
    return;
  }
  const QString cover = state_.Candidates().value(cbFoundCovers->currentIndex());
  TResult<TFileJobReport> report = EmbedCoverJob(state_.AudioFiles(), cover, cbCoverSize->currentIndex(), ChosenRows());
  if (!report) FailCommand(report.Error());
  SelectFirstRow();
  WarnAboutFailures(report.Value());
}

void TMainForm::BtnExJacketizeClick() {
  const TFileJobReport report = RemovePicturesJob(state_.AudioFiles(), ChosenRows());
  SelectFirstRow();
  WarnAboutFailures(report);
}

// ---- playlist ----

void TMainForm::MM_PlaylistCreateClick() {
  TSaveRequest request;
  request.InitialFolder = state_.CurrentFolder();
  request.FileName = ProposedPlaylistName(state_.AudioFiles());
  request.Filter = Text(texts::kPlaylistFilter);
  request.DefaultExtension = Text(texts::kPlaylistDefaultExtension);
  const QString path = dialogs_.SavePlaylist(request);
  if (path.isEmpty()) return;
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension != QLatin1String("m3u") && extension != QLatin1String("m3u8")) return;
  const TStatus written = ExportPlaylist(state_.AudioFiles(), path);
  if (!written) dialogs_.Message(TMessageKind::Error, written.Error());
}

// ---- online search ----

void TMainForm::SetStatusText(const QString& text, bool repaintNow) {
  StatusPanel->setText(text);
  if (repaintNow) {
    // The event loop does not run while the lookup waits for the network.
    StatusPanel->repaint();
    StatusBar1->repaint();
  }
}

void TMainForm::BtnDownloadCoverClick() {
  TOnlineSearchHandlers handlers;
  handlers.ShowStatus = [this](const QString& text) { ShowDownloadStatus(text); };
  handlers.ShowWarning = [this](const QString& text) { ShowDownloadWarning(text); };
  handlers.ShowInformation = [this](const QString& text) { dialogs_.Message(TMessageKind::Information, text); };
  handlers.AskFileName = [this](quint8 type, QString& name) { AskCoverFileName(type, name); };
  handlers.AddCoverCandidate = [this](const QString& path) { AddCoverCandidate(path); };
  handlers.UpdateCoverDimensions = [this] { UpdateCoverDimensions(); };
  RunOnlineSearch(state_.AudioFiles(), state_.CurrentFolder(), handlers);
}

void TMainForm::ShowDownloadStatus(const QString& text) {
  SetStatusText(text, true);
}

void TMainForm::ShowDownloadWarning(const QString& text) {
  dialogs_.Message(TMessageKind::Warning, text);
  SetStatusText(QString(), true);
}

void TMainForm::AskCoverFileName(quint8 pictureType, QString& fileName) {
  SetStatusText(Text(texts::kCoverLoadedSaving), false);
  // For another picture type the dialog keeps the filter of its last use.
  if (pictureType == kPictureJpeg) {
    coverSaveFilter_ = Text(texts::kJpegFilter);
    coverSaveExtension_ = Text(texts::kJpegExtension);
  } else if (pictureType == kPicturePng) {
    coverSaveFilter_ = Text(texts::kPngFilter);
    coverSaveExtension_ = Text(texts::kPngExtension);
  }
  TSaveRequest request;
  request.InitialFolder = FolderPart(fileName);
  request.FileName = NamePart(fileName);
  request.Filter = coverSaveFilter_;
  request.DefaultExtension = coverSaveExtension_;
  fileName = dialogs_.SaveCover(request);
}

// ---- folder dialog ----

void TMainForm::BtnSelectDirectoryClick() {
  TFolderBrowser browser(dialogs_, Text(texts::kSelectDirectoryTitle), EditCurrentDir->text());
  if (browser.Execute()) LoadFolder(browser.SelectedFolder);
}

// ---- context-menu entry ----

QString TMainForm::ProgramPath() const {
  return options_.ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : options_.ProgramPath;
}

void TMainForm::MM_InstallClick() {
  if (!dialogs_.ConfirmOkAbort(Text(texts::kInstallConfirmation))) return;
  TFileTypeRegistration registration;
  registration.AddFolderVerb(QString::fromLatin1(kFolderVerb), TFileTypeRegistration::FolderCommandLine(ProgramPath()),
                             FolderVerbCaption());
}

void TMainForm::MM_UninstallClick() {
  if (!dialogs_.ConfirmOkAbort(Text(texts::kUninstallConfirmation))) return;
  TFileTypeRegistration registration;
  registration.RemoveFolderVerb(QString::fromLatin1(kFolderVerb));
}

// ---- About ----

void TMainForm::MM_AboutClick() {
  About_->ShowAbout();
}

}  // namespace jz
