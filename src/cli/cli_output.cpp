/*
 * Sends text either to the calling thread's capture or to the real stdout and stderr, decided on
 * each write by one thread-local pointer. The line, complaint and question helpers build their
 * bytes and end in WriteOut or WriteErr, so they follow the same switch. Captures of a thread form
 * a stack through previous_, which holds as long as they end in reverse order on the thread that
 * made them. The counting functions add to the innermost capture and do nothing without one.
 */
#include "cli/cli_output.h"

#include "base/file_names.h"

#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace jz::cli {
namespace {

thread_local TOutputCapture* tCapture = nullptr;

// Direct writes from several threads (progress of the runner, error reports)
// must not interleave inside a line.
std::mutex& StreamLock() {
  static std::mutex lock;
  return lock;
}

void Write(FILE* stream, const QByteArray& bytes) {
  // The lock spans one call, so text that must stay together has to arrive in a single call; that
  // is why the helpers append the line break before writing.
  const std::lock_guard<std::mutex> guard(StreamLock());
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

void WriteOut(const QByteArray& bytes) {
  if (tCapture != nullptr) {
    tCapture->Out += bytes;
  } else {
    Write(stdout, bytes);
  }
}

void WriteErr(const QByteArray& bytes) {
  if (tCapture != nullptr) {
    tCapture->Err += bytes;
  } else {
    Write(stderr, bytes);
  }
}

void WriteOutLine(const QString& line) { WriteOut(line.toUtf8() + '\n'); }

void WriteOutLine(const QByteArray& line) { WriteOut(line + '\n'); }

void WriteErrLine(const QString& line) { WriteErr(line.toUtf8() + '\n'); }

QString LineField(const QString& text) {
  QString out = DisplayFileName(text);
  for (QChar& c : out) {
    // One character replaces one, so the length stays: "a\tb\n" becomes "a b ".
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  return out;
}

QString AskOnTerminal(const QString& question) {
  WriteErr(question.toUtf8() + " [y/N] ");
  char line[64] = {};
  // End of input and a blank line both give an empty answer; "Yes\n" gives "yes".
  if (!std::fgets(line, sizeof line, stdin)) return QString();
  return QString::fromUtf8(line).trimmed().toLower();
}

void Complain(const char* command, const QString& message) {
  WriteErr("jacketizer-cli " + QByteArray(command) + ": " + message.toUtf8() + '\n');
}

void ComplainAbout(const char* command, const QString& folder, const QString& message) {
  Complain(command, folder + QStringLiteral(": ") + message);
}

void TFileCounts::Add(const TFileCounts& other) {
  Files += other.Files;
  Changed += other.Changed;
  Unchanged += other.Unchanged;
  Failed += other.Failed;
  Skipped += other.Skipped;
}

void CountFiles(int files) {
  if (tCapture != nullptr) tCapture->Counts.Files += files;
}

void CountOutcome(int changed, int unchanged, int failed) {
  if (tCapture == nullptr) return;
  // The order is that of the fields: the zeros leave Files and Skipped to CountFiles and
  // CountSkipped.
  tCapture->Counts.Add({0, changed, unchanged, failed, 0});
}

void CountSkipped(int files) {
  if (tCapture != nullptr) tCapture->Counts.Skipped += files;
}

QString CaptureLabel() { return tCapture != nullptr ? tCapture->Label : QString(); }

bool ErrIsTerminal() { return tCapture == nullptr && ::isatty(STDERR_FILENO) == 1; }

// previous_ takes the outer capture before the body replaces the pointer.
TOutputCapture::TOutputCapture(QString label) : Label(std::move(label)), previous_(tCapture) { tCapture = this; }

TOutputCapture::~TOutputCapture() { tCapture = previous_; }

}  // namespace jz::cli
