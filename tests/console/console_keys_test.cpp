/*
 * Puts all 256 byte values through key_of_byte and checks the key each one gives. Below 32 there
 * are 15 codes with a key of their own, 11 typed characters, 5 bells and the LF, which together
 * make up the 32 codes.
 */
#include "console/console_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace de103::console {
namespace {

TEST(ConsoleKeys, EveryByteOfARedirectedInput) {
  // The control codes with a key of their own; every other control code below 32 is either a
  // typed character or the bell.
  const std::map<int, KeyAction> control_keys = {
      {2, KeyAction::word_left},  {3, KeyAction::break_run},      {5, KeyAction::erase_to_end},
      {6, KeyAction::word_right}, {8, KeyAction::backspace},      {9, KeyAction::tab},
      {11, KeyAction::home},      {13, KeyAction::enter},         {14, KeyAction::end},
      {18, KeyAction::insert},    {20, KeyAction::function_line}, {21, KeyAction::escape},
      {27, KeyAction::escape},    {28, KeyAction::right},         {29, KeyAction::left},
  };
  const std::set<int> typed_controls = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::optional<Key> key = key_of_byte(static_cast<unsigned char>(byte));
    // LF yields no key at all, which is not the same as a key that is ignored or rings the bell.
    if (byte == '\n') {
      EXPECT_FALSE(key.has_value());
      continue;
    }
    ASSERT_TRUE(key.has_value());
    if (byte >= 32 || typed_controls.count(byte) != 0) {
      EXPECT_EQ(key->action, KeyAction::type);
      // The byte matters only for a typed character; for the other actions just the action is
      // compared.
      EXPECT_EQ(key->byte, byte);
    } else if (const auto control = control_keys.find(byte); control != control_keys.end()) {
      EXPECT_EQ(key->action, control->second);
    } else {
      // 0, 7, 12, 30 and 31.
      EXPECT_EQ(key->action, KeyAction::bell);
    }
  }
}

}  // namespace
}  // namespace de103::console
