// The CSV reading takes most records many at a time from its block (walk_csv_records_in_block)
// and leaves the rest to the CSV rules (gather_csv_record). These tests hold the walk to the
// rules: with each byte kernel of the build, on random blocks dense with the bytes that matter
// and on blocks that look like downloads, every record it takes is the rules' record from the
// same place, with the rules' line ends, and it stops where the rules' record ends.

#include "datafile/csv_record_walk.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "datafile/csv_rules.h"
#include "support/byte_kernel_test.h"
#include "support/lcg.h"
#include "support/string_sink.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;
using testing::ByteKernelName;
using testing::ByteKernelTest;
using testing::ByteKernelTypes;
using testing::Lcg;

using testing::StringSink;

// The rules' source over a text, telling how far it has read.
class CountingSource {
 public:
  explicit CountingSource(std::string_view text) : text_(text) {}
  int next_byte() {
    if (position_ == text_.size()) return END_OF_DATA;
    return static_cast<unsigned char>(text_[position_++]);
  }
  void unread_byte() { --position_; }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

using Records = std::vector<std::vector<std::string>>;

// What the walk took from a block, or what the rules read in the same bytes.
struct Taken {
  Records records;
  std::size_t next = 0;  // where the following read begins
  std::uint64_t line_ends = 0;
  bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& taken, std::ostream* out) {
  *out << ::testing::PrintToString(taken.records) << " up to " << taken.next << ", "
       << taken.line_ends << " line ends";
}

// Closes a block's valid bytes as the reader does: the sentinel, then the padding, filled with
// `fill`. Returns the number of valid bytes.
std::size_t seal_block(std::string& block, char fill) {
  const std::size_t valid = block.size();
  block += FIELD_SCAN_SENTINEL;
  block.append(FIELD_SCAN_PADDING, fill);
  return valid;
}

template <class Kernel>
Taken walked(const std::string& block, std::size_t begin, std::size_t valid, std::size_t columns,
             std::size_t capacity) {
  std::vector<std::string_view> values(columns * capacity);
  FieldStops stops;
  Taken taken;
  taken.next = begin;
  const std::size_t count = Kernel::template call<CsvRecordWalk>(
      block.data(), taken.next, valid, stops, values.data(), columns, capacity, taken.line_ends);
  EXPECT_LE(count, capacity);
  for (std::size_t record = 0; record < count; ++record) {
    taken.records.emplace_back(values.begin() + record * columns,
                               values.begin() + (record + 1) * columns);
  }
  return taken;
}

// The first `count` records by the rules from `begin`, the valid bytes' end being the data's.
Taken by_rules(const std::string& block, std::size_t begin, std::size_t valid, std::size_t columns,
               std::size_t count) {
  CountingSource source(std::string_view(block).substr(begin, valid - begin));
  StringSink sink;
  std::vector<CsvSpan> spans(columns);
  Taken taken;
  while (taken.records.size() < count) {
    const CsvRecord record =
        gather_csv_record(source, sink, spans.data(), columns, taken.line_ends);
    if (!record.found || record.failure != CsvFailure::none) break;
    std::vector<std::string>& values = taken.records.emplace_back();
    for (const CsvSpan& span : spans) values.push_back(sink.text.substr(span.start, span.size));
  }
  taken.next = begin + source.position();
  return taken;
}

// Bytes drawn mostly from those the rules treat apart, with plain runs of random length.
std::string dense_bytes(Lcg& random, std::size_t size) {
  static const std::string SPECIAL[] = {",",  ",",   "\r\n", "\n",   "\r",     "\"",      "\"\"",
                                        " ",  "\t",  "\0"s,  ",,",   "\n\n",   "\"a,b\"", "\x1A",
                                        "a ", " \n", "\r\r", "\xE9", "\"q\" ,"};
  std::string text;
  while (text.size() < size) {
    if (random.below(3) == 0) {
      text.append(random.below(20), static_cast<char>('c' + random.below(20)));
    } else {
      text += SPECIAL[random.below(std::size(SPECIAL))];
    }
  }
  text.resize(size);
  return text;
}

// Blocks that look like downloads: lines of plain values with the line ends of one kind or
// another, and now and then a quoted value, an empty line, a short or long line, blanks.
std::string download_like_bytes(Lcg& random, std::size_t size, std::size_t columns) {
  static const std::string LINE_ENDS[] = {"\r\n", "\n", "\r"};
  static const std::string ODD[] = {"\"a, b\"", "\"q\" ", " x",   "y ",  "\t",       "\"\"",
                                    "\"\"\"\"", "\r\n",   "\n\n", ",,,", "\"l\nm\"", "\0"s};
  const std::string& line_end = LINE_ENDS[random.below(3)];
  std::string text;
  while (text.size() < size) {
    const std::size_t values = random.below(40) == 0 ? random.below(columns + 3) : columns;
    for (std::size_t i = 0; i < values; ++i) {
      if (i) text += ',';
      if (random.below(30) == 0) {
        text += ODD[random.below(std::size(ODD))];
        continue;
      }
      const std::size_t length = random.below(8) == 0 ? random.below(120) : random.below(10);
      for (std::size_t k = 0; k < length; ++k) {
        text += random.below(8) == 0 ? ' ' : static_cast<char>('a' + random.below(26));
      }
      if (!text.empty() && text.back() == ' ') text.back() = '.';
    }
    text += random.below(20) == 0 ? LINE_ENDS[random.below(3)] : line_end;
  }
  text.resize(size);
  return text;
}

template <class Kernel>
class CsvRecordWalkByKernel : public ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(CsvRecordWalkByKernel, ByteKernelTypes, ByteKernelName);

TYPED_TEST(CsvRecordWalkByKernel, TakesTheRecordsOfTheRules) {
  Lcg random(4180);
  std::size_t taken = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t columns = 1 + random.below(round % 5 ? 6 : 40);
    const std::size_t size = 1 + random.below(round % 10 == 0 ? 20000 : 1500);
    std::string block =
        round % 3 ? download_like_bytes(random, size, columns) : dense_bytes(random, size);
    // What stands behind the valid bytes never counts, however much it looks like data.
    const std::size_t valid = seal_block(block, "z,\n\r\""[random.below(5)]);
    const std::size_t begin = round % 4 ? 0 : random.below(valid);
    const std::size_t capacity = 1 + random.below(round % 4 ? 100 : 4);
    SCOPED_TRACE(::testing::PrintToString(block.substr(begin, valid - begin)) + ", " +
                 std::to_string(columns) + " columns, capacity " + std::to_string(capacity));
    const Taken walk = walked<TypeParam>(block, begin, valid, columns, capacity);
    ASSERT_EQ(walk, by_rules(block, begin, valid, columns, walk.records.size()));
    taken += walk.records.size();
  }
  EXPECT_GT(taken, 12000u);  // the walk is taken often enough to be tried
}

TYPED_TEST(CsvRecordWalkByKernel, StopsInFrontOfWhatOnlyTheRulesCanRead) {
  const struct {
    std::string text;
    std::size_t columns;
    std::size_t records;  // those the walk takes
  } cases[] = {
      // The line end of a CR at the block's end is for the next block to say.
      {"a,b\r\nc,d\r", 2, 1},
      {"a,b\r\nc,d\r\n", 2, 2},
      // A line with no value is passed over, and counted only in front of a record.
      {"\r\n,,\n \r\na,b\n\n", 2, 1},
      // Empty values behind the header's count are ignored; a non-empty one is for the rules.
      {"a,b,,\r\nc,d,e\r\nf,g\r\n", 2, 1},
      // Short records get empty values.
      {"a\nb,c\n", 3, 2},
      // Values that the walk leaves to csv_value_in_block: blanks, TABs, plain quotes.
      {" a ,\t\"b, c\" ,\"d\"\r\n", 3, 1},
      // Values that only the rules read: "", a quoted line end, NUL, text behind a quote.
      {"a,b\n\"x\"\"y\",z\n", 2, 1},
      {"a,b\n\"x\ny\",z\n", 2, 1},
      {"a,b\nx\0y,z\n"s, 2, 1},
      {"a,b\n\"x\"y,z\n", 2, 1},
      // A record that the block does not hold whole.
      {"a,b\nc,d", 2, 1},
      // Records that end at a stretch's end, and a CR LF across one.
      {std::string(61, 'x') + ",y\r\n" + std::string(60, 'u') + ",v\r\nw,z\r\n", 2, 3},
      {std::string(62, 'x') + ",y\r\nw,z\r\n", 2, 2},
      {std::string(63, 'x') + "\r\n" + std::string(63, 'y') + "\n", 1, 2},
      // The longest value the rules allow, and one byte more.
      {"a\r\n" + std::string(GATHER_LIMIT - 1, 'x') + "\r\nb\r\n", 1, 3},
      {"a\r\n" + std::string(GATHER_LIMIT, 'x') + "\r\nb\r\n", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 200)));
    std::string block = c.text;
    const std::size_t valid = seal_block(block, ',');
    const Taken walk = walked<TypeParam>(block, 0, valid, c.columns, 10);
    EXPECT_EQ(walk.records.size(), c.records);
    EXPECT_EQ(walk, by_rules(block, 0, valid, c.columns, c.records));
  }
}

TYPED_TEST(CsvRecordWalkByKernel, TakesNoMoreThanItsCapacity) {
  std::string block;
  for (int i = 0; i < 50; ++i) block += "name " + std::to_string(i) + ",1,2\r\n";
  const std::size_t valid = seal_block(block, 'z');
  for (const std::size_t capacity : {1, 7, 49, 50, 51}) {
    const Taken walk = walked<TypeParam>(block, 0, valid, 3, capacity);
    EXPECT_EQ(walk.records.size(), std::min<std::size_t>(capacity, 50));
    EXPECT_EQ(walk, by_rules(block, 0, valid, 3, capacity));
  }
}

}  // namespace
}  // namespace de103::datafile
