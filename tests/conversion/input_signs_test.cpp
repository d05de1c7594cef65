/*
 * Feeds the first bytes of a file to signs_of and checks three independent flags, each marking
 * something the default reading takes otherwise than --csv. A second test sets all the flags and
 * checks the text built from them. Hints cover all three signs, while warnings about a converted
 * file cover only two.
 */
#include "conversion/input_signs.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::conversion {
namespace {

// Expected flags for one piece of input. The start is held as bytes, so rows can cut it off at any
// point, even inside a quoted value.
struct SignCase {
  const char* name;
  std::string start;
  bool lf_line_ends;
  bool doubled_quote;
  bool byte_order_mark;
};

TEST(InputSigns, ShowWhatTheDefaultReadingTakesOtherwise) {
  const std::string bom = "\xEF\xBB\xBF";
  // The first line end alone decides lf_line_ends, so a CR LF title hides the LF behind it. A
  // doubled quote counts only inside a value that began with a quote: 5"" disk stays unflagged.
  // Where the bytes end on "a", the last quote counts as closing, since no second one is seen. The
  // mark counts at the very start or in front of the second line, not further down.
  const SignCase cases[] = {
      {"PreparedFile", "Title\r\nName,Price\r\n\"Fund, Inc\",1\r\n", false, false, false},
      {"LfLineEnds", "Title\nName,Price\nA,1\n", true, false, false},
      {"LfBehindACrLfTitle", "Title\r\nName,Price\nA,1\n", false, false, false},
      {"LoneCrLineEnds", "Title\rName\rA\r", false, false, false},
      {"OneLineWithoutAnEnd", "Title", false, false, false},
      {"Empty", "", false, false, false},
      {"DoubledQuote", "T\r\nName,X\r\n\"W. H. \"\"Bud\"\" Barron\",1\r\n", false, true, false},
      {"OnlyAQuoteInside", "T\r\nN\r\n\"\"\"\"\r\n", false, true, false},
      {"DoubledQuoteBehindBlanks", "T\r\nN,X\r\n1,  \"a\"\"b\"\r\n", false, true, false},
      {"DoubledQuoteInsideAMultiLineValue", "T\r\nN\r\n\"a\r\nb\"\"c\"\r\n", false, true, false},
      {"EmptyQuotedValues", "T\r\nA,B,C\r\n\"\",\"\",\"\"\r\n,\"\"\r\n", false, false, false},
      {"EmptyQuotedValueAtTheEnd", "T\r\nA\r\n\"\"", false, false, false},
      {"QuotesInsideAnUnquotedValue", "T\r\nA,B\r\n5\"\" disk,x\"\"y\r\n", false, false, false},
      {"TextBehindAClosingQuote", "T\r\nA\r\n\"ab\" \"c\"\r\n", false, false, false},
      {"UnclosedQuote", "T\r\nA\r\n\"open, to the end\r\n", false, false, false},
      {"LookEndsOnTheFirstQuoteOfAPair", "T\r\nA\r\n\"a\"", false, false, false},
      {"MarkInFrontOfTheHeader", "Title\r\n" + bom + "Name,Price\r\n", false, false, true},
      {"MarkInFrontOfAnLfHeader", "Title\n" + bom + "Name,Price\n", true, false, true},
      {"MarkAtTheStart", bom + "Name,Price\r\nA,1\r\n", false, false, true},
      {"MarkFurtherDown", "Title\r\nName\r\n" + bom + "A\r\n", false, false, false},
      {"AllThree", bom + "Name,X\n\"a\"\"b\",1\n", true, true, true},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const InputSigns signs = signs_of(c.start);
    EXPECT_EQ(signs.lf_line_ends, c.lf_line_ends);
    EXPECT_EQ(signs.doubled_quote, c.doubled_quote);
    EXPECT_EQ(signs.byte_order_mark, c.byte_order_mark);
  }
}

TEST(InputSigns, GiveAHintOrAWarningForEach) {
  // A fresh InputSigns has every flag off, which must give empty text rather than a bare prefix.
  InputSigns signs;
  EXPECT_EQ(hints_for(signs), "");
  EXPECT_EQ(warnings_for("zk.csv", signs), "");
  // All flags go on together, so the expected texts also fix the order of the messages. The line
  // feed in the file name must come out as a backslash and n, keeping each warning on one line.
  signs.lf_line_ends = signs.doubled_quote = signs.byte_order_mark = true;
  EXPECT_EQ(hints_for(signs),
            "de103: hint: the lines end in LF only: give --csv, or end the lines with CR LF\n"
            "de103: hint: a quoted value holds a doubled quote (\"\"): give --csv\n"
            "de103: hint: a byte-order mark stands in front of the header: give --csv\n");
  // A file that converted has no lines that end in LF only.
  EXPECT_EQ(warnings_for("a\nb.csv", signs),
            "de103: warning: a\\nb.csv: a quoted value holds a doubled quote (\"\"), read as the "
            "value's end without --csv: give --csv\n"
            "de103: warning: a\\nb.csv: a byte-order mark stands in front of the header, read as "
            "part of its first name without --csv: give --csv\n");
}

}  // namespace
}  // namespace de103::conversion
