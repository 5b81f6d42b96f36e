#pragma once

#include <QString>

#include <stdexcept>

namespace jz {

// An error that ends the running window command; the handler wrapper shows
// its text in the application's standard error box.
class TCommandError : public std::runtime_error {
 public:
  explicit TCommandError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

// Ends the command with the error's text.
[[noreturn]] inline void FailCommand(const QString& text) {
  throw TCommandError(text);
}

}  // namespace jz
