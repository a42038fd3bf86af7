// Shared pieces of the unit tests: a temporary folder in Windows path form, whole-file
// reads and writes through the platform's file stream, and a recorder of plain messages.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Messages.h"

namespace testing_support {

// A fresh, uniquely named folder under the system's temporary folder, removed with all its
// content on destruction. Path() is in Windows form with a trailing backslash, as the
// program's own folders are; the POSIX file stream maps it back.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string native_;
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Collects every plain message shown while it lives, instead of writing to stderr.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
  rtl::MessageHandler previous_;
};

// The code page 1251 bytes of a UTF-8 text (fails the test when it has no such form).
std::string Cp1251(const std::string& utf8);

// Runs fn and fails the calling test (at the caller's line) unless it throws E: nothing
// thrown, or an error of another kind, is a failure. Returns the error caught, for checks of
// its own (an exit code, a message); none on failure. expected describes it in the failure.
template <typename E, typename Fn>
std::optional<E> ExpectThrows(Fn&& fn, const std::string& expected = "",
                              const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  try {
    fn();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE_AT(file, line) << "threw an error of another kind: " << e.what();
    return std::nullopt;
  }
  ADD_FAILURE_AT(file, line) << "threw nothing; expected "
                             << (expected.empty() ? "an error" : expected);
  return std::nullopt;
}

// How ExpectThrowsWithMessage compares the message with the expected text.
enum class MessageMatch { Whole, Holds };

// ExpectThrows for an error whose message is text (MessageMatch::Holds: contains it).
// Returns the message caught ("" when none), for further checks.
template <typename E, typename Fn>
std::string ExpectThrowsWithMessage(Fn&& fn, const std::string& text,
                                    MessageMatch match = MessageMatch::Whole,
                                    const char* file = __builtin_FILE(),
                                    int line = __builtin_LINE()) {
  const std::optional<E> error =
      ExpectThrows<E>(std::forward<Fn>(fn), "\"" + text + "\"", file, line);
  if (!error) return "";
  const std::string& message = error->Message();
  const bool matches =
      match == MessageMatch::Whole ? message == text : message.find(text) != std::string::npos;
  if (!matches)
    ADD_FAILURE_AT(file, line) << "the message \"" << message << "\" "
                               << (match == MessageMatch::Whole ? "is not" : "does not hold")
                               << " \"" << text << "\"";
  return message;
}

}  // namespace testing_support
