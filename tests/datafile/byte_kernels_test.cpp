#include "datafile/byte_kernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/byte_kernel_test.h"

namespace de103::datafile {
namespace {

using testing::ByteKernelName;
using testing::ByteKernelTest;
using testing::ByteKernelTypes;

template <class Kernel>
class ControlBytes : public ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(ControlBytes, ByteKernelTypes, ByteKernelName);

// Every length up to a few words, with one byte of each kind at every place, each text in a
// block of its own size, so that a read behind it is a fault the sanitizers see.
TYPED_TEST(ControlBytes, AreFoundAtEveryPlaceOfEveryLengthAndNoneIsMadeUp) {
  const unsigned char kinds[] = {0x00, 0x09, 0x0A, 0x0D, 0x1A, 0x1F,
                                 0x20, 0x21, 0x7F, 0x80, 0xA0, 0xFF};
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::unique_ptr<char[]> text(new char[n + 1]);
    for (std::size_t at = 0; at < std::max<std::size_t>(n, 1); ++at) {
      for (const unsigned char kind : kinds) {
        std::fill_n(text.get(), n, 'x');
        if (at < n) text[at] = static_cast<char>(kind);
        const bool expected = at < n && kind < 0x20;
        EXPECT_EQ(TypeParam::has_control_byte(text.get(), n), expected)
            << "length " << n << ", byte " << static_cast<int>(kind) << " at " << at;
      }
    }
  }
}

TYPED_TEST(ControlBytes, BytesBehindTheTextDoNotCount) {
  const std::string text = "ABCDEFGHIJKLMNOP\r\n";
  for (std::size_t n = 0; n <= 16; ++n) {
    EXPECT_FALSE(TypeParam::has_control_byte(text.data(), n)) << n;
  }
  EXPECT_TRUE(TypeParam::has_control_byte(text.data(), 17));
}

}  // namespace
}  // namespace de103::datafile
