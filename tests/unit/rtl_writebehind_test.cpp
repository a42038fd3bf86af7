#include "rtl/WriteBehindStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Errors.h"

namespace {

// Bytes that differ from piece to piece, so that a piece out of place or repeated shows.
std::string Piece(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7 + i / 251) & 0xFF);
  return s;
}

// A target that takes only the first limit bytes and then writes short, as a full disk does.
class ShortTarget : public rtl::TMemoryStream {
 public:
  explicit ShortTarget(int64_t limit) : limit_(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t room = std::max<int64_t>(limit_ - Size(), 0);
    return rtl::TMemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  int64_t limit_;
};

// Pieces of the sizes given, written from two caller buffers in turn, each refilled as soon as
// the write after its own returned: the target holds them all, in order, byte for byte.
TEST(WriteBehindStream, WritesEveryPieceInOrderFromTwoBuffersInTurn) {
  const std::vector<std::vector<size_t>> cases = {
      {1},
      {1 << 20},
      {(1 << 20) - 1, 1 << 20, (1 << 20) + 1, 5},
      {3, 1 << 20, 7, 1 << 20},
      {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096},
  };
  for (const auto& sizes : cases) {
    rtl::TMemoryStream target;
    std::string expected;
    {
      rtl::TWriteBehindStream behind(target);
      std::string buffers[2];
      int seed = 0;
      for (size_t size : sizes) {
        std::string& buffer = buffers[seed % 2];
        buffer = Piece(size, ++seed);
        expected += buffer;
        behind.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
        buffers[seed % 2].assign(buffers[seed % 2].size(), '\xEE');  // free again: overwritten
      }
      behind.Finish();
      EXPECT_EQ(behind.Size(), static_cast<int64_t>(expected.size()));
    }
    EXPECT_EQ(target.ToString(), expected) << sizes.size() << " pieces";
  }
}

// A write that falls short is reported by the next write or by Finish, as "Stream write
// error"; the bytes the target took stay written.
TEST(WriteBehindStream, AShortWriteIsTheNextWritesOrFinishsWriteError) {
  const std::string a = Piece(1000, 1), b = Piece(1000, 2), c = Piece(1000, 3);
  for (int failingPiece = 0; failingPiece < 3; ++failingPiece) {
    SCOPED_TRACE(failingPiece);
    ShortTarget target(failingPiece * 1000 + 10);
    std::string message;
    {
      rtl::TWriteBehindStream behind(target);
      try {
        for (const std::string* p : {&a, &b, &c}) behind.WriteBuffer(p->data(), 1000);
        behind.Finish();
        ADD_FAILURE() << "no error";
      } catch (const rtl::EWriteError& e) {
        message = e.Message();
      }
      EXPECT_THROW(behind.Finish(), rtl::EWriteError);  // it stays failed
    }
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(target.ToString(),
              (a + b + c).substr(0, static_cast<size_t>(failingPiece) * 1000 + 10));
  }
}

// Leaving without Finish (an error elsewhere) still ends the write in flight before the
// target may go away.
TEST(WriteBehindStream, DestructionWaitsForTheWriteInFlight) {
  rtl::TMemoryStream target;
  const std::string big = Piece(8 << 20, 9);
  {
    rtl::TWriteBehindStream behind(target);
    behind.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
  }
  EXPECT_EQ(target.ToString(), big);
}

}  // namespace
