// The error value every operation returns: empty on success, otherwise one
// message that travels unchanged up to the front end.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace utils {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)), failed_(true) {}
  // A failure of a system call, remembering its errno for callers that
  // react to one reason (an entry that already exists, say).
  Error(std::string message, int errnum) : message_(std::move(message)), failed_(true), errnum_(errnum) {}

  // True when this value carries a failure.
  explicit operator bool() const { return failed_; }
  const std::string& message() const { return message_; }
  // The errno of a failed system call, 0 for other failures.
  int errnum() const { return errnum_; }

 private:
  std::string message_;
  bool failed_ = false;
  int errnum_ = 0;
};

// A value or the error that prevented it. The small subset of std::expected
// the program needs, written out because clang 14 (used for fuzzing) lacks it.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  Result(Error error) : v_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // REQUIRES: !ok().
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace utils
