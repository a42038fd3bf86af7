// Shared pieces of the unit tests: a temporary folder in Windows path form, whole-file
// reads and writes through the platform's file stream, and a recorder of plain messages.
#pragma once

#include <string>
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

}  // namespace testing_support
