#pragma once

#include "folder/job_progress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace jz {

// Runs the window's long work (folder loads, embedding, removing, the online
// search) on a worker thread, so that the window repaints meanwhile. While a
// job runs, input to the window is held back and a busy cursor shows; a job
// with progress shows, after a short delay, the dialog "Datei N von M" with
// the file's name and "Abbrechen", which stops the job before its next file.
// The busy cursor too waits a moment, so that quick jobs (a click on a row)
// do not make it flicker.
// Run returns when the job has ended, so a handler goes on in order.
class TJobRunner : public QObject {
  Q_OBJECT

 public:
  explicit TJobRunner(QWidget* window);
  ~TJobRunner() override;

  enum class TShow {
    Progress,  // the progress dialog after the delay
    Quiet,     // only the busy cursor
  };

  // Runs work on a worker thread and waits, with the event loop running,
  // until it has ended; an exception it throws is thrown again here. Called
  // while a job runs (from a call that the job made on the window's thread),
  // the work runs at once on this thread.
  void Run(const std::function<void(const TJobProgress& progress)>& work, TShow show = TShow::Progress);
  bool Running() const { return running_; }
  // Asks the running job to stop before its next file.
  void Cancel() { cancel_ = true; }
  bool CancelRequested() const { return cancel_; }
  // The flag that Cancel sets, for work that checks it itself (an HTTP
  // request in progress); it is cleared when the next job starts.
  const std::atomic<bool>* CancelFlag() const { return &cancel_; }

  // Runs fn on the window's thread and waits for it; called there, it runs at
  // once. An exception that fn throws is thrown again in the caller.
  void OnWindowThread(const std::function<void()>& fn);
  // OnWindowThread for a question or message to the user: the progress
  // dialog steps aside meanwhile (and its delay starts again afterwards), so
  // that it never covers the box the user must answer.
  void AskOnWindowThread(const std::function<void()>& fn);

  // How long a job runs before the progress dialog shows; 500 ms.
  void SetDialogDelay(int milliseconds) { dialogDelay_ = milliseconds; }
  // Runs on the worker before each file, after its progress was told (tests
  // hold a job there).
  void SetStepHook(std::function<void(int done, int total)> hook) { stepHook_ = std::move(hook); }

  // The progress dialog once it was made (it is made on first use).
  QDialog* ProgressDialog() const { return dialog_; }

 signals:
  // A job (not one run at once inside another) has ended.
  void Finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowDialog();
  void UpdateDialog();
  bool IsHeldBack(QObject* receiver) const;

  QWidget* window_;
  QPointer<QDialog> dialog_;
  QLabel* count_ = nullptr;
  QLabel* file_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer dialogTimer_;
  QTimer cursorTimer_;
  bool busyCursor_ = false;
  int dialogDelay_ = 500;
  std::function<void(int, int)> stepHook_;
  bool running_ = false;
  std::atomic<bool> cancel_{false};

  // The latest progress, written by the worker and shown by the window.
  std::mutex mutex_;
  int done_ = 0;
  int total_ = 0;
  QString file_name_;
  bool updateQueued_ = false;
};

}  // namespace jz
