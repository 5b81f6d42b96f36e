/*
 * Runs a job on a worker thread while a local event loop keeps the window's thread alive. The
 * worker leaves its progress in fields under a mutex and queues an update, which the window's
 * thread reads into the dialog; the cancel flag goes the other way as an atomic. Calls from the
 * worker to the window block until the event loop has run them. The timers, the dialog and the
 * running flag belong to the window's thread alone, so they carry no lock.
 */
#include "app/job_runner.h"

#include "app/app_texts.h"
#include "base/file_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace jz {
namespace {

// The progress dialog: closing it (Escape, the close box) asks to cancel,
// as "Abbrechen" does; the job's end hides it.
class TProgressDialog : public QDialog {
 public:
  TProgressDialog(QWidget* parent, std::function<void()> cancel) : QDialog(parent), cancel_(std::move(cancel)) {}
  void reject() override { cancel_(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    cancel_();
    // Ignoring the event keeps the dialog open until the job has really stopped; Run hides it
    // then.
    event->ignore();
  }

 private:
  std::function<void()> cancel_;
};

constexpr int kCursorDelayMs = 150;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

TJobRunner::TJobRunner(QWidget* window) : QObject(window), window_(window) {
  dialogTimer_.setSingleShot(true);
  connect(&dialogTimer_, &QTimer::timeout, this, [this] { ShowDialog(); });
  cursorTimer_.setSingleShot(true);
  connect(&cursorTimer_, &QTimer::timeout, this, [this] {
    if (!running_ || busyCursor_) return;
    busyCursor_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
  });
}

TJobRunner::~TJobRunner() = default;

void TJobRunner::Run(const std::function<void(const TJobProgress&)>& work, TShow show) {
  TJobProgress progress;
  progress.Step = [this](int done, int total, const QString& file) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = done;
      total_ = total;
      file_name_ = file;
      // At most one update waits in the event queue, however fast the files go by. UpdateDialog
      // clears the flag under the same lock that it reads the values under, so a later step queues
      // a new one.
      if (updateQueued_) return;
      updateQueued_ = true;
    }
    QMetaObject::invokeMethod(this, [this] { UpdateDialog(); }, Qt::QueuedConnection);
  };
  progress.Cancelled = [this] { return cancel_.load(); };
  // A nested call shares the outer job's cancel flag, which is why it branches off before the flag
  // is cleared. It starts no thread, and its exceptions pass straight to the caller.
  if (running_) {
    work(progress);
    return;
  }
  if (stepHook_) {
    progress.Step = [step = progress.Step, hook = stepHook_](int done, int total, const QString& file) {
      step(done, total, file);
      hook(done, total);
    };
  }

  running_ = true;
  cancel_ = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = total_ = 0;
    file_name_.clear();
    updateQueued_ = false;
  }
  std::exception_ptr error;
  QEventLoop loop;
  QThread* worker = QThread::create([&work, &progress, &error] {
    try {
      work(progress);
    } catch (...) {
      error = std::current_exception();
    }
  });
  worker->setObjectName(QStringLiteral("JacketizerJob"));
  // Queued, so that a worker that ends before exec has begun still stops the loop: the quit waits
  // as an event, where a direct call would be lost.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  qApp->installEventFilter(this);
  // The cursor never comes later than the dialog: a delay of 500 gives 150 ms, a delay of 50 gives
  // 50.
  cursorTimer_.start(std::min(kCursorDelayMs, dialogDelay_));
  if (show == TShow::Progress) dialogTimer_.start(dialogDelay_);
  worker->start();
  loop.exec();
  // The finished signal comes shortly before the thread itself ends, and a QThread must not be
  // deleted while it runs.
  worker->wait();
  delete worker;

  dialogTimer_.stop();
  cursorTimer_.stop();
  if (dialog_) dialog_->hide();
  // Override cursors form a stack, so one is taken off only if this job put one on.
  if (busyCursor_) QApplication::restoreOverrideCursor();
  busyCursor_ = false;
  qApp->removeEventFilter(this);
  // Cleared before the signal, so that a slot can start the next job. A failed job also gets this
  // far, since its exception is thrown again only after the cleanup.
  running_ = false;
  emit Finished();
  if (error) std::rethrow_exception(error);
}

// On the window's own thread a blocking queued call would wait for itself forever, hence the
// direct call. Otherwise the exception is carried over by hand, because it must not pass through
// Qt's event loop; the references stay valid as the caller is blocked meanwhile.
void TJobRunner::OnWindowThread(const std::function<void()>& fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      this,
      [&fn, &error] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void TJobRunner::AskOnWindowThread(const std::function<void()>& fn) {
  OnWindowThread([this, &fn] {
    const bool shown = dialog_ && dialog_->isVisible();
    const bool pending = dialogTimer_.isActive();
    if (shown) dialog_->hide();
    dialogTimer_.stop();
    // Back once the user has answered, also when fn throws.
    struct TBack {
      // Due is false for a quiet job, which has neither a visible dialog nor a running delay, so a
      // question does not bring up a progress dialog for it.
      TJobRunner* Runner;
      bool Due;
      ~TBack() {
        if (Runner->running_ && Due) Runner->dialogTimer_.start(Runner->dialogDelay_);
      }
    } back{this, shown || pending};
    fn();
  });
}

void TJobRunner::ShowDialog() {
  if (!running_) return;
  // Made once and then reused by later jobs; the window owns it as its parent.
  if (!dialog_) {
    auto* dialog = new TProgressDialog(window_, [this] { Cancel(); });
    dialog->setObjectName(QStringLiteral("JobProgressDialog"));
    dialog->setWindowTitle(Text(texts::kMainCaption));
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    count_ = new QLabel(dialog);
    count_->setObjectName(QStringLiteral("LblJobCount"));
    file_ = new QLabel(dialog);
    file_->setObjectName(QStringLiteral("LblJobFile"));
    file_->setMinimumWidth(320);
    bar_ = new QProgressBar(dialog);
    bar_->setObjectName(QStringLiteral("JobProgressBar"));
    bar_->setTextVisible(false);
    cancelButton_ = new QPushButton(Text(texts::kCancelJob), dialog);
    cancelButton_->setObjectName(QStringLiteral("BtnCancelJob"));
    // Otherwise Enter, typed just as the dialog appears, would cancel the job.
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
      Cancel();
      // Greys the button at once instead of at the next file.
      UpdateDialog();
    });
    layout->addWidget(count_);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    dialog_ = dialog;
  }
  UpdateDialog();
  dialog_->adjustSize();
  dialog_->show();
}

void TJobRunner::UpdateDialog() {
  int done = 0;
  int total = 0;
  QString file;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    updateQueued_ = false;
    done = done_;
    total = total_;
    file = file_name_;
  }
  if (!dialog_) return;
  if (total > 0) {
    // The bar counts finished files, the text names the current one: 2 done of 10 shows file 3
    // with the bar at 2.
    count_->setText(Text(texts::kJobFileOf).arg(done + 1).arg(total));
    bar_->setRange(0, total);
    bar_->setValue(done);
  } else {
    count_->setText(Text(texts::kJobPleaseWait));
    // An empty range makes the bar show plain activity; this is the state until the job has told a
    // total.
    bar_->setRange(0, 0);
  }
  // The name only: the folder is the window's.
  const QString name = FileNamePart(file);
  file_->setText(file_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(file_->width(), file_->minimumWidth())));
  cancelButton_->setEnabled(!cancel_);
}

bool TJobRunner::IsHeldBack(QObject* receiver) const {
  for (QObject* o = receiver; o; o = o->parent()) {
    // Asked before the window, because the dialog is the window's child and its cancel button
    // would otherwise be dead.
    if (dialog_ && o == dialog_) return false;
    if (o == window_) return true;
  }
  return false;
}

// Sits on the application, so it sees events for child widgets too. Only input is swallowed; paint
// and timer events pass, which keeps the window drawn during a job.
bool TJobRunner::eventFilter(QObject* watched, QEvent* event) {
  if (running_ && IsInput(event->type()) && IsHeldBack(watched)) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace jz
