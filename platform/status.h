#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

// The outcome of a call into the system: true for success, else the system's error code (GetLastError or errno).
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr explicit Status(int code) : code_(code) {}

  // The calling thread's last error; never success.
  static Status LastError();
  // A general input/output failure, for what the system gives no code of its own.
  static Status IoError();
  // A file ended before the bytes that were needed.
  static Status EndOfFile();
  // A path that no file can have, such as one that holds a NUL.
  static Status InvalidName();

  constexpr explicit operator bool() const { return code_ == 0; }
  constexpr int Code() const { return code_; }

  // The file, or a folder on its way, does not exist. Any other failure says nothing about whether it does.
  bool NotFound() const;
  bool AlreadyExists() const;
  // Access denied, or a sharing or lock violation.
  bool InUse() const;

  // The system's text for the code, in UTF-8.
  std::string Message() const;

 private:
  int code_ = 0;
};

// A value, or the failure that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(failure) {}

  explicit operator bool() const { return value_.has_value(); }
  Status GetStatus() const { return status_; }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T ValueOr(T fallback) && { return std::move(value_).value_or(std::move(fallback)); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform
