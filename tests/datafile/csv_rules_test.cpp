#include "datafile/csv_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "datafile/block_size.h"
#include "datafile/byte_kernels.h"
#include "datafile/csv_block.h"
#include "datafile/sequential_reader.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"
#include "support/lcg.h"
#include "support/string_sink.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;

using testing::StringSink;

using Records = std::vector<std::vector<std::string>>;

struct Read {
  Records records;
  CsvFailure failure = CsvFailure::none;
  std::uint64_t line = 0;  // of the failure, from 1
  std::size_t values = 0;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << ::testing::PrintToString(read.records) << " failure " << static_cast<int>(read.failure)
       << " at line " << read.line << " (" << read.values << " values)";
}

// The reference: every record of a text by the plain rules, the text's end being the data's.
Read records_by_rules(std::string_view text, std::size_t columns) {
  TextSource source(text);
  StringSink sink;
  std::vector<CsvSpan> spans(columns);
  std::uint64_t line_ends = 0;
  Read read;
  for (;;) {
    const CsvRecord record = gather_csv_record(source, sink, spans.data(), columns, line_ends);
    if (record.failure != CsvFailure::none) {
      read.failure = record.failure;
      read.line = record.line + 1;
      read.values = record.values;
      return read;
    }
    if (!record.found) return read;
    std::vector<std::string>& values = read.records.emplace_back();
    for (const CsvSpan& span : spans) values.push_back(sink.text.substr(span.start, span.size));
  }
}

TEST(CsvRules, RecordsOfATable) {
  const struct {
    std::string text;
    std::size_t columns;
    Records records;
  } cases[] = {
      {"a,b\r\nc,d\r\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"a,b\rc,d\r", 2, {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", 2, {{"a", "b"}, {"c", "d"}}},
      // "" inside quotes, a quoted comma, a quoted line end as one blank.
      {"\"W. H. \"\"Bud\"\" Barron\",x\n", 2, {{"W. H. \"Bud\" Barron", "x"}}},
      {"\"a, b\",\"c\r\nd\"\n", 2, {{"a, b", "c d"}}},
      {"\"c\nd\",\"e\rf\"\n", 2, {{"c d", "e f"}}},
      // Blanks: unquoted values trimmed (trailing TABs kept), quoted ones not.
      {"  a  ,\tb\t,\" c \"\n", 3, {{"a", "b\t", " c "}}},
      // Text behind a closing quote is kept, but for its trailing blanks.
      {"\"ab\"cd,\"ab\" x ,\"\"\n", 3, {{"abcd", "ab x", ""}}},
      {"ab\"c,\"\"\"\"\n", 2, {{"ab\"c", "\""}}},
      // Short records padded, empty values at the end ignored.
      {"a\nb,c,\n,d,,,\n", 3, {{"a", "", ""}, {"b", "c", ""}, {"", "d", ""}}},
      {"a,b,,, ,\"\"\n", 2, {{"a", "b"}}},
      // Lines without a value hold no record.
      {"\r\n\n,,\n , \t,\"\"\na\n\r\n", 2, {{"a", ""}}},
      {"", 1, {}},
      {",", 1, {}},
      // NULs are dropped, also in quotes.
      {"a\0b,\"c\0d\"\n"s, 2, {{"ab", "cd"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(records_by_rules(c.text, c.columns), Read{c.records});
  }
}

TEST(CsvRules, FailuresTellTheirLine) {
  // A non-empty value behind the header's count: the record's line and its values up to the
  // last non-empty one.
  EXPECT_EQ(records_by_rules("a,b\n\"x\ny\",b,c,,\n", 2),
            (Read{{{"a", "b"}}, CsvFailure::too_many_values, 2, 3}));
  // An unclosed quote: the line where it opened.
  EXPECT_EQ(records_by_rules("a,b\r\n\r\nc,\"d\ne\n", 2),
            (Read{{{"a", "b"}}, CsvFailure::unclosed_quote, 3, 0}));
  // A value of 32,767 bytes is too long, one of 32,766 is not.
  EXPECT_EQ(records_by_rules("a\n" + std::string(GATHER_LIMIT - 1, 'x'), 1).failure,
            CsvFailure::none);
  EXPECT_EQ(records_by_rules("a\n\"" + std::string(GATHER_LIMIT, 'x') + "\"", 1),
            (Read{{{"a"}}, CsvFailure::too_long, 2, 0}));
}

TEST(CsvRules, HeaderColumns) {
  const struct {
    std::string text;
    std::size_t columns;
  } cases[] = {
      {"Name,Ticker,Price\n", 3},
      {"Name,Ticker,Price,\r\n", 3},
      {"Name,,Price", 3},
      {"\"Name, long\",Ticker\n", 2},
      {"Name,Ticker,\"\"\n", 3},
      {"\n,,\nName,\n", 1},
      {"a,,\n", 2},
      {"\"a\nb\",c", 2},
      {"", 0},
      {"\r\n , \r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    TextSource source(c.text);
    StringSink sink;
    std::uint64_t line_ends = 0;
    EXPECT_EQ(count_csv_header(source, sink, line_ends).columns, c.columns);
  }
}

// Inputs from bytes that the rules treat apart, mostly plain values.
std::string random_csv(testing::Lcg& random, std::size_t size) {
  static const std::string special[] = {",", "\r\n", "\n",  "\r", "\"",   "\"\"",
                                        " ", "\t",   "\0"s, ",,", "\n\n", "\"a,b\""};
  std::string text;
  while (text.size() < size) {
    if (random.below(4) == 0) {
      text += special[random.below(std::size(special))];
    } else {
      text += std::string(1 + random.below(6), static_cast<char>('a' + random.below(26)));
    }
  }
  return text;
}

// Every record of a text as the reader gives it, from blocks of at most `chunk` bytes: one at a
// time, or, with `many_at_once`, as passes 2 and 3 read them: up to `many_at_once` at a time,
// one by one where the reader says so.
Read records_by_reader(const std::string& text, std::size_t columns, std::size_t chunk,
                       std::size_t many_at_once = 0) {
  testing::FaultFileSystem fs;
  fs.read_chunk = chunk;
  fs.files["C:\\ZK.CSV"] = text;
  ChannelTable channels;
  SequentialReader reader(fs, channels);
  std::vector<std::string_view> values(columns * std::max<std::size_t>(many_at_once, 1));
  Read read;
  try {
    reader.open("ZK.CSV");
    for (;;) {
      std::size_t count =
          many_at_once ? reader.read_records(values.data(), columns, many_at_once) : 0;
      if (count == 0) {
        if (!reader.read_record(values.data(), columns)) break;
        count = 1;
      }
      for (std::size_t record = 0; record < count; ++record) {
        read.records.emplace_back(values.begin() + record * columns,
                                  values.begin() + (record + 1) * columns);
      }
    }
  } catch (const de103::run::RunError& error) {
    read.failure = error.number() == de103::run::SUBSCRIPT_OUT_OF_RANGE
                       ? CsvFailure::too_many_values
                   : error.number() == de103::run::INPUT_PAST_END ? CsvFailure::unclosed_quote
                                                                  : CsvFailure::too_long;
    read.line = error.line();
  }
  return read;
}

TEST(CsvRules, ReaderInAnyBlocksIsTheRules) {
  testing::Lcg random(27);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_csv(random, 1 + random.below(400));
    const std::size_t columns = 1 + random.below(5);
    const std::size_t chunk = 1 + random.below(round % 2 ? 9 : 200);
    SCOPED_TRACE(::testing::PrintToString(text) + " in chunks of " + std::to_string(chunk) +
                 ", columns " + std::to_string(columns));
    Read expected = records_by_rules(text, columns);
    expected.values = 0;  // the reader tells them in the failure's detail alone
    ASSERT_EQ(records_by_reader(text, columns, chunk), expected);
  }
}

TEST(CsvRules, ReaderManyAtOnceInAnyBlocksIsTheRules) {
  testing::Lcg random(4181);
  for (int round = 0; round < 300; ++round) {
    // Now and then a file of several blocks of the reader's own size.
    const std::size_t size = round % 10 ? 1 + random.below(400) : 3 * FILE_BLOCK_SIZE / 2;
    const std::string text = random_csv(random, size);
    const std::size_t columns = 1 + random.below(5);
    const std::size_t chunk = round % 10 ? 1 + random.below(round % 2 ? 9 : 200) : SIZE_MAX;
    const std::size_t many = 1 + random.below(round % 3 ? 50 : 3);
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 400)) + " in chunks of " +
                 std::to_string(chunk) + ", columns " + std::to_string(columns) + ", " +
                 std::to_string(many) + " at once");
    Read expected = records_by_rules(text, columns);
    expected.values = 0;
    ASSERT_EQ(records_by_reader(text, columns, chunk, many), expected);
  }
}

// A record taken from the block by each kernel is the one the rules give.
template <class Kernel>
void check_block_records(testing::Lcg& random) {
  for (int round = 0; round < 400; ++round) {
    std::string text = random_csv(random, 1 + random.below(300));
    const std::size_t columns = 1 + random.below(4);
    const std::size_t valid = text.size();
    text.push_back(FIELD_SCAN_SENTINEL);
    text.append(FIELD_SCAN_PADDING, 'p');
    FieldStops stops;
    std::vector<std::string_view> values(columns);
    std::uint64_t line_ends = 0;
    const std::size_t next = csv_record_in_block<Kernel>(text.data(), 0, valid, stops,
                                                         values.data(), columns, line_ends);
    if (next == 0) continue;
    SCOPED_TRACE(std::string(Kernel::NAME) + ": " +
                 ::testing::PrintToString(text.substr(0, valid)));
    TextSource source(std::string_view(text.data(), valid));
    StringSink sink;
    std::vector<CsvSpan> spans(columns);
    std::uint64_t rule_line_ends = 0;
    const CsvRecord record = gather_csv_record(source, sink, spans.data(), columns, rule_line_ends);
    ASSERT_TRUE(record.found);
    for (std::size_t i = 0; i < columns; ++i) {
      EXPECT_EQ(values[i], sink.text.substr(spans[i].start, spans[i].size)) << i;
    }
    EXPECT_EQ(line_ends, rule_line_ends);
  }
}

template <class... Kernels>
struct EachKernel {
  static void check(testing::Lcg& random) { (check_block_records<Kernels>(random), ...); }
};

TEST(CsvRules, RecordsTakenFromTheBlockAreTheRules) {
  testing::Lcg random(4180);
  AllByteKernels<EachKernel>::check(random);
}

}  // namespace
}  // namespace de103::datafile
