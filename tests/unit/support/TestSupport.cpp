/*
 * Implements the unit tests' shared helpers. The file helpers go through the library's own file
 * stream, so they accept the backslash paths TempDir hands out, and its errors reach the calling
 * test as exceptions.
 */
#include "tests/unit/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "rtl/Streams.h"
#include "rtl/TextRoutines.h"

namespace testing_support {

namespace {

std::string UniqueName() {
  std::random_device device;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::mt19937_64 mix(static_cast<uint64_t>(device()) << 32 ^ static_cast<uint64_t>(ticks));
  return "dat-test-" + std::to_string(mix());
}

}  // namespace

TempDir::TempDir() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / UniqueName();
  std::filesystem::create_directories(dir);
  // Kept for the removal, because backslashes do not separate folders on POSIX.
  native_ = dir.string();
  path_ = native_;
  std::replace(path_.begin(), path_.end(), '/', '\\');
  if (path_.back() != '\\') path_ += '\\';
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor, which would end the
  // test program.
  std::error_code ignored;
  std::filesystem::remove_all(native_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  rtl::TFileStream file(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
  file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  rtl::TFileStream file(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  if (!bytes.empty()) file.ReadBuffer(&bytes[0], static_cast<int64_t>(bytes.size()));
  return bytes;
}

// The handler holds this object's address, so the destructor must put the previous one back;
// nested recorders have to end in reverse order.
MessageRecorder::MessageRecorder()
    : previous_(
          rtl::SetMessageHandler([this](const std::string& text) { messages_.push_back(text); })) {}

MessageRecorder::~MessageRecorder() { rtl::SetMessageHandler(previous_); }

std::string Cp1251(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(rtl::Utf8ToCp1251(utf8, out)) << utf8;
  return out;
}

}  // namespace testing_support
