#pragma once

#include "base/core_error.h"
#include "base/error_report.h"
#include "folder/folder_state.h"
#include "tags/id3v2_tag.h"

#include <QDateTime>
#include <QImage>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMimeData;
class QStatusBar;
class QTreeView;

namespace jz {

class TAbout;
class TDialogs;
class TAudioFileModel;
class TImageView;
class TJobRunner;
struct TFileJobReport;
struct TOnlineSearchHandlers;

// The Jacketizer window: it holds the folder state and fills and reads the
// widgets; the work is done by the folder state and its commands.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  struct TOptions {
    QStringList Arguments;  // the command-line arguments after the program name
    QString ProgramPath;    // registered in the folder context menu; empty: this program
  };

  TMainForm(TDialogs& dialogs, TOptions options);
  ~TMainForm() override;

  // Folder state.
  void LoadFolder(const QString& folder);
  const TFolderState& State() const { return state_; }

  // Cover candidates.
  void RefreshCoverCandidates();
  void AddCoverCandidate(const QString& path);
  void UpdateCoverDimensions();

  // Handlers of the controls and menu items.
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void LVAudioFilesKeyDown(int key);
  void LVAudioFilesSelectItem(int row, bool selected);
  void BtnSelectDirectoryClick();
  void BtnSearchCoverClick();
  void cbFoundCoversChange();
  void BtnDownloadCoverClick();
  void BtnJacketizeClick();
  void BtnExJacketizeClick();
  void cbExistingPicturesChange();
  void MM_InstallClick();
  void MM_UninstallClick();
  void MM_PlaylistCreateClick();
  void MM_AboutClick();
  void EditCurrentDirReturnPressed();
  void ActOpenFolderExecute();
  void ActQuitExecute();
  void ActPasteExecute();
  // A dropped (or pasted) folder is opened, a picture file becomes the chosen
  // candidate; false for anything else.
  bool OpenDroppedPath(const QString& path);

  // Callbacks of the online search.
  void ShowDownloadStatus(const QString& text);
  void ShowDownloadWarning(const TCoreError& warning);
  void AskCoverFileName(quint8 pictureType, QString& fileName);

  TAbout* About() const { return About_; }
  TJobRunner& Jobs() const { return *jobs_; }

  // The folder or picture file that a drop or paste of `data` would open;
  // empty when it names neither.
  static QString DroppablePath(const QMimeData* data);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a handler; an error that escapes it is shown in the standard error box.
  template <typename F>
  void Guarded(F&& handler);
  void BuildWindow();
  void BuildMenu();
  void BuildShortcuts();
  void ShowCandidate(int index);
  // The chosen candidate decoded once: kept until another file is chosen
  // or the file changes on disk. Decoded on the worker.
  struct TDecodedCover {
    QString Path;
    QDateTime Modified;
    qint64 Size = -1;
    bool Ok = false;
    QString Error;
    QImage Image;
    int Width = 0;
    int Height = 0;
  };
  const TDecodedCover& DecodedCover(const QString& path);
  static TDecodedCover DecodeCover(const QString& path);
  TOnlineSearchHandlers OnWindowThread(const TOnlineSearchHandlers& handlers);
  int FirstSelectedRow() const;
  void SetStatusText(const QString& text, bool repaintNow);
  void SelectFirstRow();
  void WarnAboutFailures(const TFileJobReport& report);
  std::optional<std::vector<int>> ChosenRows() const;
  QString ProgramPath() const;

  TDialogs& dialogs_;
  TOptions options_;
  bool shown_ = false;
  bool closeAfterJob_ = false;
  TErrorReporter previousReporter_;
  // Reports of the tag library from a job's worker, shown when the job ends.
  std::mutex libraryErrorsLock_;
  QStringList libraryErrors_;
  void ShowLibraryErrors();
  // CoverSaveDialog's filter and default extension, set before each use.
  QString coverSaveFilter_ = QStringLiteral("*.jog|jog");
  QString coverSaveExtension_;

  // The folder state and the embedded pictures viewer's state.
  TFolderState state_;
  TDecodedCover decoded_;
  std::unique_ptr<TID3v2Tag> viewerTag_;
  std::optional<std::vector<TID3v2Frame*>> pictureFrames_;

  // Controls; Qt's parents own them.
  QWidget* MainPanel = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* EditCurrentDir = nullptr;
  QPushButton* BtnSelectDirectory = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QComboBox* cbFoundCovers = nullptr;
  QLabel* LblCoverDimensions = nullptr;
  QPushButton* BtnSearchCover = nullptr;
  QPushButton* BtnDownloadCover = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QComboBox* cbCoverSize = nullptr;
  QPushButton* BtnJacketize = nullptr;
  QPushButton* BtnExJacketize = nullptr;
  QCheckBox* cbOnlySelected = nullptr;
  TImageView* CoverImage = nullptr;
  QWidget* Panel1 = nullptr;
  QTreeView* LVAudioFiles = nullptr;
  TAudioFileModel* model_ = nullptr;
  QWidget* PnlInfo = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  QComboBox* cbExistingPictures = nullptr;
  TImageView* Id3TagImage = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel = nullptr;
  TAbout* About_ = nullptr;
  TJobRunner* jobs_ = nullptr;
};

}  // namespace jz
