#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace jz {

// A value or an error text for the user.
template <typename T>
class TResult {
 public:
  TResult(T value) : value_(std::move(value)) {}
  static TResult Failure(QString error) {
    TResult r;
    r.error_ = std::move(error);
    return r;
  }
  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  const T& Value() const& { return *value_; }
  T& Value() & { return *value_; }
  T&& Value() && { return std::move(*value_); }
  const QString& Error() const { return error_; }

 private:
  TResult() = default;
  std::optional<T> value_;
  QString error_;
};

// Success or an error text, for operations without a value.
class TStatus {
 public:
  TStatus() = default;
  static TStatus Failure(QString error) {
    TStatus s;
    s.failed_ = true;
    s.error_ = std::move(error);
    return s;
  }
  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const QString& Error() const { return error_; }

 private:
  bool failed_ = false;
  QString error_;
};

}  // namespace jz
