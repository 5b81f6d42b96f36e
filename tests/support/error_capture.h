#pragma once

#include "base/error_report.h"

#include <QStringList>

namespace jz::test {

// Records every message reported through ReportError while it lives.
class TErrorCapture {
 public:
  TErrorCapture() {
    previous_ = SetErrorReporter([this](const QString& m) { messages.append(m); });
  }
  ~TErrorCapture() { SetErrorReporter(previous_); }
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;

  QStringList messages;

 private:
  TErrorReporter previous_;
};

}  // namespace jz::test
