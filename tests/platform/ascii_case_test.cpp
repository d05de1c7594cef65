/*
 * Checks ascii_upper on one string holding each of the 256 byte values, so the zero byte and those
 * from 80h up must come back unchanged.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::platform {
namespace {

TEST(AsciiUpper, LettersAToZOnly) {
  EXPECT_EQ(ascii_upper("data\\zk.csv"), "DATA\\ZK.CSV");
  EXPECT_EQ(ascii_upper(""), "");
  std::string every_byte;
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
    expected.push_back(static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte));
  }
  EXPECT_EQ(ascii_upper(every_byte), expected);
}

}  // namespace
}  // namespace de103::platform
