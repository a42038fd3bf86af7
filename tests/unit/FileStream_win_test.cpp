// Creating a file over an existing one: a plain file is replaced, a protected one is not.
#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/Errors.h"
#include "rtl/Streams.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

struct ExistingCase {
  const char* label;
  DWORD attributes;
  bool replaced;
};

// Printed as its label: the listing shows no raw bytes of the struct.
void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.label; }

class CreateOverExistingTest : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(CreateOverExistingTest, ReplacesOnlyPlainFiles) {
  TempDir dir;
  const std::string path = dir.File("target.txt");
  WriteBytes(path, "old");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), GetParam().attributes));

  bool created = false;
  try {
    rtl::TFileStream file(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    file.WriteBuffer("new", 3);
    created = true;
  } catch (const rtl::EFCreateError& error) {
    EXPECT_EQ(error.Message(), "Cannot create file " + path);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(created, GetParam().replaced);
  EXPECT_EQ(ReadBytes(path), GetParam().replaced ? "new" : "old");
}

INSTANTIATE_TEST_SUITE_P(Attributes, CreateOverExistingTest,
                         ::testing::Values(ExistingCase{"Normal", FILE_ATTRIBUTE_NORMAL, true},
                                           ExistingCase{"Archive", FILE_ATTRIBUTE_ARCHIVE, true},
                                           ExistingCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, false},
                                           ExistingCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, false},
                                           ExistingCase{"System", FILE_ATTRIBUTE_SYSTEM, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A size the system cannot give is the read error, never the size of an empty file: a stream
// over a handle that is no file (an event) stands for a file whose size cannot be taken.
TEST(FileStreamSize, AFailureIsAReadErrorNotAnEmptyFile) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  rtl::TFileStream stream("event", event);  // takes the handle over
  testing_support::ExpectThrowsWithMessage<rtl::EReadError>([&] { stream.Size(); },
                                                            rtl::kStreamReadError);
}

}  // namespace
