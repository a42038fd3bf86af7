#include "rtl/WriteBehindStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/Errors.h"

namespace {

constexpr int64_t kBuffer = 1 << 16;

// Bytes that differ from piece to piece, so that a piece out of place or repeated shows.
std::string Piece(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7 + i / 251) & 0xFF);
  return s;
}

// Pieces of the sizes given, each passed either from the caller's own bytes, which the caller
// overwrites as soon as the write returns, or filled into the stream's free buffer: the target
// holds them all, in order, byte for byte, and every operation sees them.
TEST(WriteBehindStream, WritesEveryPieceInOrderAndOwnsTheBytes) {
  const std::vector<std::vector<int64_t>> cases = {
      {1},
      {kBuffer},
      {kBuffer - 1, kBuffer, kBuffer + 1, 5},
      {3, 3 * kBuffer + 7, 7, kBuffer},
      {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096},
  };
  for (const bool intoFreeBuffer : {false, true}) {
    for (const auto& sizes : cases) {
      SCOPED_TRACE(testing::Message() << sizes.size() << " pieces, first " << sizes[0]
                                      << (intoFreeBuffer ? ", into the free buffer" : ""));
      rtl::TMemoryStream target;
      std::string expected;
      rtl::TWriteBehindStream behind(target, kBuffer);
      int seed = 0;
      for (int64_t size : sizes) {
        std::string piece = Piece(static_cast<size_t>(size), ++seed);
        expected += piece;
        if (intoFreeBuffer && size <= behind.BufferSize()) {
          std::memcpy(behind.FreeBuffer(), piece.data(), piece.size());
          behind.WriteBuffer(behind.FreeBuffer(), size);
        } else {
          behind.WriteBuffer(piece.data(), size);
          piece.assign(piece.size(), '\xEE');  // the caller's bytes are its own again at once
        }
      }
      const auto total = static_cast<int64_t>(expected.size());
      EXPECT_EQ(behind.Size(), total);
      EXPECT_EQ(behind.Position(), total);
      behind.SetPosition(0);
      std::string back(expected.size(), '\0');
      EXPECT_EQ(behind.Read(back.data(), total), total);
      EXPECT_TRUE(back == expected);
      behind.Finish();
      EXPECT_TRUE(target.ToString() == expected);
    }
  }
}

// A target that takes only the first limit bytes, then fails the way the case says.
enum class Fault { ShortWrite, ThrowsStreamError, ThrowsOtherError };

class FailingTarget : public rtl::TMemoryStream {
 public:
  FailingTarget(int64_t limit, Fault fault) : limit_(limit), fault_(fault) {}
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t room = std::max<int64_t>(limit_ - Size(), 0);
    if (count > room && fault_ == Fault::ThrowsStreamError) throw rtl::EInOutError("I/O error 112");
    if (count > room && fault_ == Fault::ThrowsOtherError) throw std::runtime_error("device gone");
    return rtl::TMemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  int64_t limit_;
  Fault fault_;
};

// What a call threw, by kind and text.
std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const rtl::EWriteError& e) {
    return "EWriteError: " + e.Message();
  } catch (const rtl::EInOutError& e) {
    return "EInOutError: " + e.Message();
  } catch (const std::exception& e) {
    return std::string("std::exception: ") + e.what();
  } catch (...) {
    return "something else";
  }
  return "nothing";
}

// What the writer thread met reaches the caller's thread as the exception itself, at the next
// call of any kind and at every call after it; the bytes the target took stay written.
TEST(WriteBehindStream, TheWritersErrorReachesEveryLaterCall) {
  struct FaultCase {
    Fault fault;
    const char* expected;
  };
  const FaultCase faults[] = {
      {Fault::ShortWrite, "EWriteError: Stream write error"},
      {Fault::ThrowsStreamError, "EInOutError: I/O error 112"},
      {Fault::ThrowsOtherError, "std::exception: device gone"},
  };
  char byte = 0;
  const std::pair<const char*, std::function<void(rtl::TWriteBehindStream&)>> calls[] = {
      {"Write", [](rtl::TWriteBehindStream& s) { s.Write("x", 1); }},
      {"Finish", [](rtl::TWriteBehindStream& s) { s.Finish(); }},
      {"Read", [&byte](rtl::TWriteBehindStream& s) { s.Read(&byte, 1); }},
      {"Seek", [](rtl::TWriteBehindStream& s) { s.Seek(0, rtl::SeekOrigin::Begin); }},
      {"Size", [](rtl::TWriteBehindStream& s) { s.Size(); }},
      {"SetSize", [](rtl::TWriteBehindStream& s) { s.SetSize(0); }},
  };
  const std::string a = Piece(1000, 1), b = Piece(1000, 2);
  for (const FaultCase& f : faults) {
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(testing::Message() << f.expected << ", then " << name);
      FailingTarget target(1010, f.fault);  // the second piece does not fit
      {
        rtl::TWriteBehindStream behind(target, kBuffer);
        behind.WriteBuffer(a.data(), 1000);
        behind.WriteBuffer(b.data(), 1000);  // accepted: its fault is not known yet
        EXPECT_EQ(Thrown([&, &call = call] { call(behind); }), f.expected);
        EXPECT_EQ(Thrown([&] { behind.Finish(); }), f.expected) << "it stays failed";
        EXPECT_EQ(Thrown([&] { behind.WriteBuffer(a.data(), 1000); }), f.expected);
      }
      const size_t kept = f.fault == Fault::ShortWrite ? 1010 : 1000;
      EXPECT_TRUE(target.ToString() == (a + b).substr(0, kept));
    }
  }
}

// Leaving without Finish (an error elsewhere) still ends the write in flight before the
// target may go away, and reports nothing.
TEST(WriteBehindStream, DestructionWaitsForTheWriteInFlight) {
  rtl::TMemoryStream target;
  std::string big = Piece(8 << 20, 9);
  const std::string expected = big;
  {
    rtl::TWriteBehindStream behind(target, 8 << 20);
    behind.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    big.clear();
    big.shrink_to_fit();
  }
  EXPECT_TRUE(target.ToString() == expected);
  FailingTarget failing(0, Fault::ThrowsOtherError);
  {
    rtl::TWriteBehindStream behind(failing, kBuffer);
    behind.WriteBuffer("abc", 3);
  }
  EXPECT_EQ(failing.Size(), 0);
}

}  // namespace
