#pragma once

#include "base/error_report.h"

#include <QStringList>

#include <vector>

namespace jz::test {

// Records every error reported through ReportError while it lives: the
// errors, and as messages an error's own text from outside (UnexpectedError)
// or, for the other kinds, their debug form.
class TErrorCapture {
 public:
  TErrorCapture() {
    previous_ = SetErrorReporter([this](const TCoreError& e) {
      errors.push_back(e);
      messages.append(e.Kind == TErrorKind::UnexpectedError ? e.System : QString::fromStdString(e.DebugString()));
    });
  }
  ~TErrorCapture() { SetErrorReporter(previous_); }
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;

  std::vector<TCoreError> errors;
  QStringList messages;

 private:
  TErrorReporter previous_;
};

}  // namespace jz::test
