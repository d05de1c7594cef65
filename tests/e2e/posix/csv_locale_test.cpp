// The report of a UTF-8 file does not depend on the locale the program runs in: it never asks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/process_runner.h"

namespace de103::e2e {
namespace {

TEST(CsvLocale, TheSameReportUnderEveryLocale) {
  // The literals are split after \xA9 and \x93 because a hex escape would otherwise swallow the
  // following e or F as further digits.
  const std::string content =
      "Name,Security\n"
      "\xE4\xB8\xAD\xE5\x9B\xBD\xE9\x93\xB6\xE8\xA1\x8C \xE5\x85\xA8\xE7\x90\x83 Fund,"
      "Est\xC3\xA9"
      "e Lauder\n"
      "O\xE2\x80\x99Reilly Automotive,Brown\xE2\x80\x93"
      "Forman\n";
  // Padding follows display width, not bytes: the six ideographs take two columns each, so the
  // first name fills 18 columns and its filler 22, while the second takes 19 and 21; both reach
  // column 40.
  const std::string report =
      "\r\n T\r\n\r\n"
      " Name                                    Security\r\n"
      " \xE4\xB8\xAD\xE5\x9B\xBD\xE9\x93\xB6\xE8\xA1\x8C \xE5\x85\xA8\xE7\x90\x83 Fund  "
      "..................  Est\xC3\xA9"
      "e Lauder\r\n"
      " O\xE2\x80\x99Reilly Automotive  .................  Brown\xE2\x80\x93"
      "Forman";
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    SCOPED_TRACE(locale);
    // A new folder for each locale, so a report left by the previous run cannot satisfy the
    // comparison.
    TempDir dir;
    dir.write("names.csv", content);
    // env sets both variables for the child alone, then runs the program in its place.
    const RunResult run =
        run_program("/usr/bin/env", dir.path(), "",
                    {"LC_ALL=" + std::string(locale), "LANG=" + std::string(locale), DE103_BINARY,
                     "--csv", "--title", "T", "names.csv"});
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_EQ(dir.read("names.TXT"), report);
  }
}

}  // namespace
}  // namespace de103::e2e
