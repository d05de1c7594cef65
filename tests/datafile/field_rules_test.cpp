/*
 * Checks how fields and lines are gathered from a text held in memory, and how gathered bytes
 * become a value. Gathering takes bytes from a source into a sink and reports whether it
 * completed, found nothing or ran too long; field_value then strips blanks and quotes from what
 * the sink holds. The source keeps its position between calls, so successive calls walk through
 * the text, each with a fresh sink.
 */
#include "datafile/field_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_sink.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;

using testing::TextSink;

// Every field of a text, as the reader would return them, until the text is used up.
std::vector<std::string> fields_of(std::string_view text) {
  TextSource source(text);
  std::vector<std::string> fields;
  while (!source.at_end()) {
    TextSink sink;
    // Blanks alone at the end leave the source short of its end yet give no field, so the loop
    // must also stop here.
    if (gather_field(source, sink) != Gathered::complete) break;
    fields.emplace_back(field_value(sink.text));
  }
  return fields;
}

// Blanks in front go, TAB and LF included, but behind an unquoted value only spaces do: "ab \t "
// loses its last space and keeps the TAB. A leading quote makes the value run to the next quote,
// or to the end if none follows.
TEST(FieldRules, ValueOfGatheredBytes) {
  const struct {
    std::string gathered;
    std::string value;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"  \t\n abc  ", "abc"},
      {"ab \t ", "ab \t"},
      {"a b", "a b"},
      {"\"ab", "ab"},
      {"\" a, b \"", " a, b "},
      {"\"ab\"cd", "ab"},
      {" \t\"x\" ", "x"},
      {"a\"b", "a\"b"},
      {"\"\"", ""},
      {"\xFF\x80  ", "\xFF\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.gathered));
    EXPECT_EQ(field_value(c.gathered), c.value);
  }
}

TEST(FieldRules, FieldsOfAHeaderLine) {
  // A header line as read_line returns it, its end being the end of data.
  EXPECT_EQ(fields_of("Name,Ticker,Price"), (std::vector<std::string>{"Name", "Ticker", "Price"}));
  EXPECT_EQ(fields_of("\"Name, long\",Ticker"), (std::vector<std::string>{"Name, long", "Ticker"}));
  EXPECT_EQ(fields_of("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  // A comma that is the very last byte opens no further field.
  EXPECT_EQ(fields_of("Name,Ticker,Price,"), (std::vector<std::string>{"Name", "Ticker", "Price"}));
  // The closing quote ends the field even without a comma, so b starts a field of its own.
  EXPECT_EQ(fields_of("\"a\" b,c"), (std::vector<std::string>{"a", "b", "c"}));
  // NULs are dropped in a quoted field as in an unquoted one.
  EXPECT_EQ(fields_of("\"\0a\0b\0\",c\0"s), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(fields_of(""), std::vector<std::string>{});
}

TEST(FieldRules, GatheringFindsNothingAtTheEndOfData) {
  for (const std::string_view text : {"", "   "}) {
    TextSource source(text);
    TextSink sink;
    EXPECT_EQ(gather_field(source, sink), Gathered::nothing);
  }
  TextSource source("");
  TextSink sink;
  EXPECT_EQ(gather_line(source, sink), Gathered::nothing);
}

TEST(FieldRules, GatheringStopsWhenTheSinkRefuses) {
  // One byte below the limit still fits. The opening quote is gathered too, so it uses up that
  // last byte just as an extra x does.
  const std::string full(GATHER_LIMIT - 1, 'x');
  for (const std::string& text : {full + "x", "\"" + full}) {
    TextSource field_source(text);
    TextSink field_sink;
    EXPECT_EQ(gather_field(field_source, field_sink), Gathered::too_long);
  }
  const std::string too_long_line = full + "x\r\n";
  TextSource line_source(too_long_line);
  TextSink line_sink;
  EXPECT_EQ(gather_line(line_source, line_sink), Gathered::too_long);

  // Neither the NULs nor the CR LF count towards the limit. The s suffix keeps the literal from
  // ending at its first NUL.
  const std::string fitting_line = full + "\0\0\r\n"s;
  TextSource fits(fitting_line);
  TextSink fits_sink;
  EXPECT_EQ(gather_line(fits, fits_sink), Gathered::complete);
  EXPECT_EQ(fits_sink.text, full);
}

TEST(FieldRules, LineEndConsumesOneLf) {
  // The first line takes CR LF and leaves "\nb". The LF now in front ends no line but belongs to
  // the second one.
  TextSource source("a\r\n\nb");
  TextSink first;
  ASSERT_EQ(gather_line(source, first), Gathered::complete);
  EXPECT_EQ(first.text, "a");
  TextSink second;
  ASSERT_EQ(gather_line(source, second), Gathered::complete);
  EXPECT_EQ(second.text, "\nb");
  EXPECT_TRUE(source.at_end());
}

}  // namespace
}  // namespace de103::datafile
