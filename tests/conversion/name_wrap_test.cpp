// The Name cell breaks a name before the first blank whose reach is far enough. The writer finds
// that blank from the far end of the name's first bytes, many bytes at a time; this test holds
// it, with each byte kernel of the build, to the rule itself, applied blank by blank, on random
// names dense with blanks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conversion/name_column.h"
#include "support/byte_kernel_test.h"

namespace de103::conversion {
namespace {

// The rule: at each blank (1-based position j), the reach is the position of the next blank
// behind it, or the name's length when none follows; the first blank whose reach is
// NAME_WRAP_COLUMN or more breaks the line in front of it.
std::size_t wrap_by_the_rule(const std::string& name) {
  for (std::size_t j = 1; j <= name.size(); ++j) {
    if (name[j - 1] != ' ') continue;
    std::size_t reach = name.size();
    for (std::size_t k = j + 1; k <= name.size(); ++k) {
      if (name[k - 1] == ' ') {
        reach = k;
        break;
      }
    }
    if (reach >= NAME_WRAP_COLUMN) return j - 1;
  }
  return std::string::npos;
}

template <class Kernel>
class NameWrapByKernel : public testing::ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(NameWrapByKernel, testing::ByteKernelTypes, testing::ByteKernelName);

TYPED_TEST(NameWrapByKernel, BreaksWhereTheRuleSays) {
  std::uint64_t state = 9;
  const auto below = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    const std::size_t length = below(80);
    const std::uint64_t blank_odds = 1 + below(12);
    for (std::size_t i = 0; i < length; ++i) {
      name += below(blank_odds) == 0 ? ' ' : static_cast<char>(below(2) ? 'a' : '\xE9');
    }
    SCOPED_TRACE("\"" + name + "\"");
    ASSERT_EQ(name_wrap_position<TypeParam>(name), wrap_by_the_rule(name));
  }
}

}  // namespace
}  // namespace de103::conversion
