#include "datafile/sequential_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/block_size.h"
#include "datafile/column_writer.h"
#include "run/failure_number.h"
#include "run/run_error.h"
#include "support/expected_failures.h"
#include "support/fault_file_system.h"
#include "support/open_channels.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;
using platform::Refusal;
using testing::failure_number;
using testing::FaultFileSystem;
using testing::RefusedStep;

// The fake keeps its files under full paths, so contents go in under this name while the tests
// open plain DATA.CSV, which the reader resolves to it.
constexpr std::string_view DATA_PATH = "C:\\DATA.CSV";

// The reader's results for a list of calls: 'L' read_line, 'F' read_field, 'E' at_end. A value
// is shown as «value», at_end as true or false, and a failure as "failure N".
std::vector<std::string> transcript(SequentialReader& reader, std::string_view calls) {
  // Each value is copied into a string at once, so a later call on the reader cannot change a
  // result already noted.
  std::vector<std::string> results;
  for (const char call : calls) {
    // The try stands inside the loop, so a failure is one result among the others and the calls go
    // on behind it; this is how a case checks that a second read past the end fails again. An
    // exception other than RunError leaves the function and fails the test.
    try {
      // A letter not listed here adds no result, and the transcript then comes out shorter than
      // the list of calls.
      switch (call) {
        case 'L':
          results.push_back("«" + std::string(reader.read_line()) + "»");
          break;
        case 'F':
          results.push_back("«" + std::string(reader.read_field()) + "»");
          break;
        case 'E':
          results.push_back(reader.at_end() ? "true" : "false");
          break;
      }
    } catch (const run::RunError& error) {
      results.push_back("failure " + std::to_string(error.number()));
    }
  }
  return results;
}

class SequentialReaderTest : public ::testing::Test {
 protected:
  // Replaces what the fake holds under DATA_PATH before opening, so the reader sees just these
  // bytes. A test that needs the file without an open reader fills fs.files itself.
  void open_with(std::string contents) {
    fs.files[std::string(DATA_PATH)] = std::move(contents);
    reader.open("DATA.CSV");
  }

  FaultFileSystem fs;
  ChannelTable channels;
  SequentialReader reader{fs, channels};
};

// One file and the calls made on it, with one result for each letter in calls. Contents holding a
// NUL must be written with the s suffix, because a plain literal turned into a string ends at its
// first NUL.
struct ReaderCase {
  std::string contents;
  std::string_view calls;
  std::vector<std::string> results;
};

void expect_cases(const std::vector<ReaderCase>& cases) {
  for (const ReaderCase& c : cases) {
    // PrintToString shows control bytes as escapes, so a failed case can be found in the table by
    // its contents.
    SCOPED_TRACE(::testing::PrintToString(c.contents));
    // Each case gets its own file system, channel table and reader, so an end or a failure reached
    // in one case cannot carry over to the next.
    FaultFileSystem fs;
    ChannelTable channels;
    SequentialReader reader(fs, channels);
    fs.files[std::string(DATA_PATH)] = c.contents;
    reader.open("DATA.CSV");
    EXPECT_EQ(transcript(reader, c.calls), c.results);
    reader.close();
  }
}

// The quote rules are the least expected. A doubled quote is no escape: in "a""b",c the second
// quote closes the field a, and the third opens a new field b. A quote behind a TAB is dropped but
// does not protect the comma, so TAB "w,e" gives w and then e". A LF ends no line: a,b LF c,d
// gives a, bc, d. Literals are split behind \x1A because a hex escape takes in each hex digit that
// follows, such as the b.
TEST(SequentialReaderExamples, WorkedExamples) {
  expect_cases({
      {"Title, 2008\r\nName,Ticker,Price,\r\n",
       "LLE",
       {"«Title, 2008»", "«Name,Ticker,Price,»", "true"}},
      {"\"Fund, Inc\",ABC,12.5\r\n", "FFFE", {"«Fund, Inc»", "«ABC»", "«12.5»", "true"}},
      {"a,b,\r\nc\r\n", "FFFFE", {"«a»", "«b»", "«»", "«c»", "true"}},
      {"\r\nx\r\n", "FF", {"«»", "«x»"}},
      {"a,,b\r\n", "FFF", {"«a»", "«»", "«b»"}},
      {"  x  , y \r\n", "FF", {"«x»", "«y»"}},
      {"\"a\"\"b\",c\r\n", "FFF", {"«a»", "«b»", "«c»"}},
      {"\"ab\" x,c\r\n", "FFF", {"«ab»", "«x»", "«c»"}},
      {"ab\"c,d\r\n", "FF", {"«ab\"c»", "«d»"}},
      {"\tq,\t\"w,e\"\r\n", "FFF", {"«q»", "«w»", "«e\"»"}},
      {"a\0b,c\r\n"s, "FF", {"«ab»", "«c»"}},
      {"last,row", "FFE", {"«last»", "«row»", "true"}},
      {"a,b\nc,d\n", "FFFE", {"«a»", "«bc»", "«d»", "true"}},
      {"title\nheader\n", "LE", {"«title\nheader\n»", "true"}},
      {"one\n\rtwo\r\nthree", "LLE", {"«one\n\rtwo»", "«three»", "true"}},
      {"x\r\n\r\n", "FEFE", {"«x»", "false", "«»", "true"}},
      {"a\r\n\x1A"
       "b\r\n",
       "FEF",
       {"«a»", "true", "failure 62"}},
      {"a,   ", "FF", {"«a»", "failure 62"}},
      {"\"open\r\nquote", "FE", {"«open\r\nquote»", "true"}},
  });
}

// An empty line and the end of data must stay apart: reading an empty line gives an empty value,
// while reading at the end fails with 62. at_end asks only whether a byte is left, so false does
// not promise that the next read_field succeeds.
TEST(SequentialReaderExamples, EndOfData) {
  expect_cases({
      // Spaces behind the last line end: data remains, but no field.
      {"a\r\n   ", "FEF", {"«a»", "false", "failure 62"}},
      // An end-of-text byte stops the reading for good; the bytes behind it never show.
      {"ab\x1A"
       "cd\r\n",
       "LELE",
       {"«ab»", "true", "failure 62", "true"}},
      {"\x1A"
       "abc",
       "E",
       {"true"}},
      {"", "E", {"true"}},
      {"", "L", {"failure 62"}},
      {"", "F", {"failure 62"}},
      // After the end, every read fails again.
      {"x", "FEFL", {"«x»", "true", "failure 62", "failure 62"}},
      {"x", "LEL", {"«x»", "true", "failure 62"}},
      // A lone LF or CR LF left behind the last line is data.
      {"x\r\n\n", "FE", {"«x»", "false"}},
      {"x\r\n\r\n", "LELE", {"«x»", "false", "«»", "true"}},
      // at_end does not consume the byte it looks at.
      {"ab", "EEL", {"false", "false", "«ab»"}},
  });
}

TEST(SequentialReaderExamples, LinesAndFields) {
  expect_cases({
      // A lone CR ends a line; one LF behind a CR belongs to the line end, a second does not.
      {"a\rb\r\n", "LLE", {"«a»", "«b»", "true"}},
      {"a\r\n\nb\r\n", "LL", {"«a»", "«\nb»"}},
      {"a\rb,c\r\n", "FFFE", {"«a»", "«b»", "«c»", "true"}},
      // read_line keeps quotes, commas and blanks and drops NULs.
      {"  \"a\" , b\0 \r\n"s, "L", {"«  \"a\" , b »"}},
      // A quoted field keeps commas, line ends and blanks inside the quotes.
      {"\"  a, b\r\n c  \",d\r\n", "FFE", {"«  a, b\r\n c  »", "«d»", "true"}},
      // ... but not NULs: they are dropped inside the quotes as outside them.
      {"\"\0a\0b\0\",c\r\n"s, "FF", {"«ab»", "«c»"}},
      {"\"\0\0\",c\r\n"s, "FF", {"«»", "«c»"}},
      // An unquoted field loses leading spaces and TABs and trailing spaces, keeps trailing TABs.
      {" \t x \t  ,y\r\n", "FF", {"«x \t»", "«y»"}},
      // After a closing quote, blanks are passed over and a CR ends the line.
      {"\"a\"   \r\nb", "FFE", {"«a»", "«b»", "true"}},
      {"\"a\"   ,b", "FF", {"«a»", "«b»"}},
      // Text after a closing quote starts the next field.
      {"\"a\"b,c\r\n", "FFF", {"«a»", "«b»", "«c»"}},
      // LF runs and a CR behind them are dropped inside an unquoted field.
      {"a\n\n\rb,c\r\n", "FFE", {"«ab»", "«c»", "true"}},
      {"a\n", "FE", {"«a»", "true"}},
      // Bytes above 127 pass unchanged.
      {"\xE9t\xE9,\xFF\x80\r\n", "FF", {"«\xE9t\xE9»", "«\xFF\x80»"}},
      // A field and a line go on exactly where the last read stopped.
      {"a,b,c\r\nd\r\n", "FLL", {"«a»", "«b,c»", "«d»"}},
      {"a,b\r\nc\r\n", "LFE", {"«a,b»", "«c»", "true"}},
  });
}

// The limit is 32766 bytes gathered, and one more fails with 5, even where the file ends there.
// What counts is the bytes gathered, not the length of the result: 32765 bytes and a trailing
// space make 32766 and pass, though the value is 32765 long, while 32766 and a space make 32767
// and fail. In the same way an opening quote leaves room for 32765 bytes of quoted text.
TEST(SequentialReaderExamples, LongLinesAndFields) {
  const std::string x255(255, 'x');
  const std::string x256(256, 'x');
  const std::string x32765(32765, 'x');
  const std::string x32766(32766, 'x');
  const std::string x32767(32767, 'x');
  expect_cases({
      {x255 + "\r\n" + x256 + "\r\n", "LLE", {"«" + x255 + "»", "«" + x256 + "»", "true"}},
      {x32766 + "\r\n", "LE", {"«" + x32766 + "»", "true"}},
      {x32767 + "\r\n", "L", {"failure 5"}},
      {x32767, "L", {"failure 5"}},
      {x32766, "F", {"«" + x32766 + "»"}},
      {x32767 + ",a", "F", {"failure 5"}},
      // LFs are kept by read_line and count.
      {x32765 + "\n\n", "L", {"failure 5"}},
      // Dropped bytes do not count: NULs, and LFs inside an unquoted field, and the spaces
      // skipped in front of a field.
      {x32766 + "\0\0\r\n"s, "L", {"«" + x32766 + "»"}},
      {x32766 + "\n\n\0,"s, "F", {"«" + x32766 + "»"}},
      {"   " + x32766, "F", {"«" + x32766 + "»"}},
      // Trailing spaces are gathered before they are trimmed, so they count.
      {x32765 + " ,", "F", {"«" + x32765 + "»"}},
      {x32766 + " ,", "F", {"failure 5"}},
      // A quoted field counts its opening quote.
      {"\"" + x32765 + "\",", "F", {"«" + x32765 + "»"}},
      {"\"" + x32766 + "\",", "F", {"failure 5"}},
  });
}

// Lines of 'x' ending in CR LF, exactly `size` bytes in all (at least 2).
std::string filler(std::size_t size) {
  std::string text;
  while (size - text.size() > 1002) text += std::string(1000, 'x') + "\r\n";
  text += std::string(size - text.size() - 2, 'x') + "\r\n";
  return text;
}

std::size_t line_count(std::string_view text) {
  std::size_t count = 0;
  // The search goes on behind both bytes of the pair. Only CR LF is counted, which fits the filler
  // text, where each line ends that way; a lone CR or LF would be missed.
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// The head ends up to four bytes before or behind the block edge, so the tail's first bytes fall
// on either side of it. At shift -3 the tail ab CR LF cd has its CR as the last byte of the first
// block and its LF as the first byte of the second. At shift 1 it is the head's own last CR LF
// that is split.
TEST(SequentialReaderBlocks, ByteSequencesAcrossTheBlockBoundary) {
  const std::vector<ReaderCase> tails = {
      {"", "E", {"true"}},
      {"", "L", {"failure 62"}},
      {"ab\r\ncd", "LLE", {"«ab»", "«cd»", "true"}},
      {"ab\rcd\r\n", "LLE", {"«ab»", "«cd»", "true"}},
      {"\"q,\r\nq\"  z,w\r\n", "FFFE", {"«q,\r\nq»", "«z»", "«w»", "true"}},
      {"a\x1A"
       "b\r\n",
       "FEF",
       {"«a»", "true", "failure 62"}},
      {"a\n\rb,c\r\n", "FFE", {"«ab»", "«c»", "true"}},
      {"x \r\ny", "FEFE", {"«x»", "false", "«y»", "true"}},
  };
  for (int shift = -4; shift <= 4; ++shift) {
    for (const ReaderCase& tail : tails) {
      SCOPED_TRACE("tail " + ::testing::PrintToString(tail.contents) + " at block size " +
                   std::to_string(shift));
      const std::string head = filler(FILE_BLOCK_SIZE + shift);
      FaultFileSystem fs;
      ChannelTable channels;
      SequentialReader reader(fs, channels);
      fs.files[std::string(DATA_PATH)] = head + tail.contents;
      reader.open("DATA.CSV");
      // The head is read by its number of lines and not until at_end, because the tail has to be
      // met at its first byte by the calls under test.
      for (std::size_t line = line_count(head); line > 0; --line) {
        const std::string_view read = reader.read_line();
        // A wrong line here means the reader is no longer where the tail begins, so the test stops
        // instead of comparing results that mean nothing.
        ASSERT_EQ(read.find_first_not_of('x'), std::string_view::npos);
      }
      EXPECT_EQ(transcript(reader, tail.calls), tail.results);
    }
  }
}

// Records whose fields are known in advance: plain, quoted with a comma and a line end inside,
// padded with blanks, empty, and long. Over several blocks, every kind meets a block boundary
// somewhere.
struct GeneratedFile {
  std::string contents;
  // The fields in reading order, as read_field should give them: without their quotes, separators,
  // line ends and outer blanks, but with everything that stood inside quotes.
  std::vector<std::string> values;
};

GeneratedFile generate_records(std::size_t records) {
  GeneratedFile file;
  for (std::size_t i = 0; i < records; ++i) {
    const std::string n = std::to_string(i);
    // The length steps through 0 to 299, so records differ in size and their parts meet the block
    // edges at different places. Record 3 gets 111 times the letter d, and record 0 gets an empty
    // value, so its line ends in two empty fields.
    const std::string long_value(i * 37 % 300, static_cast<char>('a' + i % 26));
    file.contents += "r" + n + ",\"q," + n + "\r\n \"," + "  p" + n + "  ,," + long_value + "\r\n";
    file.values.insert(file.values.end(), {"r" + n, "q," + n + "\r\n ", "p" + n, "", long_value});
  }
  return file;
}

TEST(SequentialReaderBlocks, FileOfSeveralBlocksReadsAsItsRecords) {
  const GeneratedFile file = generate_records(1500);
  // Guards the point of the test: if the block size grew or the records shrank, the file might no
  // longer cross several block edges.
  ASSERT_GT(file.contents.size(), 3 * FILE_BLOCK_SIZE);
  // Each title is one byte longer than the last, which moves all the records by one byte against
  // the block edges. At 0 the title is an empty line, and read_line must still consume it.
  for (std::size_t shift = 0; shift < 12; ++shift) {
    SCOPED_TRACE("title of " + std::to_string(shift) + " bytes");
    FaultFileSystem fs;
    ChannelTable channels;
    SequentialReader reader(fs, channels);
    const std::string title(shift, 'T');
    fs.files[std::string(DATA_PATH)] = title + "\r\n" + file.contents;
    reader.open("DATA.CSV");
    EXPECT_EQ(reader.read_line(), title);
    std::vector<std::string> values;
    while (!reader.at_end()) values.emplace_back(reader.read_field());
    // Comparing whole lists also catches a field too many or too few, as when the last record's
    // line end is not taken with its last field and at_end stays false.
    EXPECT_EQ(values, file.values);
  }
}

TEST_F(SequentialReaderTest, ReadsTheFileInBlocksAndNothingAtOpen) {
  open_with(filler(2 * FILE_BLOCK_SIZE + FILE_BLOCK_SIZE / 2));
  EXPECT_TRUE(fs.read_sizes.empty());
  while (!reader.at_end()) reader.read_line();
  ASSERT_FALSE(fs.read_sizes.empty());
  // Two and a half blocks take three reads that bring data, and one more is allowed for finding
  // the end.
  EXPECT_LE(fs.read_sizes.size(), 4u);
  // The file's last piece is only half a block, so these are the sizes asked for, not the bytes
  // received.
  for (const std::size_t size : fs.read_sizes) EXPECT_EQ(size, FILE_BLOCK_SIZE);
}

TEST_F(SequentialReaderTest, NothingBehindAnEndOfTextByteIsRead) {
  open_with("a\r\n\x1A" + filler(3 * FILE_BLOCK_SIZE));
  EXPECT_EQ(reader.read_line(), "a");
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(failure_number([&] { reader.read_line(); }), run::INPUT_PAST_END);
  EXPECT_TRUE(reader.at_end());
  // The byte stands in the first block and three more blocks of data follow it, yet neither the
  // failed read nor the second at_end asks for another.
  EXPECT_EQ(fs.read_sizes.size(), 1u);
}

TEST_F(SequentialReaderTest, AtEndCostsAtMostOneBlockRead) {
  open_with("a\r\n");
  reader.read_line();
  const std::size_t reads = fs.read_sizes.size();
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.at_end());
  // The allowance is for both at_end calls together: the first may have to read to learn that
  // nothing follows, and the second must use that answer again.
  EXPECT_LE(fs.read_sizes.size(), reads + 1);
}

TEST_F(SequentialReaderTest, OpeningAgainStartsAtTheFirstByte) {
  open_with("first\r\nsecond\r\n");
  EXPECT_EQ(reader.read_line(), "first");
  reader.close();
  reader.open("DATA.CSV");
  // The second line was still unread at the close, so leftover bytes or an old position would show
  // up here.
  EXPECT_EQ(reader.read_line(), "first");
  EXPECT_EQ(reader.read_line(), "second");
  EXPECT_TRUE(reader.at_end());
}

TEST_F(SequentialReaderTest, OpenUsesChannelOneAndTheNormalisedPath) {
  fs.current = "\\DIR";
  fs.files["C:\\DIR\\ZK.CSV"] = "x";
  reader.open("zk.csv");
  EXPECT_TRUE(testing::holds(channels, reader));
  EXPECT_TRUE(channels.in_use(INPUT_CHANNEL));
  EXPECT_TRUE(channels.holds_path("C:\\DIR\\ZK.CSV", 0, false));
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open_read C:\\DIR\\ZK.CSV"}));
}

TEST_F(SequentialReaderTest, CloseFreesTheChannelAndTheHandle) {
  open_with("x");
  reader.close();
  EXPECT_FALSE(testing::holds(channels, reader));
  EXPECT_FALSE(channels.in_use(INPUT_CHANNEL));
  EXPECT_EQ(fs.open_count(), 0u);
}

TEST_F(SequentialReaderTest, ClosingTwiceIsNoFailure) {
  open_with("x");
  reader.close();
  const std::size_t log_size = fs.log.size();
  // failure_number gives 0 when the call throws nothing; the unchanged log shows that the second
  // close does not reach the file system either.
  EXPECT_EQ(failure_number([&] { reader.close(); }), 0);
  EXPECT_EQ(fs.log.size(), log_size);
}

TEST_F(SequentialReaderTest, ClosingAReaderNeverOpenedDoesNothing) {
  EXPECT_EQ(failure_number([&] { reader.close(); }), 0);
  EXPECT_TRUE(fs.log.empty());
}

TEST_F(SequentialReaderTest, ReadingWhenNotOpenFailsWith52) {
  EXPECT_EQ(failure_number([&] { reader.read_line(); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { reader.read_field(); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { reader.at_end(); }), run::BAD_FILE_NAME_OR_NUMBER);
  // The same three calls are made again after a close, since a reader that was once open could
  // still hold bytes and answer from them.
  open_with("x\r\n");
  reader.close();
  EXPECT_EQ(failure_number([&] { reader.read_line(); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { reader.read_field(); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { reader.at_end(); }), run::BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(SequentialReaderTest, MissingFileFailsWith53AndLeavesTheReaderClosed) {
  EXPECT_EQ(failure_number([&] { reader.open("ZK.CSV"); }), run::FILE_NOT_FOUND);
  EXPECT_FALSE(testing::holds(channels, reader));
  EXPECT_FALSE(channels.in_use(INPUT_CHANNEL));
}

TEST_F(SequentialReaderTest, RefusedNamesFailBeforeTheFileSystemIsAsked) {
  EXPECT_EQ(failure_number([&] { reader.open(""); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { reader.open("ZK.CSV*"); }), run::BAD_FILE_NAME);
  EXPECT_EQ(failure_number([&] { reader.open("D:ZK.CSV"); }), run::DEVICE_UNAVAILABLE);
  // The empty log shows that all three names were turned down before any logged call: one empty,
  // one with a wildcard, one on another drive.
  EXPECT_TRUE(fs.log.empty());
}

TEST_F(SequentialReaderTest, ChannelOneInUseFailsWith55) {
  open_with("x");
  SequentialReader second(fs, channels);
  EXPECT_EQ(failure_number([&] { second.open("DATA.CSV"); }), run::FILE_ALREADY_OPEN);
  EXPECT_TRUE(testing::holds(channels, reader));
  EXPECT_EQ(reader.read_field(), "x");
}

TEST_F(SequentialReaderTest, SamePathOpenForWritingFailsWith55) {
  ColumnWriter writer(fs, channels);
  writer.create("DATA.CSV");
  EXPECT_EQ(failure_number([&] { reader.open("DATA.CSV"); }), run::FILE_ALREADY_OPEN);
  EXPECT_FALSE(testing::holds(channels, reader));
}

TEST_F(SequentialReaderTest, SamePathOpenForReadingElsewhereIsAllowed) {
  fs.files[std::string(DATA_PATH)] = "x";
  // The entry is put into the table by hand, as a second reader would need channel one itself.
  // Together with the two tests around it this shows that a clash needs both the same path and an
  // entry for writing.
  channels.enter(3,
                 ChannelEntry{ChannelMode::reading, std::string(DATA_PATH), nullptr, std::nullopt});
  EXPECT_EQ(failure_number([&] { reader.open("DATA.CSV"); }), 0);
  EXPECT_EQ(reader.read_field(), "x");
}

TEST_F(SequentialReaderTest, OtherPathsOpenForWritingDoNotMatter) {
  fs.files[std::string(DATA_PATH)] = "x";
  channels.enter(3, ChannelEntry{ChannelMode::writing, "C:\\OTHER.CSV", nullptr, std::nullopt});
  EXPECT_EQ(failure_number([&] { reader.open("DATA.CSV"); }), 0);
}

// A reader of DATA.CSV on a file system of its own, whose faults each case sets.
struct FaultyReader {
  explicit FaultyReader(std::string contents) { fs.files[std::string(DATA_PATH)] = contents; }

  FaultFileSystem fs;
  ChannelTable channels;
  SequentialReader reader{fs, channels};
};

TEST(SequentialReaderFailures, RefusedOpens) {
  for (const Refusal refusal : testing::refusals_but()) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyReader r("x");
    r.fs.open_faults.push_back(
        {std::string(DATA_PATH), false, FaultFileSystem::EVERY_OPENING, refusal});
    EXPECT_EQ(failure_number([&] { r.reader.open("DATA.CSV"); }),
              testing::expected_failure(RefusedStep::open_input, refusal).number);
    EXPECT_FALSE(testing::holds(r.channels, r.reader));
    EXPECT_FALSE(r.channels.in_use(INPUT_CHANNEL));
  }
}

// An interrupted read is made again: it is no refusal of the bytes.
TEST(SequentialReaderFailures, RefusedReads) {
  for (const Refusal refusal : testing::refusals_but({Refusal::interrupted})) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyReader r("x\r\n");
    r.fs.read_fault = FaultFileSystem::ReadFault{std::string(DATA_PATH),
                                                 FaultFileSystem::EVERY_OPENING, 0, refusal};
    r.reader.open("DATA.CSV");
    EXPECT_EQ(failure_number([&] { r.reader.read_line(); }),
              testing::expected_failure(RefusedStep::read_input, refusal).number);
    r.fs.read_fault.reset();
    r.reader.close();
  }
}

// Nothing is written when the input is closed: a refused closing fails nothing, and the file
// is closed all the same.
TEST(SequentialReaderFailures, RefusedCloses) {
  for (const Refusal refusal : testing::refusals_but()) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyReader r("x\r\n");
    r.fs.close_faults[std::string(DATA_PATH)] = refusal;
    r.reader.open("DATA.CSV");
    EXPECT_EQ(r.reader.read_line(), "x");
    EXPECT_EQ(failure_number([&] { r.reader.close(); }),
              testing::expected_failure(RefusedStep::close_input, refusal).number);
    EXPECT_FALSE(testing::holds(r.channels, r.reader));
    EXPECT_EQ(r.fs.open_count(), 0u);
  }
}

// The failures of the reading rules tell the byte where they were met: the data's end (its
// end-of-text byte, or behind the file's last byte), or the byte that did not fit; a refused
// read tells none. The same in whatever pieces the file system gives the bytes.
TEST(SequentialReaderFailures, TellTheByteWhereTheReadingRulesMetThem) {
  const std::string x32766(32766, 'x');
  const std::string x32767(32767, 'x');
  const std::string records = "Title\r\nName,Price\r\nAlpha,1\r\n";
  const struct {
    std::string contents;
    std::string_view calls;
    int number;
    std::uint64_t offset;
  } cases[] = {
      {"", "L", run::INPUT_PAST_END, 0},
      {"", "F", run::INPUT_PAST_END, 0},
      {"x\r\n", "FF", run::INPUT_PAST_END, 3},
      {"a,   ", "FF", run::INPUT_PAST_END, 5},
      {records + "Beta", "LLFFFF", run::INPUT_PAST_END, records.size() + 4},
      {"a\r\n\x1A"
       "b\r\n",
       "FF", run::INPUT_PAST_END, 3},
      {"ab\x1A"
       "cd\r\n",
       "LL", run::INPUT_PAST_END, 2},
      {"T\r\n" + std::string(2000, 'y') +
           "\x1A"
           "zz",
       "LFF", run::INPUT_PAST_END, 2003},
      {x32767 + "\r\n", "L", run::ILLEGAL_FUNCTION_CALL, 32766},
      {records + x32767, "LLFFF", run::ILLEGAL_FUNCTION_CALL, records.size() + 32766},
      // The bytes that are not kept do not count: skipped spaces, NULs, LFs inside a field.
      {"   " + x32767, "F", run::ILLEGAL_FUNCTION_CALL, 3 + 32766},
      {"\0\n\0"s + x32767, "F", run::ILLEGAL_FUNCTION_CALL, 3 + 32766},
      // A quoted field keeps its opening quote.
      {"\"" + x32766, "F", run::ILLEGAL_FUNCTION_CALL, 32766},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : {std::numeric_limits<std::size_t>::max(), std::size_t{1},
                                    std::size_t{7}, std::size_t{600}}) {
      SCOPED_TRACE(::testing::PrintToString(c.contents.substr(0, 40)) + " in reads of " +
                   std::to_string(chunk));
      FaultFileSystem fs;
      fs.read_chunk = chunk;
      ChannelTable channels;
      SequentialReader reader(fs, channels);
      fs.files[std::string(DATA_PATH)] = c.contents;
      reader.open("DATA.CSV");
      std::optional<run::RunError> failure;
      try {
        for (const char call : c.calls)
          call == 'L' ? (void)reader.read_line() : (void)reader.read_field();
      } catch (const run::RunError& error) {
        failure = error;
      }
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->number(), c.number);
      EXPECT_EQ(failure->offset(), c.offset);
      EXPECT_EQ(failure->line(), 0u);
      reader.close();
    }
  }
  FaultFileSystem fs;
  ChannelTable channels;
  SequentialReader reader(fs, channels);
  fs.files[std::string(DATA_PATH)] = "x\r\n";
  fs.read_fault = FaultFileSystem::ReadFault{std::string(DATA_PATH)};
  reader.open("DATA.CSV");
  try {
    reader.read_line();
    ADD_FAILURE() << "the refused read did not fail";
  } catch (const run::RunError& error) {
    EXPECT_EQ(error.offset(), std::nullopt);
  }
}

}  // namespace
}  // namespace de103::datafile
