// The window at work: jobs on the worker, progress and Abbrechen, the
// failure report, pictures by drag and drop and by paste, keyboard access.

#include "gui_fixture.h"

#include "app/job_runner.h"
#include "covers/jpeg_codec.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSemaphore>
#include <QTimer>
#include <QUrl>

#include <atomic>

// Qt's own path from a key press to the shortcut map, as QTest uses it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace jz::test {
namespace {

// How long a test waits at most for the window's side; only a guard
// against hanging, never a measured time.
constexpr int kGuardMs = 20000;

// The job tests that need a fixed moment hold the job between two files with a step hook on a
// semaphore, let the window's thread act, and release it. The hook is set after Open, because
// loading a folder calls the same hook.
class WindowWorkTest : public TWindowFixture {
 protected:
  // n tagged files with an old back cover, and a front cover candidate.
  void WriteAlbum(int n) {
    for (int i = 0; i < n; ++i) {
      // Names are zero-padded to three digits: t000.mp3, t001.mp3 and so on. Type 4 keeps the old
      // picture apart from the front covers that Fronts() counts.
      paths_ << dir_.Write(QStringLiteral("t%1.mp3").arg(i, 3, 10, QChar(u'0')),
                           TaggedMp3(QStringLiteral("Artist"), QStringLiteral("Song %1").arg(i), QStringLiteral("Album"),
                                     {{4, "image/png", QStringLiteral("old"), PngBytes(4, 4)}}));
    }
    dir_.Write(QStringLiteral("front.jpg"), JpegBytes(64, 64));
  }
  // Counts pictures of type 3, the ID3 number for a front cover, so the old type 4 picture does
  // not count.
  int Fronts(const QString& path) const {
    int fronts = 0;
    for (const TTagLibPicture& p : TagLibPictures(path)) fronts += p.Type == 3 ? 1 : 0;
    return fronts;
  }
  QDialog* ProgressDialog() const { return form_->Jobs().ProgressDialog(); }
  // The files in row order (the listing order is the file system's).
  QStringList RowPaths() const {
    QStringList out;
    for (const auto& r : form_->State().AudioFiles()) out << r->FileName;
    return out;
  }
  static QString Name(const QString& path) { return QFileInfo(path).fileName(); }

  // In the order of writing, which need not be the order of the rows; tests that depend on the
  // job's order use RowPaths().
  QStringList paths_;
};

// ---- the worker ----

TEST_F(WindowWorkTest, TheEventLoopRunsDuringAJobAndInputIsHeldBack) {
  WriteAlbum(3);
  // The job waits before its second file until a timer of the window's
  // thread has fired: it can only do so while the event loop runs.
  QSemaphore timerFired;
  // Atomic because the hook writes it on the job's worker while the test reads it on the window's
  // thread.
  std::atomic<bool> waited{false};
  Open({dir_.Path()});
  form_->Jobs().SetStepHook([&](int done, int) {
    // done counts the files finished, so 1 is the moment before the second file. The timeout ends
    // the wait with false, so a blocked event loop gives a failed check and not a hang.
    if (done == 1) waited = timerFired.tryAcquire(1, kGuardMs);
  });
  const std::vector<QByteArray> before = [&] {
    std::vector<QByteArray> b;
    for (const QString& p : paths_) b.push_back(TTempDir::Read(p));
    return b;
  }();
  // Fires once the busy cursor shows (it waits a moment, so that quick jobs
  // do not flicker).
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Without the cursor the tick is skipped and the job stays held, so the click below is sure to
    // fall within the job.
    if (!QApplication::overrideCursor()) return;
    timer.stop();
    // A click meanwhile is held back, not queued: Exjacketize never runs.
    Click("BtnExJacketize");
    // Released after the click; the other way round the job could finish first and the click would
    // then count.
    timerFired.release();
  });
  timer.start(1);
  Click("BtnJacketize");
  EXPECT_TRUE(waited) << "the timer fired during the job, once the busy cursor showed";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor goes with the job";
  for (int i = 0; i < paths_.size(); ++i) {
    EXPECT_NE(TTempDir::Read(paths_[i]), before[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Fronts(paths_[i]), 1) << "embedded, and not removed by the held-back click";
  }
  EXPECT_TRUE(dialogs_.Calls.empty()) << dialogs_.Kinds().join(u',').toStdString();
  EXPECT_EQ(SelectedRows(), std::vector<int>{0}) << "the order of effects after a job stays";
  // Two entries: the old back cover and the front cover just embedded.
  EXPECT_EQ(Existing()->count(), 2) << "the viewer shows the first file's new tag";
}

// Abbrechen before file `stopAt` of five: the files before it are changed,
// the others are not touched, and the warning names them.
struct TCancelCase {
  const char* Name;
  // Object name of the button to press; it also decides how many pictures a finished file should
  // have.
  const char* Button;
  // Zero-based index of the first file not reached, hence also the number of files done.
  int StopAt;
};

class CancelTest : public WindowWorkTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(CancelTest, AbbrechenStopsBetweenFilesAndNamesTheFilesNotReached) {
  const TCancelCase& c = GetParam();
  WriteAlbum(5);
  Open({dir_.Path()});
  QSemaphore cancelled;
  // The watcher acts on a visible progress dialog, so the dialog must not be delayed.
  form_->Jobs().SetDialogDelay(0);
  form_->Jobs().SetStepHook([&](int done, int) {
    // Holds the job until the cancel click has happened. With StopAt 2, files 0 and 1 are done and
    // file 2 waits; without the hold the job might run past it.
    if (done == c.StopAt) cancelled.tryAcquire(1, kGuardMs);
  });
  // The job works in row order, so the split into done and untouched files has to be checked
  // against this list.
  const QStringList rows = RowPaths();
  std::vector<QByteArray> before;
  for (const QString& p : rows) before.push_back(TTempDir::Read(p));

  QString countText;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QDialog* dialog = ProgressDialog();
    if (!dialog || !dialog->isVisible()) return;
    auto* count = dialog->findChild<QLabel*>(QStringLiteral("LblJobCount"));
    auto* file = dialog->findChild<QLabel*>(QStringLiteral("LblJobFile"));
    // StopAt 2 waits for a text starting with "Datei 3 ". The blank after the number keeps 1 from
    // matching 10 or more.
    if (!count || !count->text().startsWith(QStringLiteral("Datei %1 ").arg(c.StopAt + 1))) return;
    countText = count->text() + u'|' + file->text();
    watcher.stop();
    MouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnCancelJob")));
    // The click comes first, so the job finds itself cancelled when it goes on; released earlier,
    // it could take the next file.
    cancelled.release();
  });
  watcher.start(1);
  Click(c.Button);

  EXPECT_EQ(countText, QStringLiteral("Datei %1 von 5|").arg(c.StopAt + 1) + Name(rows[c.StopAt]));
  EXPECT_FALSE(ProgressDialog()->isVisible());
  const bool embed = QLatin1String(c.Button) == QLatin1String("BtnJacketize");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    if (i < c.StopAt) {
      // Jacketizing adds a front cover to the old back cover, which makes 2; Exjacketizing takes
      // out the back cover too, which leaves 0.
      EXPECT_EQ(TagLibPictures(rows[i]).size(), embed ? 2u : 0u) << "done files stay done";
    } else {
      EXPECT_EQ(TTempDir::Read(rows[i]), before[static_cast<std::size_t>(i)]) << "files not reached stay as they were";
    }
  }
  ASSERT_EQ(dialogs_.Kinds(), QStringList{"warning"});
  // The three cases leave 3, 5 and 2 files, so the plural form is right in all of them.
  EXPECT_EQ(dialogs_.Calls[0].Text,
            QStringLiteral("Abgebrochen: %1 Dateien wurden nicht bearbeitet.").arg(5 - c.StopAt));
  QStringList notDone;
  for (int i = c.StopAt; i < 5; ++i) {
    notDone << Name(rows[i]) + QStringLiteral(": nicht bearbeitet (abgebrochen)");
  }
  EXPECT_EQ(dialogs_.Calls[0].Details, notDone.join(u'\n'));
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Jobs, CancelTest,
                         ::testing::Values(TCancelCase{"JacketizeAtTheThirdFile", "BtnJacketize", 2},
                                           TCancelCase{"JacketizeAtTheFirstFile", "BtnJacketize", 0},
                                           TCancelCase{"ExjacketizeAtTheFourthFile", "BtnExJacketize", 3}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// The tag library's reports from a job's worker come in one box at the end of
// the job: one report as the usual error box, several as one report with details.
TEST_F(WindowWorkTest, LibraryErrorsOfAJobComeInOneBoxAtItsEnd) {
  WriteAlbum(3);
  Open({dir_.Path()});
  // Three files mean the hook runs with done 0, 1 and 2, and each run reports an error from the
  // worker.
  form_->Jobs().SetStepHook([&](int done, int) { ReportError(QStringLiteral("boom %1").arg(done)); });
  Click("BtnJacketize");
  EXPECT_TRUE(dialogs_.Texts("library-error").isEmpty());
  QStringList errorReports;
  for (const TDialogCall& call : dialogs_.Calls) {
    if (call.Kind == QLatin1String("error") && !call.Details.isEmpty()) errorReports << call.Details;
  }
  EXPECT_EQ(errorReports, QStringList{"boom 0\nboom 1\nboom 2"});
  form_->Jobs().SetStepHook([&](int done, int) {
    if (done == 0) ReportError(QStringLiteral("once"));
  });
  Click("BtnJacketize");
  EXPECT_EQ(dialogs_.Texts("library-error"), QStringList{"once"});
}

TEST_F(WindowWorkTest, AbbrechenDuringAFolderLoadListsTheFilesReadSoFar) {
  WriteAlbum(6);
  // Opened without a folder, so the hook is in place before the loading starts.
  Open({});
  QSemaphore cancelled;
  form_->Jobs().SetDialogDelay(0);
  form_->Jobs().SetStepHook([&](int done, int) {
    // Four of the six files are read when the job is held here, which gives the four rows below.
    if (done == 4) cancelled.tryAcquire(1, kGuardMs);
  });
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QDialog* dialog = ProgressDialog();
    if (!dialog || !dialog->isVisible()) return;
    // Clicked once the job waits before its fifth file.
    if (dialog->findChild<QLabel*>(QStringLiteral("LblJobCount"))->text() != QStringLiteral("Datei 5 von 6")) return;
    watcher.stop();
    MouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnCancelJob")));
    cancelled.release();
  });
  watcher.start(1);
  form_->LoadFolder(dir_.Path());
  EXPECT_EQ(RowCount(), 4);
  EXPECT_EQ(FolderText(), dir_.Path() + "/");
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("front.jpg")) << "the candidates are found all the same";
}

TEST_F(WindowWorkTest, ClosingTheWindowDuringAJobStopsItBeforeTheNextFileThenCloses) {
  WriteAlbum(4);
  Open({dir_.Path()});
  const QStringList rows = RowPaths();
  const QByteArray last = TTempDir::Read(rows[3]);
  QSemaphore closed;
  // A plain bool will do here: the queued call writes it on the window's thread, where the test
  // also reads it.
  bool waited = false;
  // Before the second file the job has the window closed, and waits for it.
  form_->Jobs().SetStepHook([&](int done, int) {
    if (done != 1) return;
    // The hook runs on the worker, but widgets belong to the window's thread, so the close is
    // posted to the form's event loop.
    QMetaObject::invokeMethod(
        form_.get(),
        [&] {
          form_->close();
          waited = form_->isVisible();
          closed.release();
        },
        Qt::QueuedConnection);
    closed.tryAcquire(1, kGuardMs);
  });
  Click("BtnJacketize");
  EXPECT_TRUE(waited) << "the window waits for the job";
  // Gives a close that was put off until the end of the job the chance to run.
  QApplication::processEvents();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Fronts(rows[0]), 1);
  EXPECT_EQ(TTempDir::Read(rows[3]), last);
}

TEST_F(WindowWorkTest, AFailureReportNamesEveryFileWithItsGermanReason) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(16, 16));
  // A directory named like an audio file is listed as a row but cannot be rewritten, which gives
  // 101 certain failures whatever rights the user has.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(QDir(dir_.Path()).mkdir(QStringLiteral("d%1.mp3").arg(i, 3, 10, QChar(u'0'))));
  Open({dir_.Path()});
  ASSERT_EQ(RowCount(), 101);
  Click("BtnJacketize");
  ASSERT_EQ(dialogs_.Kinds(), QStringList{"warning"});
  EXPECT_EQ(dialogs_.Calls[0].Text, QStringLiteral("101 Dateien konnten nicht geändert werden."));
  const QStringList lines = dialogs_.Calls[0].Details.split(u'\n');
  ASSERT_EQ(lines.size(), 101);
  for (const QString& line : lines) {
    EXPECT_TRUE(line.startsWith(u'd') && line.contains(QStringLiteral(".mp3: "))) << line.toStdString();
    // Common English words would betray an untranslated reason. The word boundaries let German
    // words through that merely contain one, such as Profile.
    EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("\\b(the|file|could|not)\\b")))) << line.toStdString();
  }
}

// ---- drag and drop, paste ----

// Drags the paths onto the window and drops them; true when the window took them.
bool DropOn(QWidget* window, const QStringList& paths) {
  // Both events merely point to this object, so it has to outlive them.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPoint at = window->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  // As in a real drag, a refused enter is not followed by a drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

TEST_F(WindowWorkTest, ADroppedPictureBecomesTheChosenCandidateAndADroppedFolderOpens) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  TTempDir pictures;
  // The upper-case extension shows that the picture check ignores case.
  const QString png = pictures.Write(QStringLiteral("scan.PNG"), PngBytes(40, 20));
  const QString text = pictures.Write(QStringLiteral("notes.txt"), "x");
  Open({});
  EXPECT_FALSE(DropOn(form_.get(), {text})) << "neither a picture nor a folder";
  EXPECT_TRUE(DropOn(form_.get(), {dir_.Path()}));
  EXPECT_EQ(FolderText(), dir_.Path() + "/");
  EXPECT_EQ(Column(0), QStringList{"A"});

  // The text file comes first, so taking the first path unchecked would fail.
  EXPECT_TRUE(DropOn(form_.get(), {text, png})) << "the first picture among the dropped files";
  EXPECT_EQ(ComboItems(Candidates()), QStringList{"scan.PNG"});
  // The box shows the bare name while the state keeps the full path, as the picture lies outside
  // the opened folder.
  EXPECT_EQ(form_->State().Candidates(), QStringList{png});
  EXPECT_TRUE(CoverImage()->isVisible());
  EXPECT_EQ(CoverImage()->Image().size(), QSize(40, 20));
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 40x20"));
  EXPECT_EQ(Column(0), QStringList{"A"}) << "a picture does not reload the folder";
  EXPECT_TRUE(dialogs_.Calls.empty());
}

TEST_F(WindowWorkTest, APastedImageIsSavedAsJpegThroughTheCoverDialogAndChosen) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  Open({dir_.Path()});
  QImage image(30, 20, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30));
  QGuiApplication::clipboard()->setImage(image);
  const QString target = dir_.File(QStringLiteral("front (JacketizerZwischenablage).jpg"));
  // One answer for two pastes: the first takes it from the queue, the second finds the queue empty
  // and gets an empty path, which means cancelled.
  dialogs_.CoverAnswers = {target};
  Trigger("ActPaste");
  ASSERT_EQ(dialogs_.Kinds(), QStringList{"save-cover"});
  // Refers into Calls, where the next recorded call may move the elements, so it must not be used
  // after the second paste.
  const TSaveRequest& request = dialogs_.Calls[0].Request;
  EXPECT_EQ(request.InitialFolder, dir_.Path() + "/");
  EXPECT_EQ(request.FileName, QStringLiteral("front (JacketizerZwischenablage).jpg"));
  EXPECT_EQ(request.Filter, QStringLiteral("Jpeg-Bilder|*.jpg"));
  EXPECT_EQ(request.DefaultExtension, QStringLiteral("jpg"));
  const TCoreResult<TPicture> saved = DecodeJpeg(TTempDir::Read(target));
  ASSERT_TRUE(saved.Ok());
  EXPECT_EQ(QSize(saved.Value().Width, saved.Value().Height), QSize(30, 20));
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("front (JacketizerZwischenablage).jpg"));
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 30x20"));

  // Cancelled: nothing is written, nothing added.
  Trigger("ActPaste");
  EXPECT_EQ(Candidates()->count(), 1);
  EXPECT_EQ(dir_.Entries().size(), 2);
  // The clipboard belongs to the whole application, so the image would otherwise still be there
  // for the next test.
  QGuiApplication::clipboard()->clear();
}

TEST_F(WindowWorkTest, APasteOverALinkIsRefused) {
  Open({dir_.Path()});
  TTempDir elsewhere;
  const QString victim = elsewhere.Write(QStringLiteral("victim.jpg"), "keep");
  const QString link = dir_.File(QStringLiteral("front (JacketizerZwischenablage).jpg"));
  // The dialog's answer is a link to a file in another folder; writing through it would change
  // that file.
  ASSERT_TRUE(QFile::link(victim, link));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  dialogs_.CoverAnswers = {link};
  Trigger("ActPaste");
  EXPECT_EQ(dialogs_.Kinds(), (QStringList{"save-cover", "error"}));
  EXPECT_EQ(TTempDir::Read(victim), "keep");
  EXPECT_EQ(Candidates()->count(), 0);
  QGuiApplication::clipboard()->clear();
}

// A paste that cannot be written names the reason in German.
TEST_F(WindowWorkTest, APasteThatCannotBeWrittenSaysWhyInGerman) {
  Open({dir_.Path()});
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  // The folder "gone" is not created, so opening the target has to fail.
  const QString target = dir_.File(QStringLiteral("gone/front.jpg"));
  dialogs_.CoverAnswers = {target};
  Trigger("ActPaste");
  ASSERT_EQ(dialogs_.Kinds(), (QStringList{"save-cover", "error"}));
  EXPECT_EQ(dialogs_.Calls[1].Text,
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: der Ordner existiert nicht").arg(target));
  EXPECT_EQ(Candidates()->count(), 0);
  QGuiApplication::clipboard()->clear();
}

// ---- keyboard ----

// Runs the event loop until the condition holds (a button pressed by its
// Alt key clicks itself a moment later); the guard only ends a hang.
bool WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer guard;
  guard.start();
  while (!condition() && guard.elapsed() < kGuardMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so a condition that became true in the last round of events still counts.
  return condition();
}

// A key press through Qt's shortcut map, as the user's keyboard gives it;
// true when a shortcut took it.
bool PressShortcut(QWidget* focus, int key, Qt::KeyboardModifiers modifiers) {
  // Qt first offers the key to the focused widget; if that claims it, no shortcut is tried and the
  // result is false.
  return qt_sendShortcutOverrideEvent(focus, 0, key, modifiers);
}

class KeyboardTest : public TWindowFixture {
 protected:
  // Shortcuts and keyboard focus depend on an active window. Activating it through QApplication as
  // well avoids waiting for a window manager, and processEvents delivers the activation.
  void OpenActive(const QStringList& arguments) {
    Open(arguments);
    form_->activateWindow();
    QApplication::setActiveWindow(form_.get());
    QApplication::processEvents();
  }
};

TEST_F(KeyboardTest, EveryMenuAndButtonHasItsOwnAltKey) {
  OpenActive({});
  const struct {
    const char* Name;
    char Key;
  } expected[] = {{"BtnSearchCover", 'F'}, {"BtnDownloadCover", 'I'}, {"BtnJacketize", 'J'},
                  {"BtnExJacketize", 'E'}, {"cbOnlySelected", 'M'},   {"LblCurrentDir", 'V'},
                  {"Lbl_FoundCovers", 'C'}, {"lblCoverSize", 'G'}};
  QList<QKeySequence> seen;
  for (const auto& e : expected) {
    auto* widget = Find<QWidget>(e.Name);
    // Read as a property, since buttons and labels share no base class that has text().
    QString text = widget->property("text").toString();
    const QKeySequence alt = QKeySequence::mnemonic(text);
    // Qt's codes for the letter keys equal upper-case ASCII, so 'J' converts straight to
    // Qt::Key_J.
    EXPECT_EQ(alt, QKeySequence(Qt::ALT | Qt::Key(e.Key))) << e.Name;
    EXPECT_FALSE(seen.contains(alt)) << e.Name;
    seen << alt;
  }
  for (QAction* menu : form_->menuBar()->actions()) {
    const QKeySequence alt = QKeySequence::mnemonic(menu->text());
    EXPECT_FALSE(alt.isEmpty()) << menu->text().toStdString();
    EXPECT_FALSE(seen.contains(alt)) << menu->text().toStdString();
    seen << alt;
  }
}

TEST_F(KeyboardTest, AltKeysReachTheButtonsAndLabelsTheirBoxes) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  OpenActive({dir_.Path()});
  QWidget* list = List();
  list->setFocus();
  // The folder holds no picture, so Jacketize stops at the missing cover, and its warning shows
  // which button the key reached.
  EXPECT_TRUE(PressShortcut(list, Qt::Key_J, Qt::AltModifier));
  EXPECT_TRUE(WaitFor([this] { return !dialogs_.Calls.empty(); }));
  EXPECT_EQ(dialogs_.Texts("warning"), QStringList{"Bitte erst ein Cover auswählen"}) << "Alt+J is Jacketize !";
  EXPECT_TRUE(PressShortcut(list, Qt::Key_V, Qt::AltModifier));
  EXPECT_TRUE(Find<QLineEdit>("EditCurrentDir")->hasFocus()) << "Alt+V goes to the folder box";
}

TEST_F(KeyboardTest, CtrlOOpensTheFolderDialogAndCtrlQCloses) {
  OpenActive({});
  // Queued beforehand, because the shortcut runs the folder dialog at once and an empty queue
  // would mean cancelled.
  dialogs_.FolderAnswers = {dir_.Path()};
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  EXPECT_TRUE(PressShortcut(List(), Qt::Key_O, Qt::ControlModifier));
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"pick-folder"});
  EXPECT_EQ(Column(0), QStringList{"A"});
  ASSERT_TRUE(form_->isVisible());
  EXPECT_TRUE(PressShortcut(List(), Qt::Key_Q, Qt::ControlModifier));
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(KeyboardTest, EnterInTheFolderBoxLoadsTheTypedFolder) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  OpenActive({});
  auto* edit = Find<QLineEdit>("EditCurrentDir");
  edit->setText(dir_.Path());
  EXPECT_EQ(RowCount(), 0) << "typing alone loads nothing";
  KeyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Column(0), QStringList{"A"});
  EXPECT_EQ(edit->text(), dir_.Path() + "/");
  edit->clear();
  KeyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(Column(0), QStringList{"A"}) << "an empty box opens nothing";
  EXPECT_TRUE(dialogs_.Calls.empty());
}

TEST_F(KeyboardTest, CtrlVInTheFolderBoxPastesText) {
  OpenActive({});
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The clipboard takes ownership in setMimeData(), so it is not deleted here. It carries picture
  // and text together, so the outcome depends on where the key goes.
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setText(QStringLiteral("/some/folder"));
  QGuiApplication::clipboard()->setMimeData(data);
  auto* edit = Find<QLineEdit>("EditCurrentDir");
  edit->setFocus();
  EXPECT_FALSE(PressShortcut(edit, Qt::Key_V, Qt::ControlModifier)) << "the text box takes its own Ctrl+V";
  EXPECT_TRUE(dialogs_.Calls.empty());
  // No cover answer is queued, so the dialog counts as cancelled and the save-cover call is all
  // that is recorded.
  EXPECT_TRUE(PressShortcut(List(), Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"save-cover"}) << "elsewhere Ctrl+V pastes the picture";
  QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace jz::test
