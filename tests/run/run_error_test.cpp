/*
 * Pins down the failure texts, the printed form of a failure's place, and the throws that end a
 * run. Each number in the table goes through the free function and through a RunError built from
 * it, so the two cannot drift apart unnoticed. Places are compared by their text: exactly where
 * the numbers are given by hand, only for sameness or difference where they come from a call site.
 */
#include "run/run_error.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::run {
namespace {

TEST(RunError, MessagesOfEveryFailureNumber) {
  const struct {
    int number;
    std::string message;
  } cases[] = {
      {5, "Illegal function call"},   {7, "Out of memory"},
      {9, "Subscript out of range"},  {14, "Out of string space"},
      {24, "Device timeout"},         {25, "Device fault"},
      {27, "Out of paper"},           {52, "Bad file name or number"},
      {53, "File not found"},         {55, "File already open"},
      {57, "Device I/O error"},       {61, "Disk full"},
      {62, "Input past end of file"}, {64, "Bad file name"},
      {67, "Too many files"},         {68, "Device unavailable"},
      {70, "Permission denied"},      {71, "Disk not ready"},
      {72, "Disk-media error"},       {75, "Path/File access error"},
      {76, "Path not found"},         {1, "Unprintable error"},
      {6, "Unprintable error"},       {63, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(failure_message(c.number), c.message);
    EXPECT_EQ(RunError(c.number, FailurePlace{}).message(), c.message);
  }
}

TEST(RunError, PlaceIsFourHexDigitsAColonAndFourHexDigits) {
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((FailurePlace{0x12AB, 0x00CD}).text(), "12AB:00CD");
  EXPECT_EQ((FailurePlace{0, 0}).text(), "0000:0000");
  // 0xabc must come out as 0ABC, padded to four digits and in upper case.
  EXPECT_EQ((FailurePlace{0xFFFF, 0xabc}).text(), "FFFF:0ABC");
}

TEST(RunError, DifferentCallSitesHaveDifferentPlaces) {
  const CallSite first = CallSite::current();
  const CallSite second = CallSite::current();
  const FailurePlace a = FailurePlace::of(first);
  const FailurePlace b = FailurePlace::of(second);
  EXPECT_NE(a.text(), b.text());
  EXPECT_EQ(FailurePlace::of(first).text(), a.text());
}

TEST(RunError, FailRunThrowsTheNumberAndThePlaceOfItsCaller) {
  const CallSite here = CallSite::current();
  try {
    fail_run(FILE_NOT_FOUND, here);
    // Without this line a fail_run that returned would skip the handler and the test would pass.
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
