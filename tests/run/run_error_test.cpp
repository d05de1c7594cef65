/*
 * Checks how a run's failure is told and thrown: the message of a number, the text of a place and
 * the exceptions that end a run. Messages are asked for both directly and through a RunError, so
 * the two ways must agree.
 */
#include "run/run_error.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expected_failures.h"

namespace de103::run {
namespace {

TEST(RunError, MessagesOfEveryFailureNumber) {
  for (const testing::ExpectedFailure& failure : testing::failure::ALL) {
    SCOPED_TRACE(failure.number);
    EXPECT_EQ(failure_message(failure.number), failure.message);
    EXPECT_EQ(RunError(failure.number, FailurePlace{}).message(), failure.message);
  }
  // None of these is in ALL: 1 and 255 lie outside its range of 5 to 76, 6 and 63 in gaps within
  // it.
  for (const int number : {1, 6, 63, 255}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(failure_message(number), "Unprintable error");
    EXPECT_EQ(RunError(number, FailurePlace{}).message(), "Unprintable error");
  }
}

TEST(RunError, PlaceIsFourHexDigitsAColonAndFourHexDigits) {
  EXPECT_EQ((FailurePlace{0x12AB, 0x00CD}).text(), "12AB:00CD");
  EXPECT_EQ((FailurePlace{0, 0}).text(), "0000:0000");
  // Three lower-case digits show both the padding and the upper case: 0xabc gives 0ABC.
  EXPECT_EQ((FailurePlace{0xFFFF, 0xabc}).text(), "FFFF:0ABC");
}

TEST(RunError, DifferentCallSitesHaveDifferentPlaces) {
  const CallSite first = CallSite::current();
  const CallSite second = CallSite::current();
  const FailurePlace a = FailurePlace::of(first);
  const FailurePlace b = FailurePlace::of(second);
  // Both sites lie in one function, so a place made from the file or function alone would fail
  // here.
  EXPECT_NE(a.text(), b.text());
  EXPECT_EQ(FailurePlace::of(first).text(), a.text());
}

TEST(RunError, FailRunThrowsTheNumberAndThePlaceOfItsCaller) {
  const CallSite here = CallSite::current();
  try {
    fail_run(FILE_NOT_FOUND, here);
    // Without this, a fail_run that returned would pass the test with nothing checked.
    FAIL() << "fail_run returned";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), FILE_NOT_FOUND);
    EXPECT_EQ(error.message(), "File not found");
    EXPECT_EQ(error.place().text(), FailurePlace::of(here).text());
  }
}

TEST(RunError, BreakRunThrowsTheBreak) {
  EXPECT_THROW(break_run(), RunBreak);
}

}  // namespace
}  // namespace de103::run
