#pragma once

#include "base/core_error.h"

#include <QString>

#include <optional>
#include <utility>

namespace jz {

// A value or an error: a text for the user, or (TCoreResult) an error kind
// with its arguments that each front end words itself.
template <typename T, typename E = QString>
class TResult {
 public:
  TResult(T value) : value_(std::move(value)) {}
  static TResult Failure(E error) {
    TResult r;
    r.error_ = std::move(error);
    return r;
  }
  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  const T& Value() const& { return *value_; }
  T& Value() & { return *value_; }
  T&& Value() && { return std::move(*value_); }
  const E& Error() const { return error_; }

 private:
  TResult() = default;
  std::optional<T> value_;
  E error_;
};

// Success or an error, for operations without a value.
template <typename E>
class TBasicStatus {
 public:
  TBasicStatus() = default;
  static TBasicStatus Failure(E error) {
    TBasicStatus s;
    s.failed_ = true;
    s.error_ = std::move(error);
    return s;
  }
  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const E& Error() const { return error_; }

 private:
  bool failed_ = false;
  E error_;
};

using TStatus = TBasicStatus<QString>;

template <typename T>
using TCoreResult = TResult<T, TCoreError>;
using TCoreStatus = TBasicStatus<TCoreError>;

}  // namespace jz
