/*
 * Drives the main window: it builds the widgets in code, opens a folder, shows its audio files and
 * cover candidates, and starts the jobs that embed, remove, download or export. What the window
 * shows comes from state_, which the list's model reads and whose candidates the cover box repeats
 * index by index. Slow work goes through jobs_ to a worker; widgets are filled after Run returns,
 * or by handlers passed back to the window's thread. User actions enter through Guarded, which
 * turns exceptions into message boxes. The constructor builds widgets first, then jobs_, then
 * calls FormCreate, because each step uses what the earlier ones made.
 */
#include "app/main_form.h"

#include "app/about_form.h"
#include "app/app_pictures.h"
#include "app/app_texts.h"
#include "app/audio_file_model.h"
#include "app/command_error.h"
#include "app/core_texts.h"
#include "app/dialogs.h"
#include "app/folder_browser.h"
#include "app/image_view.h"
#include "base/file_names.h"
#include "base/regular_file.h"
#include "app/job_runner.h"
#include "app/playlist_file_name.h"
#include "base/safe_file.h"
#include "covers/cover_candidates.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"
#include "folder/file_job.h"
#include "folder/online_search.h"
#include "folder/playlist_export.h"
#include "online/cover_downloader.h"
#include "shell/file_type_registration.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QThread>

#include <mutex>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <functional>

namespace jz {
namespace {

// The text after the last path delimiter, as shown: bytes of the name that
// are not UTF-8 as U+FFFD.
QString NamePart(const QString& path) {
  return DisplayFileName(FileNamePart(path));
}

// Up to and including the last path delimiter.
QString FolderPart(const QString& path) {
  // Without a delimiter lastIndexOf gives -1, so left(0) returns an empty string. "/a/b.jpg" has
  // its last delimiter at 2 and gives "/a/".
  return path.left(path.lastIndexOf(u'/') + 1);
}

// The clipboard's image as an RGB raster, transparent parts on white (a JPEG
// has no transparency).
TPicture PictureFromImage(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB888);
  // A new QImage holds uninitialised pixels, so the white must be there before the image is drawn
  // over it.
  flat.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read below.
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  TPicture picture;
  picture.Allocate(flat.width(), flat.height());
  // Copied row by row because QImage pads each scan line to a multiple of four bytes: 5 RGB pixels
  // take 15 bytes, but the next line starts after 16.
  for (int y = 0; y < flat.height(); ++y) {
    std::copy_n(flat.constScanLine(y), picture.Stride(), picture.Row(y));
  }
  return picture;
}

// Names and positions a new widget and hands it back, so that creation and placing fit in one
// assignment. If width or height is left out, both are ignored and the widget takes its own
// preferred size, as the labels do.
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

// A box that offers its entries only, without free text. The size policy keeps long file names
// from widening its preferred size.
QComboBox* PickOnlyCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return combo;
}

}  // namespace

// Runs a handler and shows what it throws as an error box. Exceptions must not travel through Qt's
// event loop, so whatever Qt calls directly (slots, event overrides) has to wrap code that can
// throw. The text of a std::exception is plain bytes and is read in the local encoding; the last
// branch catches thrown types that carry no known text.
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

// jobs_ must exist before FormCreate, which connects to its Finished signal, and the widgets must
// exist before anything can fill them. The folder given in the options is not opened here but at
// the first show event.
TMainForm::TMainForm(TDialogs& dialogs, TOptions options) : dialogs_(dialogs), options_(std::move(options)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(Text(texts::kMainCaption));
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  BuildWindow();
  BuildMenu();
  BuildShortcuts();
  jobs_ = new TJobRunner(this);
  // Second half of closeEvent: once the job it cancelled has ended, the window closes. The flag is
  // cleared first so that a later job does not close the window too, and the close is queued so
  // that it does not run inside the runner's signal.
  connect(jobs_, &TJobRunner::Finished, this, [this] {
    if (!closeAfterJob_) return;
    closeAfterJob_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  });
  FormCreate();
}

// Members are destroyed before the QWidget base deletes its children, so the model, a child of the
// list, would outlive state_. Deleting it here also takes it off its parent's child list, so it is
// not deleted twice.
TMainForm::~TMainForm() {
  // The list's model reads the folder state, which is gone before the widgets.
  delete model_;
  model_ = nullptr;
  FormDestroy();
}

// Lays everything out at fixed pixel places. Of the 562 pixels of height the status bar takes 19,
// leaving 543 for the central widget: 287 for MainPanel and 256 for the list below it. Of the
// width of 751 the list takes 488 and the viewer 263. Parents own the widgets; the members only
// point to them.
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
  EditCurrentDir->setAcceptDrops(false);  // a dropped folder opens, it is not typed in
  dirLabel->setBuddy(EditCurrentDir);
  BtnSelectDirectory =
      Place(new QPushButton(Text(texts::kButtonSelectDirectory), GroupBox1), "BtnSelectDirectory", 423, 32, 33, 25);

  GroupBox2 = Place(new QGroupBox(Text(texts::kGroupCovers), MainPanel), "GroupBox2", 0, 80, 465, 91);
  auto* coversLabel = Place(new QLabel(Text(texts::kLabelFoundCovers), GroupBox2), "Lbl_FoundCovers", 16, 19);
  cbFoundCovers = Place(PickOnlyCombo(GroupBox2), "cbFoundCovers", 16, 38, 225, 21);
  coversLabel->setBuddy(cbFoundCovers);
  LblCoverDimensions = Place(new QLabel(GroupBox2), "LblCoverDimensions", 16, 65, 235, 16);
  BtnSearchCover =
      Place(new QPushButton(Text(texts::kButtonSearchCover), GroupBox2), "BtnSearchCover", 254, 14, 177, 25);
  BtnDownloadCover =
      Place(new QPushButton(Text(texts::kButtonDownloadCover), GroupBox2), "BtnDownloadCover", 254, 45, 177, 25);

  GroupBox3 = Place(new QGroupBox(Text(texts::kGroupTag), MainPanel), "GroupBox3", 0, 177, 465, 103);
  auto* sizeLabel = Place(new QLabel(Text(texts::kLabelCoverSize), GroupBox3), "lblCoverSize", 16, 21);
  cbCoverSize = Place(PickOnlyCombo(GroupBox3), "cbCoverSize", 16, 40, 225, 21);
  sizeLabel->setBuddy(cbCoverSize);
  // The embed job receives the index of the chosen entry, not its text, so the order of
  // kCoverSizes carries meaning.
  for (const char* item : texts::kCoverSizes) cbCoverSize->addItem(Text(item));
  // The second entry is the default.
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
  LVAudioFiles = Place(new QTreeView(Panel1), "LVAudioFiles", 0, 0, kListWidth, panelHeight);
  // The model reads state_ itself. Changes to the list of files therefore go through model_->Reset
  // or model_->RemoveRow, so that the view learns of them.
  model_ = new TAudioFileModel(state_, LVAudioFiles);
  // setModel also creates the selection model, so the connection to selectionChanged further down
  // must come after this line.
  LVAudioFiles->setModel(model_);
  // kColumnWidths needs an entry for each column of the model.
  for (int i = 0; i < model_->columnCount(); ++i) LVAudioFiles->setColumnWidth(i, texts::kColumnWidths[i]);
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
  // Lets eventFilter see the list's key presses before the list does.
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
  // Picture files and folders may be dropped anywhere on the window.
  setAcceptDrops(true);

  connect(BtnSelectDirectory, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSelectDirectoryClick(); }); });
  connect(BtnSearchCover, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSearchCoverClick(); }); });
  connect(BtnDownloadCover, &QPushButton::clicked, this, [this] { Guarded([this] { BtnDownloadCoverClick(); }); });
  connect(BtnJacketize, &QPushButton::clicked, this, [this] { Guarded([this] { BtnJacketizeClick(); }); });
  connect(BtnExJacketize, &QPushButton::clicked, this, [this] { Guarded([this] { BtnExJacketizeClick(); }); });
  // activated: only the user's picks, not selections made from code.
  connect(cbFoundCovers, &QComboBox::activated, this, [this] { Guarded([this] { cbFoundCoversChange(); }); });
  connect(cbExistingPictures, &QComboBox::activated, this,
          [this] { Guarded([this] { cbExistingPicturesChange(); }); });
  connect(EditCurrentDir, &QLineEdit::returnPressed, this, [this] { Guarded([this] { EditCurrentDirReturnPressed(); }); });
  // Reads the tag of each newly selected row. The selection holds one index per column, so column
  // 0 alone is taken to get each row once. Sorting makes the result predictable: selecting rows 2
  // to 4 at once handles 2, 3 and 4, and the viewer ends on row 4.
  connect(LVAudioFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            std::vector<int> rows;
            for (const QModelIndex& index : selected.indexes()) {
              if (index.column() == 0) rows.push_back(index.row());
            }
            std::sort(rows.begin(), rows.end());
            // Each row has its own Guarded, so an exception for one does not skip the rows after
            // it.
            for (int row : rows) Guarded([this, row] { LVAudioFilesSelectItem(row, true); });
          });
}

// Builds the menu bar. About is an action placed directly in the bar, without a menu of its own,
// so it triggers at the first click.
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

void TMainForm::BuildShortcuts() {
  // Window-wide keys that no menu item shows. Paste yields to a focused text
  // box, which takes Ctrl+V for its own text.
  const struct {
    const char* Name;
    QKeySequence Keys;
    void (TMainForm::*Handler)();
  } shortcuts[] = {{"ActOpenFolder", QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::ActOpenFolderExecute},
                   {"ActQuit", QKeySequence(Qt::CTRL | Qt::Key_Q), &TMainForm::ActQuitExecute},
                   {"ActPaste", QKeySequence::Paste, &TMainForm::ActPasteExecute}};
  for (const auto& s : shortcuts) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(s.Name));
    action->setShortcut(s.Keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works only once the action has been added to a widget; being a child of
    // the window is not enough.
    addAction(action);
    // The handler pointer is copied into the lambda because the shortcuts array is gone when this
    // method returns.
    connect(action, &QAction::triggered, this, [this, handler = s.Handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
}

// ---- start and stop ----

void TMainForm::FormCreate() {
  // The viewer's tag lives from here to FormDestroy. pictureFrames_ holds pointers obtained from
  // it and stays empty until a file is selected.
  viewerTag_ = std::make_unique<TID3v2Tag>();
  pictureFrames_.reset();
  // The tag library may report from a job's worker: the box is the window's.
  // From a job's worker the reports are gathered and shown in one box when
  // the job ends, so that a job over 101 damaged files raises one box, not 101.
  previousReporter_ = SetErrorReporter([this](const TCoreError& error) {
    // thread() is the thread the window belongs to. A report from another thread may not open a
    // box, so it is only stored, under the lock that ShowLibraryErrors takes as well.
    if (QThread::currentThread() != thread()) {
      const std::lock_guard<std::mutex> guard(libraryErrorsLock_);
      libraryErrors_.append(GermanError(error));
      return;
    }
    dialogs_.LibraryError(GermanError(error));
  });
  // A second receiver of Finished, next to the closing one from the constructor.
  connect(jobs_, &TJobRunner::Finished, this, [this] { Guarded([this] { ShowLibraryErrors(); }); });
  About_ = new TAbout(this, dialogs_);
}

// Shows the reports gathered during a job. A single one appears as it is; several share one box,
// with their number in the headline and one message per line in the details.
void TMainForm::ShowLibraryErrors() {
  QStringList messages;
  {
    // The list is swapped out under the lock and shown after its release. A worker that reports
    // meanwhile does not wait for the user, and the next job starts with an empty list.
    const std::lock_guard<std::mutex> guard(libraryErrorsLock_);
    messages.swap(libraryErrors_);
  }
  if (messages.isEmpty()) return;
  if (messages.size() == 1) {
    dialogs_.LibraryError(messages.first());
    return;
  }
  dialogs_.Report(TMessageKind::Error, Text(texts::kLibraryErrors).arg(messages.size()), messages.join(u'\n'));
}

// Opens the folder from the command line, if there is one. The title is set after the load, so a
// load that throws keeps the normal caption. Folders opened later leave the title as it is, since
// LoadFolder does not touch it.
void TMainForm::FormShow() {
  if (options_.Arguments.isEmpty()) return;
  const QString folder = options_.Arguments.first();
  LoadFolder(folder);
  setWindowTitle(folder);
}

// Undoes FormCreate. The frames go before the tag they point into, and the earlier reporter is put
// back because the installed one captures this window.
void TMainForm::FormDestroy() {
  pictureFrames_.reset();
  viewerTag_.reset();
  SetErrorReporter(std::move(previousReporter_));
}

// A window can receive several show events, for example after being hidden. The flag is set before
// the folder is opened, so the attempt is made once even if it fails.
void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

// With a job running, the close is refused for now: the job is told to cancel and closeAfterJob_
// is set. The Finished handler then calls close again, which arrives here with no job left and
// goes through.
void TMainForm::closeEvent(QCloseEvent* event) {
  // A running job is stopped before its next file; the window closes once it has.
  if (jobs_->Running()) {
    jobs_->Cancel();
    closeAfterJob_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// Handles the key and still passes the event on, so the list keeps its own keyboard navigation.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LVAudioFiles && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    Guarded([this, key] { LVAudioFilesKeyDown(key); });
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- folder state ----

void TMainForm::LoadFolder(const QString& folder) {
  // Read on the worker into a state of its own, so that the list keeps
  // showing the old folder until the new one is complete; the preferred
  // candidate is decoded there too. Interrupted writes are finished or
  // undone first; the status bar says so.
  TFolderState loaded;
  // Stays empty when the folder offers no preferred candidate.
  std::optional<TDecodedCover> preferred;
  int recovered = 0;
  // The lambda writes to locals by reference and they are read right below, so this depends on Run
  // returning only after the work is done. If Run throws, state_ and the widgets keep the old
  // folder.
  jobs_->Run([&](const TJobProgress& progress) {
    recovered = static_cast<int>(RecoverInterruptedJobs(folder).Recovered.size());
    loaded.LoadFolder(folder, &progress);
    if (loaded.ChosenCandidate() >= 0) preferred = DecodeCover(loaded.ChosenCandidatePath());
  });
  // The state is replaced inside Reset, so that the model can announce the change to the view
  // around it.
  model_->Reset([&] { state_ = std::move(loaded); });
  if (recovered > 0) {
    // One recovered file has a text of its own; 3 files put the 3 into the plural text. The
    // message stays for 60000 ms, one minute.
    StatusBar1->showMessage(recovered == 1 ? Text(texts::kRecoveredOneFile)
                                           : Text(texts::kRecoveredFiles).arg(recovered),
                            60000);
  }
  EditCurrentDir->setText(state_.CurrentFolder());
  // Puts the cover decoded on the worker into the one-entry cache, so that the refresh below finds
  // it there unless the file has changed in between.
  if (preferred) decoded_ = std::move(*preferred);
  RefreshCoverCandidates();
}

// The topmost selected row, or -1 when none is selected.
int TMainForm::FirstSelectedRow() const {
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (LVAudioFiles->selectionModel()->isRowSelected(row, {})) return row;
  }
  return -1;
}

// Delete takes out one row per key press: with rows 2 and 5 selected, row 2 goes. The removal is
// handed to RemoveRow as a function so that the model can announce it to the view.
void TMainForm::LVAudioFilesKeyDown(int key) {
  if (key != Qt::Key_Delete) return;
  const int row = FirstSelectedRow();
  if (row < 0) return;
  model_->RemoveRow(row, [this, row] { state_.DeleteRecord(row); });
}

// ---- cover candidates ----

void TMainForm::RefreshCoverCandidates() {
  // Refills the box in the order of state_.Candidates(), because an index in the box is used
  // directly as an index into the candidates.
  cbFoundCovers->clear();
  for (const QString& path : state_.Candidates()) cbFoundCovers->addItem(NamePart(path));
  const int preferred = state_.ChosenCandidate();
  // With no preferred candidate this is -1 and nothing is selected. Setting the index from code
  // does not emit activated, so the image has to be shown by the explicit call below.
  cbFoundCovers->setCurrentIndex(preferred);
  if (preferred >= 0) ShowCandidate(preferred);
  CoverImage->setVisible(preferred >= 0);
  UpdateCoverDimensions();
}

// Loads and converts a cover without touching a widget, so it can run on the worker. A failure is
// returned as data, with Ok false and the German text, and reported later on the window's thread.
TMainForm::TDecodedCover TMainForm::DecodeCover(const QString& path) {
  TDecodedCover cover;
  cover.Path = path;
  const QFileInfo info(path);
  // Time and size are taken before the file is read. If the file is rewritten during decoding, the
  // stored values are the old ones and DecodedCover decodes again.
  cover.Modified = info.lastModified();
  cover.Size = info.size();
  TCoreResult<TPicture> picture = LoadPictureFile(path);
  cover.Ok = picture.Ok();
  if (!picture) {
    cover.Error = GermanError(picture.Error());
    return cover;
  }
  cover.Width = picture.Value().Width;
  cover.Height = picture.Value().Height;
  cover.Image = ToQImage(picture.Value());
  return cover;
}

// A cache of one cover, valid while path, modification time and size all match. ShowCandidate
// followed by UpdateCoverDimensions thus decodes a file once. Failed covers are kept as well and
// are not retried until the file changes. The reference points to decoded_, whose content the next
// call for another file replaces.
const TMainForm::TDecodedCover& TMainForm::DecodedCover(const QString& path) {
  const QFileInfo info(path);
  if (decoded_.Path != path || decoded_.Modified != info.lastModified() || decoded_.Size != info.size()) {
    // Decoded into a local first, so decoded_ is written on the window's thread and stays whole if
    // Run throws.
    TDecodedCover cover;
    jobs_->Run([&](const TJobProgress&) { cover = DecodeCover(path); }, TJobRunner::TShow::Quiet);
    decoded_ = std::move(cover);
  }
  return decoded_;
}

// An index outside the list yields an empty path, which then fails to load like a missing file.
void TMainForm::ShowCandidate(int index) {
  const TDecodedCover& cover = DecodedCover(state_.Candidates().value(index));
  if (!cover.Ok) FailCommand(cover.Error);
  CoverImage->SetImage(cover.Image);
}

// Adds a picture to state_ and to the box and makes it the current one. The index from state_ is
// used for the box, so both must grow in the same order. File dialog, drop, paste and online
// search all end here; it touches widgets and must run on the window's thread.
void TMainForm::AddCoverCandidate(const QString& path) {
  const int index = state_.AddCoverCandidate(path);
  cbFoundCovers->addItem(NamePart(path));
  cbFoundCovers->setCurrentIndex(index);
  ShowCandidate(index);
  // RefreshCoverCandidates hides the image when a folder has no candidate, so the first one added
  // must make it visible again.
  CoverImage->setVisible(true);
  UpdateCoverDimensions();
}

// Shows the size of the current candidate, width first: 600 by 500 pixels become "600x500" after
// the prefix. With nothing selected, or when the file no longer exists, the label is emptied
// instead of raising an error.
void TMainForm::UpdateCoverDimensions() {
  const int index = cbFoundCovers->currentIndex();
  const QString path = state_.Candidates().value(index);
  if (index < 0 || path.isEmpty() || !IsRegularFile(path)) {
    LblCoverDimensions->clear();
    return;
  }
  const TDecodedCover& cover = DecodedCover(path);
  if (!cover.Ok) FailCommand(cover.Error);
  LblCoverDimensions->setText(Text(texts::kCoverDimensionsPrefix) + QStringLiteral("%1x%2").arg(cover.Width).arg(cover.Height));
  LblCoverDimensions->adjustSize();
}

void TMainForm::BtnSearchCoverClick() {
  const QString path = dialogs_.OpenPicture(state_.CurrentFolder());
  // An empty path means that the user chose nothing.
  if (path.isEmpty()) return;
  AddCoverCandidate(path);
}

// Runs for the user's picks. The choice is stored even if the file has gone; then a box says so,
// the previous image stays, and the dimensions are cleared.
void TMainForm::cbFoundCoversChange() {
  const int index = cbFoundCovers->currentIndex();
  state_.ChooseCandidate(index);
  if (IsRegularFile(state_.Candidates().value(index))) {
    ShowCandidate(index);
  } else {
    dialogs_.Message(TMessageKind::Error, Text(texts::kCoverFileGone));
  }
  UpdateCoverDimensions();
}

// ---- embedded pictures viewer ----

void TMainForm::LVAudioFilesSelectItem(int row, bool selected) {
  // Fills the viewer with the pictures embedded in one file. Deselected rows, rows outside the
  // list and calls without a viewer tag are ignored.
  if (!selected || !viewerTag_ || row < 0 || row >= state_.AudioFileCount()) return;
  const QString path = state_.AudioFiles()[static_cast<std::size_t>(row)]->FileName;

  // Reading the tag and decoding its first picture (which may be large) run
  // on the worker; the window only fills the box and shows the result.
  QStringList items;
  QImage firstPicture;
  jobs_->Run(
      [&](const TJobProgress&) {
        viewerTag_->ReadFromFile(path);  // the result is not looked at
        // Kept after the job, because cbExistingPicturesChange takes further pictures from these
        // frames. Reading another file into viewerTag_ replaces what they belong to, so both are
        // renewed together.
        pictureFrames_ = viewerTag_->GetAllPictureFrames();
        for (const TID3v2Frame* frame : *pictureFrames_) {
          const TPictureFields fields = frame->GetPicture();
          const quint8 type = fields.Type;
          // The type is a byte from the file and may lie beyond the table; such a value takes the
          // name of entry 0.
          const char* typeName = PictureTypeNames[type < PictureTypeNames.size() ? type : 0];
          // One entry per frame in frame order, so the index in the box is also the index into
          // pictureFrames_. Both arguments go into a single arg call, so a description that
          // contains "%1" is not substituted again.
          items.append(QStringLiteral("[%1] %2").arg(QString::fromLatin1(typeName), fields.Description));
        }
        // Without pictures firstPicture stays null; the code after Run looks at the number of
        // entries instead.
        if (items.isEmpty()) return;
        const TPictureFields first = pictureFrames_->front()->GetPicture();
        TPicture picture;
        LoadPictureFromStream(first.Bytes.toByteArray(), first.Mime, picture);
        firstPicture = ToQImage(picture);
      },
      TJobRunner::TShow::Quiet);

  cbExistingPictures->clear();
  cbExistingPictures->addItems(items);
  if (cbExistingPictures->count() > 0) {
    cbExistingPictures->setCurrentIndex(0);
    Id3TagImage->setVisible(true);
    Id3TagImage->SetImage(firstPicture);
  } else {
    cbExistingPictures->setCurrentIndex(-1);
    Id3TagImage->Clear();
    Id3TagImage->setVisible(false);
  }
}

// Shows another picture of the file read last. The tag is still in memory, so no file is read, and
// the decoding happens directly on the window's thread.
void TMainForm::cbExistingPicturesChange() {
  Id3TagImage->setVisible(true);
  const int index = cbExistingPictures->currentIndex();
  if (!pictureFrames_ || index < 0 || index >= static_cast<int>(pictureFrames_->size())) return;
  const TPictureFields fields = (*pictureFrames_)[static_cast<std::size_t>(index)]->GetPicture();
  TPicture picture;
  LoadPictureFromStream(fields.Bytes.toByteArray(), fields.Mime, picture);
  Id3TagImage->SetPicture(picture);
}

// ---- embed and remove ----

std::optional<std::vector<int>> TMainForm::ChosenRows() const {
  // Two different answers: nullopt means no restriction, because the check box is off; an empty
  // vector means that the box is on but no row is selected. Otherwise the rows come in ascending
  // order, such as 1 and 4.
  if (!cbOnlySelected->isChecked()) return std::nullopt;
  std::vector<int> rows;
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (LVAudioFiles->selectionModel()->isRowSelected(row, {})) rows.push_back(row);
  }
  return rows;
}

// Adds the first row to the selection without clearing the rest. If it was not selected before,
// selectionChanged follows and the viewer reads that file's tag.
void TMainForm::SelectFirstRow() {
  if (model_->rowCount() == 0) return;
  LVAudioFiles->selectionModel()->select(model_->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Shows a box only if JobWarning finds something to say about the report.
void TMainForm::WarnAboutFailures(const TFileJobReport& report) {
  const std::optional<TJobWarning> warning = JobWarning(report);
  if (warning) dialogs_.Report(TMessageKind::Warning, warning->Text, warning->Details);
}

void TMainForm::BtnJacketizeClick() {
  if (cbFoundCovers->count() == 0) {
    dialogs_.Message(TMessageKind::Warning, Text(texts::kChooseCoverFirst));
    return;
  }
  // Everything the job needs from widgets is read before Run, since the worker must not touch
  // them.
  const QString cover = state_.Candidates().value(cbFoundCovers->currentIndex());
  const int coverSize = cbCoverSize->currentIndex();
  const TRecordChoice choice = ChosenRows();
  // Empty until the worker fills it; the code after Run depends on that having happened.
  std::optional<TCoreResult<TFileJobReport>> report;
  jobs_->Run([&](const TJobProgress& progress) {
    report.emplace(EmbedCoverJob(state_.AudioFiles(), cover, coverSize, choice, &progress));
  });
  // Tests the result inside the optional: an error here concerns the job as a whole, while trouble
  // with single files is in the report and reaches WarnAboutFailures. The lines below use the
  // value, so they count on FailCommand not returning.
  if (!*report) FailCommand(GermanError(report->Error()));
  SelectFirstRow();
  WarnAboutFailures(report->Value());
}

void TMainForm::BtnExJacketizeClick() {
  // Works like embedding, but the job returns its report directly, so there is no failure of the
  // whole job to test.
  const TRecordChoice choice = ChosenRows();
  TFileJobReport report;
  jobs_->Run([&](const TJobProgress& progress) { report = RemovePicturesJob(state_.AudioFiles(), choice, &progress); });
  SelectFirstRow();
  WarnAboutFailures(report);
}

// ---- playlist ----

void TMainForm::MM_PlaylistCreateClick() {
  // Asks for a file name and writes the playlist on the window's thread, without jobs_. Success is
  // silent; entries that had to be left out are listed by name.
  TSaveRequest request;
  request.InitialFolder = state_.CurrentFolder();
  request.FileName = ProposedPlaylistName(state_.AudioFiles());
  request.Filter = Text(texts::kPlaylistFilter);
  request.DefaultExtension = Text(texts::kPlaylistDefaultExtension);
  const QString chosen = dialogs_.SavePlaylist(request);
  if (chosen.isEmpty()) return;
  // The dialog adds the extension only to a name without a dot; "Mr. Brightside"
  // gets it here.
  const QString path = PlaylistFileName(chosen);
  const TCoreResult<TPlaylistReport> written = ExportPlaylist(state_.AudioFiles(), path);
  if (!written) {
    dialogs_.Message(TMessageKind::Error, GermanError(written.Error()));
    return;
  }
  if (written.Value().LeftOut.empty()) return;
  QStringList lines;
  for (const TPlaylistOmission& omission : written.Value().LeftOut) lines << NamePart(omission.Path);
  dialogs_.Report(TMessageKind::Warning, Text(texts::kPlaylistEntriesLeftOut), lines.join(u'\n'));
}

// ---- online search ----

namespace {

// The handler run on the window's thread, the caller (the search on the
// worker) waiting for it.
template <typename... A>
std::function<void(A...)> OnThreadOf(TJobRunner& jobs, const std::function<void(A...)>& handler) {
  // An empty handler stays empty. Wrapping it would give a function that looks set and throws when
  // called.
  if (!handler) return handler;
  // The handler is copied but the runner is held by reference, so it must outlive the search. The
  // inner lambda may use the arguments by reference because the caller waits for it.
  return [&jobs, handler](A... args) { jobs.OnWindowThread([&] { handler(std::forward<A>(args)...); }); };
}

// The same for a handler that asks the user or shows a box.
template <typename... A>
std::function<void(A...)> AskingOnThreadOf(TJobRunner& jobs, const std::function<void(A...)>& handler) {
  if (!handler) return handler;
  // Forwarding keeps reference parameters as references, so a name that AskFileName writes reaches
  // the variable of the waiting search.
  return [&jobs, handler](A... args) { jobs.AskOnWindowThread([&] { handler(std::forward<A>(args)...); }); };
}

}  // namespace

// Every handler of the search touches the window: each one named here runs
// on the window's thread (a handler added to the search belongs here too).
TOnlineSearchHandlers TMainForm::OnWindowThread(const TOnlineSearchHandlers& handlers) {
  // Starts from a copy, so members not replaced below pass through unchanged.
  TOnlineSearchHandlers out = handlers;
  out.ShowStatus = OnThreadOf(*jobs_, handlers.ShowStatus);
  out.ShowWarning = AskingOnThreadOf(*jobs_, handlers.ShowWarning);
  out.ShowInformation = AskingOnThreadOf(*jobs_, handlers.ShowInformation);
  out.AskFileName = AskingOnThreadOf(*jobs_, handlers.AskFileName);
  // Wrapped by hand because it returns an answer and the helpers above take only handlers without
  // a result. The worker waits, so writing to the local yes is in order.
  if (handlers.ConfirmDownload) {
    out.ConfirmDownload = [this, confirm = handlers.ConfirmDownload](const TCoverCandidate& candidate) {
      bool yes = false;
      jobs_->AskOnWindowThread([&] { yes = confirm(candidate); });
      return yes;
    };
  }
  out.AddCoverCandidate = OnThreadOf(*jobs_, handlers.AddCoverCandidate);
  out.UpdateCoverDimensions = OnThreadOf(*jobs_, handlers.UpdateCoverDimensions);
  return out;
}

void TMainForm::SetStatusText(const QString& text, bool repaintNow) {
  StatusPanel->setText(text);
  if (repaintNow) {
    // Painted at once, so that each step's text is seen even when the next
    // one follows quickly.
    StatusPanel->repaint();
    StatusBar1->repaint();
  }
}

void TMainForm::BtnDownloadCoverClick() {
  // The handlers are first written as plain window code, then wrapped by OnWindowThread, and the
  // search itself runs on the worker.
  TOnlineSearchHandlers handlers;
  handlers.ShowStatus = [this](const QString& text) { ShowDownloadStatus(text); };
  handlers.ShowWarning = [this](const TCoreError& warning) { ShowDownloadWarning(warning); };
  handlers.ShowInformation = [this](const QString& text) { dialogs_.Message(TMessageKind::Information, text); };
  handlers.AskFileName = [this](quint8 type, QString& name) { AskCoverFileName(type, name); };
  handlers.AddCoverCandidate = [this](const QString& path) { AddCoverCandidate(path); };
  handlers.UpdateCoverDimensions = [this] { UpdateCoverDimensions(); };
  TOnlineSearchHandlers onWindow = OnWindowThread(handlers);
  // "Abbrechen" of the progress dialog stops the search between requests and
  // aborts the one in progress.
  onWindow.Cancel = jobs_->CancelFlag();
  jobs_->Run([&](const TJobProgress& progress) {
    // The dialog names the step that the status bar shows.
    TOnlineSearchHandlers search = onWindow;
    // Replaces the status handler by one that also feeds the progress dialog. An empty text clears
    // the status bar but is not sent to the dialog, which keeps its last step. The captured show
    // is the wrapped handler, so the label is still set on the window's thread.
    search.ShowStatus = [&progress, show = onWindow.ShowStatus](const QString& text) {
      if (!text.isEmpty() && progress.Step) progress.Step(0, 0, text);
      if (show) show(text);
    };
    RunOnlineSearch(state_.AudioFiles(), state_.CurrentFolder(), search);
  });
}

void TMainForm::ShowDownloadStatus(const QString& text) {
  SetStatusText(text, true);
}

void TMainForm::ShowDownloadWarning(const TCoreError& warning) {
  // The status text is cleared after the call for the box has returned, not before.
  dialogs_.Message(TMessageKind::Warning, GermanError(warning));
  SetStatusText(QString(), true);
}

void TMainForm::AskCoverFileName(quint8 pictureType, QString& fileName) {
  // fileName goes both ways: it comes in as the proposed path and leaves as the chosen one.
  // "/music/a/cover.jpg" is offered as the folder "/music/a/" with the name "cover.jpg".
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
  // Starts from the text in the edit field, which may have been typed without being opened.
  TFolderBrowser browser(dialogs_, Text(texts::kSelectDirectoryTitle), EditCurrentDir->text());
  if (browser.Execute()) LoadFolder(browser.SelectedFolder);
}

void TMainForm::EditCurrentDirReturnPressed() {
  // Spaces around the path are dropped, and a field with nothing but spaces opens nothing.
  const QString typed = EditCurrentDir->text().trimmed();
  if (!typed.isEmpty()) LoadFolder(typed);
}

// ---- keyboard, drag and drop, clipboard ----

void TMainForm::ActOpenFolderExecute() {
  BtnSelectDirectoryClick();
}

void TMainForm::ActQuitExecute() {
  // Takes the same way as the window's close button, so closeEvent stops a running job first.
  close();
}

// The first local folder or picture file in the data, otherwise an empty string, also for null
// data. Files are judged by extension, not by content. A web link, a picture file and a folder, in
// this order, give the picture file.
QString TMainForm::DroppablePath(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isDir()) return path;
    if (info.isFile() && IsPictureExtension(FileExtension(path))) return path;
  }
  return {};
}

// Opens a folder or adds a picture as candidate; false means that the path is neither. The kind is
// looked up again here, so the path need not come from DroppablePath.
bool TMainForm::OpenDroppedPath(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) {
    LoadFolder(path);
    return true;
  }
  if (info.isFile() && IsPictureExtension(FileExtension(path))) {
    AddCoverCandidate(info.absoluteFilePath());
    return true;
  }
  return false;
}

// Qt delivers the drop only if the drag was accepted, so data without a usable path is turned away
// here already.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppablePath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppablePath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QString path = DroppablePath(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Qt calls dropEvent directly, so errors from loading must be caught here.
  Guarded([this, &path] { OpenDroppedPath(path); });
}

void TMainForm::ActPasteExecute() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return;
  // A picture file or folder copied in a file manager counts as dropped.
  if (const QString path = DroppablePath(mime); !path.isEmpty()) {
    OpenDroppedPath(path);
    return;
  }
  // Image data is looked at only when the clipboard names no usable file or folder.
  if (!mime->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(mime->imageData());
  if (image.isNull()) return;

  // The same dialog as the online download's, proposing a name of its own.
  coverSaveFilter_ = Text(texts::kJpegFilter);
  // These members are shared with AskCoverFileName, so its fallback for other picture types is the
  // JPEG filter after a paste.
  coverSaveExtension_ = Text(texts::kJpegExtension);
  TSaveRequest request;
  request.InitialFolder = state_.CurrentFolder();
  request.FileName = Text(texts::kPastedCoverName);
  request.Filter = coverSaveFilter_;
  request.DefaultExtension = coverSaveExtension_;
  const QString path = dialogs_.SaveCover(request);
  if (path.isEmpty()) return;
  const QFileInfo target(path);
  // Refuses links and existing things that are not regular files, such as folders. The link test
  // stands alone because exists() follows links and is false for one whose target is missing.
  if (target.isSymLink() || (target.exists() && !target.isFile())) {
    dialogs_.Message(TMessageKind::Error, Text(texts::kPasteNotRegularFile).arg(path));
    return;
  }
  // Carries the worker's failure back to the window's thread, where the box can be shown; empty
  // means success.
  QString error;
  jobs_->Run(
      [&](const TJobProgress&) {
        QByteArray jpeg;
        // Encoded in memory before the target is opened, so a failed encoding does not touch the
        // file.
        const TCoreStatus encoded = EncodeJpeg(PictureFromImage(image), kCoverJpegQuality, jpeg);
        if (!encoded) {
          error = GermanError(encoded.Error());
          return;
        }
        TSafeFile file(path);
        // The steps stop at the first that fails. The reason is read from file while it still
        // exists, inside this block.
        if (!file.Open() || !file.Write(jpeg) || !file.Commit()) {
          error = GermanSafeFileFailure(file);
        }
      },
      TJobRunner::TShow::Quiet);
  if (!error.isEmpty()) {
    dialogs_.Message(TMessageKind::Error, Text(texts::kPasteCannotWrite).arg(path, error));
    return;
  }
  // Comes last because showing the candidate reads the written file back from disk.
  AddCoverCandidate(path);
}

// ---- context-menu entry ----

QString TMainForm::ProgramPath() const {
  // The path given in the options wins; otherwise it is that of the running program.
  return options_.ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : options_.ProgramPath;
}

// Adds the folder entry for this program after the user agrees. The verb must be the same one that
// MM_UninstallClick uses, or the entry could not be found for removal.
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
