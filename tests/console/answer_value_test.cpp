/*
 * Passes typed answers to answer_value and checks the text it makes of each, or that it gives no
 * value for one it refuses.
 */
#include "console/answer_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace de103::console {
namespace {

// Blanks and tabs in front are dropped, but behind an unquoted answer only blanks are: "AB \t  "
// keeps its tab.
TEST(AnswerValue, AcceptedAnswers) {
  const struct {
    std::string answer;
    std::string value;
  } cases[] = {
      {"ZK.CSV", "ZK.CSV"},
      {"  DATA\\ZK.CSV  ", "DATA\\ZK.CSV"},
      {"", ""},
      {"\"MY FILE.CSV\"", "MY FILE.CSV"},
      {"\"AB", "AB"},
      {"   ", ""},
      {"\t \tAB", "AB"},
      {"AB\t", "AB\t"},
      {"AB \t  ", "AB \t"},
      {"A B", "A B"},
      {"A\"B", "A\"B"},
      {"\"  A  \"", "  A  "},
      {"\"AB\" \t ", "AB"},
      {"\"\"", ""},
      {"\"A,B\"", "A,B"},
      {"\xE9t\xE9", "\xE9t\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.answer));
    const std::optional<std::string_view> value = answer_value(c.answer);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
  }
}

// A comma is refused outside quotes, and so is anything but blanks and tabs after a closing quote.
TEST(AnswerValue, RefusedAnswers) {
  for (const std::string answer : {"A,B", "\"AB\"C", "\"AB\",", ",", "AB,", " ,AB", "\"AB\" C"}) {
    SCOPED_TRACE(::testing::PrintToString(answer));
    EXPECT_FALSE(answer_value(answer).has_value());
  }
}

}  // namespace
}  // namespace de103::console
