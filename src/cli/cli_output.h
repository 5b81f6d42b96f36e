#pragma once

// The one place where jacketizer-cli writes to stdout and stderr. A folder
// job that runs on a worker thread captures its output (TOutputCapture), and
// the folder runner writes the captured bytes in folder order, so that the
// output never depends on which folder finished first. An in-process test
// captures a whole command the same way, around RunCommandLine: the folder
// runner writes its folders' output on the calling thread, into that capture.

#include <QByteArray>
#include <QString>

namespace jz::cli {

// Machine-readable output and listings.
void WriteOut(const QByteArray& bytes);
// Messages.
void WriteErr(const QByteArray& bytes);
// The text (or the bytes, a JSON document) and a line break, on stdout; the
// text and a line break on stderr.
void WriteOutLine(const QString& line);
void WriteOutLine(const QByteArray& line);
void WriteErrLine(const QString& line);
// A text as one field of a tab-separated output line: bytes of a name that
// are not UTF-8 as U+FFFD (DisplayFileName), tabs and line breaks as blanks,
// which would break the line format.
QString LineField(const QString& text);
// Asks "<question> [y/N] " on stderr and reads one line of standard input:
// the answer trimmed and in lower case, empty when the input is closed.
QString AskOnTerminal(const QString& question);
// "jacketizer-cli <command>: <message>" on stderr.
void Complain(const char* command, const QString& message);
// The label of this thread's capture (the folder it works on), or empty.
QString CaptureLabel();
// Whether WriteErr of this thread reaches a terminal: stderr is one and no
// capture takes the bytes. Terminal-only output (the progress display)
// depends on it.
bool ErrIsTerminal();

// "<folder>: <message>" as a complaint of the command: a message about one
// folder of a run over several always names it.
void ComplainAbout(const char* command, const QString& folder, const QString& message);

// The counts of a folder's job or of a whole run: the files a folder lists,
// the outcome of a job over them, the files not handled because the folder
// failed.
struct TFileCounts {
  int Files = 0;
  int Changed = 0;
  int Unchanged = 0;
  int Failed = 0;
  int Skipped = 0;

  void Add(const TFileCounts& other);
};

// Counts for the run's progress and summary, added to this thread's capture
// (nothing without one).
void CountFiles(int files);
void CountOutcome(int changed, int unchanged, int failed);
void CountSkipped(int files);

// While it lives, WriteOut and WriteErr of this thread append to Out and Err
// instead of writing. A capture made while another one of the same thread
// lives takes the output until it ends; then the outer one takes it again.
class TOutputCapture {
 public:
  // label names what the captured output belongs to (a folder).
  explicit TOutputCapture(QString label = {});
  ~TOutputCapture();
  TOutputCapture(const TOutputCapture&) = delete;
  TOutputCapture& operator=(const TOutputCapture&) = delete;

  QByteArray Out;
  QByteArray Err;
  const QString Label;
  // What the folder's job counted (CountFiles, CountOutcome, CountSkipped).
  TFileCounts Counts;

 private:
  TOutputCapture* previous_;
};

}  // namespace jz::cli
