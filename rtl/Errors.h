// The error type of the whole program: an exception carrying a message text,
// and the platform's error texts that the program shows to its users.
#pragma once

#include <exception>
#include <string>

namespace rtl {

// Texts of the platform's own errors, shown in English as the user's system would.
inline constexpr const char kStreamReadError[] = "Stream read error";
inline constexpr const char kStreamWriteError[] = "Stream write error";
inline constexpr const char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr const char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr const char kUnableToCreateDir[] = "Unable to create directory";
inline constexpr const char kListIndexOutOfBounds[] = "List index out of bounds (%d)";
inline constexpr const char kOutOfMemory[] = "Out of memory";

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Distinct kinds so that tests and callers can tell them apart; each carries its text.
class EStreamError : public Exception {
  using Exception::Exception;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EInOutError : public Exception {
  using Exception::Exception;
};
class EListError : public Exception {
  using Exception::Exception;
};
class EOutOfMemory : public Exception {
  using Exception::Exception;
};

// Replaces the first "%s" (or "%d") of pattern by arg.
std::string FormatText(const std::string& pattern, const std::string& arg);
std::string FormatText(const std::string& pattern, long long arg);

[[noreturn]] void ThrowReadError();
[[noreturn]] void ThrowWriteError();
[[noreturn]] void ThrowOutOfMemory();
// EFCreateError("Cannot create file <path>").
[[noreturn]] void ThrowCreateError(const std::string& path);
[[noreturn]] void ThrowListIndexError(long long index);

}  // namespace rtl
