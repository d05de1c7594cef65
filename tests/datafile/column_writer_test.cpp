/*
 * Exercises ColumnWriter against a fake file system that keeps files in memory, logs its steps and
 * can be told to refuse them. A case creates a report, sends text, tabs and line ends through the
 * writer, and then compares the column counter, the stored bytes and the log of file steps. Bytes
 * collect in a block and reach the file when a further byte arrives behind a full block, or at
 * close, so the cases set faults and read the file at chosen moments around that hand-over. The
 * channel table is the other shared state: it decides whether a create may go ahead and shows
 * whether a failure released the writer.
 */
#include "datafile/column_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datafile/block_size.h"
#include "datafile/sequential_reader.h"
#include "run/failure_number.h"
#include "run/run_error.h"
#include "support/expected_failures.h"
#include "support/fault_file_system.h"
#include "support/open_channels.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;
using platform::Refusal;
using testing::expected_failure;
using testing::failure_number;
using testing::FaultFileSystem;
using testing::RefusedStep;

// The tests pass the bare name "ZK.TXT", or "zk.txt", and look the file up under this full
// upper-case path, which is the form the writer hands to the file system.
constexpr std::string_view REPORT_PATH = "C:\\ZK.TXT";

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// A writer on a file system of its own, whose faults each case sets.
struct FaultyWriter {
  FaultFileSystem fs;
  ChannelTable channels;
  // Declared last because members are built in order and destroyed in reverse: the file system and
  // the table must exist before the writer is built on them, and must outlast it.
  ColumnWriter writer{fs, channels};

  // Whether the writer is closed, its channel free and no file open.
  ::testing::AssertionResult closed() {
    // The table is asked twice, once for this writer and once for the report channel, so that an
    // entry left behind under either view fails the check.
    if (testing::holds(channels, writer) || channels.in_use(REPORT_CHANNEL)) {
      return ::testing::AssertionFailure() << "the writer holds its channel";
    }
    if (fs.open_count() != 0) return ::testing::AssertionFailure() << "a file is open";
    return ::testing::AssertionSuccess();
  }
};

class ColumnWriterTest : public ::testing::Test, protected FaultyWriter {
 protected:
  // Uses at, not [], so that a missing file throws. With [] it would be created empty and pass for
  // an empty report.
  const std::string& report() { return fs.files.at(std::string(REPORT_PATH)); }
  // The file system's log from entry `from` on.
  std::vector<std::string> log_since(std::size_t from) {
    // Returns a copy, which later steps do not change. `from` is a log size taken earlier in the
    // same case, so it can't lie behind the end.
    return std::vector<std::string>(fs.log.begin() + from, fs.log.end());
  }
};

// Follows the counter through the first lines of a typical report. At column 5, tab_to(42) adds 36
// blanks to reach 41; at column 53, tab_to(2) lies to the left, so the writer ends the line and
// adds one blank.
TEST_F(ColumnWriterTest, WorkedExampleOfAReportStart) {
  const struct {
    std::function<void()> operation;
    int column_after;
  } steps[] = {
      {[&] { writer.end_line(); }, 0},
      {[&] { writer.write_text(" "); }, 1},
      {[&] { writer.write_text("PRICES AT 31 MARCH"); }, 19},
      {[&] { writer.end_line(); }, 0},
      {[&] { writer.end_line(); }, 0},
      {[&] { writer.tab_to(2); }, 1},
      {[&] { writer.write_text("Name"); }, 5},
      {[&] { writer.tab_to(42); }, 41},
      {[&] { writer.write_text("Close"); }, 46},
      {[&] { writer.tab_to(49); }, 48},
      {[&] { writer.write_text("Yield"); }, 53},
      {[&] { writer.tab_to(2); }, 1},
      {[&] { writer.write_text("ABC Fund"); }, 9},
      {[&] { writer.tab_to(42); }, 41},
      {[&] { writer.write_text("12.5"); }, 45},
      {[&] { writer.tab_to(49); }, 48},
      {[&] { writer.write_text("--"); }, 50},
  };
  writer.create("ZK.TXT");
  EXPECT_EQ(writer.column(), 0);
  // Numbering starts at 2 because the create above is step 1.
  int step = 2;
  for (const auto& s : steps) {
    SCOPED_TRACE("step " + std::to_string(step++));
    s.operation();
    EXPECT_EQ(writer.column(), s.column_after);
  }
  writer.close();
  const std::string expected = "\r\n PRICES AT 31 MARCH\r\n\r\n Name" + blanks(36) + "Close" +
                               blanks(2) + "Yield\r\n ABC Fund" + blanks(32) + "12.5" + blanks(3) +
                               "--";
  // The size is checked on the expected text itself, to guard the literal: 25 bytes to the end of
  // the blank line, 53 for the heading row, 2 for its line end and 50 for the fund row.
  EXPECT_EQ(expected.size(), 130u);
  EXPECT_EQ(report(), expected);
}

// Column n stands at counter n - 1. A target below 1 acts as 1, and one above 255 is reduced
// modulo 255: 300 becomes 45 and ends at counter 44, 262 becomes 7 and ends at 6, 510 becomes 0
// and so acts as 1. 255 itself is not reduced and gives 254 blanks. A target left of the counter
// starts a new line first.
TEST(ColumnWriterTabTo, ExamplesOfTabToAlone) {
  const struct {
    int column_before;
    int n;
    std::string appended;
    int column_after;
  } cases[] = {
      {0, 1, "", 0},
      {0, 0, "", 0},
      {0, -1, "", 0},
      {0, -32768, "", 0},
      {3, 4, "", 3},
      {3, 10, blanks(6), 9},
      {3, 1, "\r\n", 0},
      {3, 0, "\r\n", 0},
      {3, -5, "\r\n", 0},
      {3, 2, "\r\n ", 1},
      {0, 255, blanks(254), 254},
      {254, 256, "\r\n", 0},
      {0, 300, blanks(44), 44},
      {1, 510, "\r\n", 0},
      {249, 262, "\r\n" + blanks(6), 6},
      {0, 32767, blanks(126), 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column_before) + ", tab_to(" + std::to_string(c.n) +
                 ")");
    FaultyWriter w;
    w.writer.create("ZK.TXT");
    // Brings the counter to its starting value with visible characters, which can't be mistaken
    // for the blanks that tab_to adds. The starting columns stay below 256, so the counter has not
    // wrapped.
    w.writer.write_text(std::string(c.column_before, 'x'));
    ASSERT_EQ(w.writer.column(), c.column_before);
    w.writer.tab_to(c.n);
    EXPECT_EQ(w.writer.column(), c.column_after);
    w.writer.close();
    // Skips the x's written beforehand, leaving only what tab_to put out.
    EXPECT_EQ(w.fs.files.at(std::string(REPORT_PATH)).substr(c.column_before), c.appended);
  }
}

// Tries each target from exactly its own column and from far to its right. For n = 10, counter 9
// adds nothing, while counter 254 adds a line end and 9 blanks.
TEST(ColumnWriterTabTo, TargetsAtAndLeftOfTheCounter) {
  for (int n = 1; n <= 255; ++n) {
    SCOPED_TRACE("tab_to(" + std::to_string(n) + ")");
    std::vector<int> columns = {n - 1};
    // For n = 255 both starting columns are 254, so the second is left out; it would be the same
    // case again.
    if (n - 1 < 254) columns.push_back(254);
    for (const int column : columns) {
      FaultFileSystem fs;
      ChannelTable channels;
      ColumnWriter writer(fs, channels);
      writer.create("ZK.TXT");
      writer.write_text(std::string(column, 'x'));
      writer.tab_to(n);
      writer.close();
      const std::string appended = fs.files.at(std::string(REPORT_PATH)).substr(column);
      if (column == n - 1) {
        EXPECT_EQ(appended, "");
      } else {
        EXPECT_EQ(appended, "\r\n" + blanks(n - 1));
      }
    }
  }
}

// Shows the two wraps working against each other. The counter runs modulo 256, so 251 + 10 gives
// 5; the target runs modulo 255, so 264 becomes 9, which is counter 8. Three blanks follow and no
// line end, although the line already holds 261 characters.
TEST_F(ColumnWriterTest, TabStopsOfARowWiderThanTheLine) {
  writer.create("ZK.TXT");
  writer.tab_to(252);
  EXPECT_EQ(writer.column(), 251);
  writer.write_text("0123456789");
  EXPECT_EQ(writer.column(), 5);
  writer.tab_to(264);
  EXPECT_EQ(writer.column(), 8);
  writer.write_text("Z");
  writer.close();
  EXPECT_EQ(report(), blanks(251) + "0123456789" + blanks(3) + "Z");
}

// A CR sets the counter to 0, so only "CD" counts. LF and TAB go to the file but leave the counter
// alone: after "\tE" it has moved by one, for the E.
TEST_F(ColumnWriterTest, CounterExamples) {
  writer.create("ZK.TXT");
  writer.write_text("AB\rCD");
  EXPECT_EQ(writer.column(), 2);
  writer.write_text("\n");
  EXPECT_EQ(writer.column(), 2);
  writer.write_text("\tE");
  EXPECT_EQ(writer.column(), 3);
  writer.close();
  EXPECT_EQ(report(), "AB\rCD\n\tE");
}

TEST(ColumnWriterCounter, EveryByteCountsOneColumnFrom20hUp) {
  // An int counter is needed to get past 255 and end the loop; a byte-sized one would wrap to 0.
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    FaultyWriter w;
    w.writer.create("ZK.TXT");
    const std::string text = "ab"s + static_cast<char>(byte);
    w.writer.write_text(text);
    // The "ab" in front tells the three outcomes apart: CR gives 0, another control byte leaves 2,
    // and any byte from 20h up gives 3, those above 7Fh included.
    const int expected = byte == '\r' ? 0 : byte < 0x20 ? 2 : 3;
    EXPECT_EQ(w.writer.column(), expected);
    w.writer.close();
    EXPECT_EQ(w.fs.files.at(std::string(REPORT_PATH)), text);
  }
}

// The counter is 300 - 256 = 44, then 44 + 211 = 255, the highest value it takes, and one more
// character brings it to 0. The wrap is in the counter alone; no line end enters the file.
TEST_F(ColumnWriterTest, LongTextWrapsTheCounterWithoutALineEnd) {
  writer.create("ZK.TXT");
  writer.write_text(std::string(300, 'x'));
  EXPECT_EQ(writer.column(), 44);
  writer.write_text(std::string(211, 'y'));
  EXPECT_EQ(writer.column(), 255);
  writer.write_text("z");
  EXPECT_EQ(writer.column(), 0);
  writer.close();
  EXPECT_EQ(report(), std::string(300, 'x') + std::string(211, 'y') + "z");
}

TEST_F(ColumnWriterTest, EndLineAndEmptyText) {
  writer.create("ZK.TXT");
  writer.write_text("abc");
  writer.write_text("");
  EXPECT_EQ(writer.column(), 3);
  writer.end_line();
  EXPECT_EQ(writer.column(), 0);
  // Line ends and 1Ah bytes inside a text are stored as they come; 1Ah does not end the report,
  // even as its last byte.
  writer.write_text("\x1A\r\n\x1A");
  writer.close();
  EXPECT_EQ(report(), "abc\r\n\x1A\r\n\x1A");
}

// An older report is emptied even when nothing is written. The cut then falls to close, which must
// do it exactly once and without an empty write.
TEST_F(ColumnWriterTest, CreateAndCloseEmptiesAnExistingFile) {
  fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
  writer.create("zk.txt");
  EXPECT_TRUE(testing::holds(channels, writer));
  EXPECT_TRUE(channels.in_use(REPORT_CHANNEL));
  writer.close();
  EXPECT_EQ(report(), "");
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "truncate"), 1);
  EXPECT_EQ(std::count_if(fs.log.begin(), fs.log.end(),
                          [](const std::string& entry) { return entry.starts_with("write"); }),
            0);
  EXPECT_EQ(fs.log.back(), "close C:\\ZK.TXT");
  EXPECT_TRUE(closed());
}

TEST_F(ColumnWriterTest, CreateAndCloseMakesANewEmptyFile) {
  writer.create("ZK.TXT");
  writer.close();
  ASSERT_EQ(fs.files.count(std::string(REPORT_PATH)), 1u);
  EXPECT_EQ(report(), "");
  EXPECT_NE(std::find(fs.log.begin(), fs.log.end(), "create C:\\ZK.TXT"), fs.log.end());
  EXPECT_EQ(fs.open_count(), 0u);
}

TEST_F(ColumnWriterTest, ExistingFileIsUntouchedUntilTheFirstBlockGoesOut) {
  fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
  writer.create("ZK.TXT");
  // Marks the log here so that the steps of opening don't mix with those of the hand-over checked
  // below.
  const std::size_t after_create = fs.log.size();
  // A full block still waits: no byte has arrived for it yet.
  writer.write_text(std::string(FILE_BLOCK_SIZE - 1, 'a'));
  writer.write_text("b");
  EXPECT_EQ(report(), "OLD REPORT");
  EXPECT_TRUE(log_since(after_create).empty());

  // This byte finds the block full and forces it out: the older content is cut first, then one
  // whole block is written. The "c" itself stays behind in the emptied block until close, which
  // writes it as "write 1".
  writer.write_text("c");
  EXPECT_EQ(log_since(after_create),
            (std::vector<std::string>{"truncate", "write " + std::to_string(FILE_BLOCK_SIZE)}));
  EXPECT_EQ(report(), std::string(FILE_BLOCK_SIZE - 1, 'a') + "b");

  writer.close();
  EXPECT_EQ(log_since(after_create),
            (std::vector<std::string>{"truncate", "write " + std::to_string(FILE_BLOCK_SIZE),
                                      "write 1", "close C:\\ZK.TXT"}));
  EXPECT_EQ(report(), std::string(FILE_BLOCK_SIZE - 1, 'a') + "bc");
}

TEST_F(ColumnWriterTest, ShortReportReachesTheFileOnlyAtClose) {
  fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
  writer.create("ZK.TXT");
  const std::size_t after_create = fs.log.size();
  writer.write_text("new");
  writer.end_line();
  EXPECT_EQ(report(), "OLD REPORT");
  writer.close();
  // The five bytes are "new" and its CR LF, written together at close and only after the cut.
  EXPECT_EQ(log_since(after_create),
            (std::vector<std::string>{"truncate", "write 5", "close C:\\ZK.TXT"}));
  EXPECT_EQ(report(), "new\r\n");
}

TEST_F(ColumnWriterTest, LongTextBehindAHandedOverBlockGoesOutInOneWrite) {
  writer.create("ZK.TXT");
  const std::string text(3 * FILE_BLOCK_SIZE + 5, 'x');
  writer.write_text(text);
  writer.close();
  // The first block fills and goes out; the remaining 2 * FILE_BLOCK_SIZE + 5 bytes are then
  // written straight from the text in one piece instead of block by block. Exactly two entries
  // also show that nothing was left over for close to write.
  EXPECT_EQ(fs.write_sizes, (std::vector<std::size_t>{FILE_BLOCK_SIZE, 2 * FILE_BLOCK_SIZE + 5}));
  EXPECT_EQ(report(), text);
  EXPECT_EQ(writer.column(), text.size() % 256);
}

// Compares a long report with the same rows put together by hand, so that a byte lost, doubled or
// moved at a block boundary shows up. The rows vary in length, which makes the boundaries fall at
// different places within them.
TEST_F(ColumnWriterTest, ReportOfManyBlocksEqualsTheSameBytesUnblocked) {
  writer.create("ZK.TXT");
  std::string expected;
  for (int row = 0; row < 20000; ++row) {
    const std::string cell = "row " + std::to_string(row);
    writer.tab_to(2);
    writer.write_text(cell);
    // The cell starts at counter 1 and holds at most 9 characters, so column 20 always lies to its
    // right and is reached by blanks alone. Row 12 gives one blank, "row 12", 12 blanks and 12
    // letters m.
    writer.tab_to(20);
    writer.write_text(std::string(row % 40, static_cast<char>('a' + row % 26)));
    if (row % 7 == 0) writer.end_line();
    // tab_to(2) begins every row: it ends the line unless the counter stands at 0 already.
    expected +=
        (row == 0 || row % 7 == 1 ? "" : "\r\n") + " "s + cell + blanks(19 - 1 - cell.size()) +
        std::string(row % 40, static_cast<char>('a' + row % 26)) + (row % 7 == 0 ? "\r\n" : "");
  }
  writer.close();
  // Makes sure the text is long enough for the comparison to cross several blocks, should the
  // block size change.
  ASSERT_GT(expected.size(), 5 * FILE_BLOCK_SIZE);
  EXPECT_EQ(report(), expected);
  EXPECT_GT(fs.write_sizes.size(), 4u);
}

TEST_F(ColumnWriterTest, UseAfterCloseFailsWith52AndSecondCloseDoesNothing) {
  writer.create("ZK.TXT");
  writer.write_text("abc");
  writer.close();
  const std::size_t after_close = fs.log.size();
  // A failure number of 0 stands for an operation that ended without a failure.
  EXPECT_EQ(failure_number([&] { writer.close(); }), 0);
  EXPECT_TRUE(log_since(after_close).empty());
  EXPECT_EQ(failure_number([&] { writer.write_text("x"); }), run::BAD_FILE_NAME_OR_NUMBER);
  // An empty text would add no byte, yet it fails as well: the writer checks that it is open
  // before it looks at the text.
  EXPECT_EQ(failure_number([&] { writer.write_text(""); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { writer.end_line(); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { writer.tab_to(10); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(report(), "abc");
}

TEST_F(ColumnWriterTest, WriterNeverCreatedFailsWith52AndClosesQuietly) {
  EXPECT_EQ(failure_number([&] { writer.write_text("x"); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { writer.end_line(); }), run::BAD_FILE_NAME_OR_NUMBER);
  // At counter 0 this target needs no output, so the failure can come only from the writer not
  // being open.
  EXPECT_EQ(failure_number([&] { writer.tab_to(1); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { writer.close(); }), 0);
  EXPECT_TRUE(fs.log.empty());
}

TEST_F(ColumnWriterTest, CreateOfAPathTheReaderHoldsOpenFailsWith55) {
  fs.files["C:\\ZK.CSV"] = "data";
  SequentialReader reader(fs, channels);
  reader.open("ZK.CSV");
  // The lower-case name must be recognised as the path the reader holds. The checks below make
  // sure the refusal leaves the reader usable and the file's content as it was.
  EXPECT_EQ(failure_number([&] { writer.create("zk.csv"); }), run::FILE_ALREADY_OPEN);
  EXPECT_FALSE(testing::holds(channels, writer));
  EXPECT_EQ(fs.files.at("C:\\ZK.CSV"), "data");
  EXPECT_EQ(reader.read_line(), "data");
}

TEST_F(ColumnWriterTest, CreateWhileChannelTwoIsInUseFailsWith55) {
  writer.create("ZK.TXT");
  ColumnWriter second(fs, channels);
  // The second name is a different file, so it is the occupied channel that refuses, not the path.
  // The first writer must keep its entry in the table.
  EXPECT_EQ(failure_number([&] { second.create("OTHER.TXT"); }), run::FILE_ALREADY_OPEN);
  EXPECT_FALSE(testing::holds(channels, second));
  EXPECT_TRUE(testing::holds(channels, writer));
}

TEST_F(ColumnWriterTest, CreateOfAPathOpenOnAnotherChannelFailsWith55) {
  for (const ChannelMode mode : {ChannelMode::reading, ChannelMode::writing}) {
    // A fresh table for each mode, so that channel 5 is free when the entry is made.
    ChannelTable table;
    // Only the table knows of this opening; the file system has no such file open. The refusal
    // therefore has to come from comparing paths in the table, and it applies to readers and
    // writers alike.
    table.enter(5, ChannelEntry{mode, std::string(REPORT_PATH), nullptr, std::nullopt});
    ColumnWriter other(fs, table);
    EXPECT_EQ(failure_number([&] { other.create("ZK.TXT"); }), run::FILE_ALREADY_OPEN);
  }
}

TEST_F(ColumnWriterTest, RefusedNamesFailAsTheFileNameRulesSay) {
  EXPECT_EQ(failure_number([&] { writer.create(""); }), run::BAD_FILE_NAME_OR_NUMBER);
  EXPECT_EQ(failure_number([&] { writer.create("ZK.DAT.TXT"); }), run::BAD_FILE_NAME);
  EXPECT_EQ(failure_number([&] { writer.create("E:ZK.TXT"); }), run::DEVICE_UNAVAILABLE);
  EXPECT_FALSE(testing::holds(channels, writer));
  // The names are judged before the file system is used, so a refused name leaves no step in the
  // log.
  EXPECT_TRUE(fs.log.empty());
}

TEST(ColumnWriterFailures, RefusedCreate) {
  for (const Refusal refusal : testing::refusals_but()) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyWriter w;
    w.fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
    // The older report is there, so it is the opening that gets refused, not the making of a new
    // file. The content must survive, since a cut is not due before the first bytes go out.
    w.fs.open_faults.push_back(
        {std::string(REPORT_PATH), true, FaultFileSystem::EVERY_OPENING, refusal});
    EXPECT_EQ(failure_number([&] { w.writer.create("ZK.TXT"); }),
              expected_failure(RefusedStep::open_report, refusal).number);
    EXPECT_TRUE(w.closed());
    EXPECT_EQ(w.fs.files.at(std::string(REPORT_PATH)), "OLD REPORT");
  }
}

TEST(ColumnWriterFailures, RefusedCreationOfANewFile) {
  for (const Refusal refusal : testing::refusals_but()) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyWriter w;
    // No report exists in this file system, so create has to make one and meets the refusal there.
    w.fs.create_faults[std::string(REPORT_PATH)] = refusal;
    EXPECT_EQ(failure_number([&] { w.writer.create("ZK.TXT"); }),
              expected_failure(RefusedStep::make_report, refusal).number);
    EXPECT_TRUE(w.closed());
  }
}

TEST_F(ColumnWriterTest, NewFileNotFoundWhenOpenedAgainFailsWith53) {
  // The new file is made and then opened by name in a second step; here it is gone in between, and
  // the writer must still let go of its channel.
  fs.created_file_vanishes = true;
  EXPECT_EQ(failure_number([&] { writer.create("ZK.TXT"); }), run::FILE_NOT_FOUND);
  EXPECT_TRUE(closed());
}

TEST_F(ColumnWriterTest, DiskFullKeepsTheBytesTheDiskTookAndClosesTheWriter) {
  fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
  // Room for part of the first block only. The older report is cut, and the first 1000 bytes of
  // the new text take its place.
  fs.disk_room = 1000;
  writer.create("ZK.TXT");
  std::string text;
  // Runs to FILE_BLOCK_SIZE inclusive, one byte more than a block holds, because a block that is
  // just full would still wait. The changing letters make a shifted or repeated piece visible.
  for (std::size_t i = 0; i <= FILE_BLOCK_SIZE; ++i)
    text.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(failure_number([&] { writer.write_text(text); }), run::DISK_FULL);
  EXPECT_EQ(report(), text.substr(0, 1000));
  EXPECT_TRUE(closed());

  // The failure has already closed the writer, so close must neither touch the file again nor
  // report the full disk a second time.
  const std::size_t after_failure = fs.log.size();
  EXPECT_EQ(failure_number([&] { writer.close(); }), 0);
  EXPECT_TRUE(log_since(after_failure).empty());
  EXPECT_EQ(failure_number([&] { writer.write_text("x"); }), run::BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(ColumnWriterTest, DiskFullInTheDirectWriteOfALongText) {
  // The first block fits whole, and the disk fills up 100 bytes into the direct write of the
  // remaining two blocks.
  fs.disk_room = FILE_BLOCK_SIZE + 100;
  writer.create("ZK.TXT");
  std::string text;
  for (std::size_t i = 0; i < 3 * FILE_BLOCK_SIZE; ++i) {
    text.push_back(static_cast<char>('a' + i % 26));
  }
  EXPECT_EQ(failure_number([&] { writer.write_text(text); }), run::DISK_FULL);
  EXPECT_EQ(report(), text.substr(0, FILE_BLOCK_SIZE + 100));
  EXPECT_TRUE(closed());
}

TEST_F(ColumnWriterTest, DiskFullAtCloseKeepsTheBytesTheDiskTook) {
  fs.disk_room = 4;
  writer.create("ZK.TXT");
  writer.write_text("abcdefgh");
  // Eight bytes fit the block, so the full disk is first met here. The file keeps the four that
  // had room.
  EXPECT_EQ(failure_number([&] { writer.close(); }), run::DISK_FULL);
  EXPECT_EQ(report(), "abcd");
  EXPECT_TRUE(closed());
}

// A full disk closes the writer at once (above); an interrupted write and a broken pipe end the
// run without a failure of their own.
TEST(ColumnWriterFailures, RefusedBlockWriteDropsTheBlockAndLeavesTheWriterOpen) {
  for (const Refusal refusal :
       testing::refusals_but({Refusal::disk_full, Refusal::interrupted, Refusal::broken_pipe})) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyWriter w;
    w.writer.create("ZK.TXT");
    w.writer.write_text(std::string(FILE_BLOCK_SIZE, 'a'));
    // Set only after the block is full, so that the next byte's hand-over is the first write to
    // meet the fault.
    w.fs.write_fault = FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, refusal};
    EXPECT_EQ(failure_number([&] { w.writer.write_text("b"); }),
              expected_failure(RefusedStep::write_report, refusal).number);
    EXPECT_TRUE(testing::holds(w.channels, w.writer));
    EXPECT_TRUE(w.channels.in_use(REPORT_CHANNEL));

    // The end of the run closes it: the dropped block does not come back.
    w.fs.write_fault.reset();
    const std::size_t after_failure = w.fs.log.size();
    EXPECT_EQ(failure_number([&] { w.writer.close(); }), 0);
    // Empty, not "b": the refused write loses the byte that triggered it along with the block. If
    // the block were kept, close would now write it, as the fault has been lifted.
    EXPECT_EQ(w.fs.files.at(std::string(REPORT_PATH)), "");
    const std::vector<std::string> rest(w.fs.log.begin() + after_failure, w.fs.log.end());
    EXPECT_EQ(rest.back(), "close C:\\ZK.TXT");
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                            [](const std::string& entry) { return entry.starts_with("write"); }),
              0);
    EXPECT_FALSE(testing::holds(w.channels, w.writer));
  }
}

// The cut of an older report, due with the first block, is refused: the older report stays.
TEST(ColumnWriterFailures, RefusedCutLeavesTheOlderReport) {
  for (const Refusal refusal :
       testing::refusals_but({Refusal::interrupted, Refusal::broken_pipe})) {
    SCOPED_TRACE(testing::refusal_name(refusal));
    FaultyWriter w;
    w.fs.files[std::string(REPORT_PATH)] = "OLD REPORT";
    w.fs.truncate_refusal = refusal;
    w.writer.create("ZK.TXT");
    w.writer.write_text(std::string(FILE_BLOCK_SIZE, 'a'));
    EXPECT_EQ(failure_number([&] { w.writer.write_text("b"); }),
              expected_failure(RefusedStep::cut_report, refusal).number);
    EXPECT_EQ(w.fs.files.at(std::string(REPORT_PATH)), "OLD REPORT");
    // The cut comes before the first write. Once it is refused nothing may be written, or new
    // bytes would land on top of the older report.
    EXPECT_EQ(w.fs.writes, 0);
  }
}

// The last hand-over refused inside close, or the closing itself: the file is closed all the
// same. An interrupted or broken last hand-over ends the run without a failure of its own.
TEST(ColumnWriterFailures, RefusedWriteOrCloseInsideCloseStillClosesTheFile) {
  // Both ways for close to fail are run through one loop, because the failure expected is that of
  // the same step, close_report, whether the write or the closing is refused.
  struct Case {
    bool write_refused;  // else the closing itself is refused
    Refusal refusal;
  };
  std::vector<Case> cases;
  for (const Refusal refusal :
       testing::refusals_but({Refusal::interrupted, Refusal::broken_pipe})) {
    cases.push_back({true, refusal});
  }
  for (const Refusal refusal : testing::refusals_but()) cases.push_back({false, refusal});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.write_refused ? "write " : "close ") +
                 testing::refusal_name(c.refusal));
    FaultyWriter w;
    w.writer.create("ZK.TXT");
    // Short enough to stay in the block, so the only write is the one that close makes.
    w.writer.write_text("abc");
    if (c.write_refused) {
      w.fs.write_fault = FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, c.refusal};
    } else {
      w.fs.close_faults[std::string(REPORT_PATH)] = c.refusal;
    }
    EXPECT_EQ(failure_number([&] { w.writer.close(); }),
              expected_failure(RefusedStep::close_report, c.refusal).number);
    EXPECT_TRUE(w.closed());
  }
}

TEST(ColumnWriterCreate, RefusesTheFileTheReaderHoldsUnderAnotherName) {
  FaultFileSystem fs;
  ChannelTable channels;
  SequentialReader reader(fs, channels);
  ColumnWriter writer(fs, channels);
  fs.files["C:\\ZK"] = "title\r\nName\r\nA\r\n";
  // The two paths differ as text, so comparing names in the channel table can't find the clash;
  // the writer has to recognise that both lead to one file.
  fs.links["C:\\ZK.TXT"] = "C:\\ZK";  // a second name of the same file
  reader.open("ZK");

  EXPECT_EQ(failure_number([&] { writer.create("ZK.TXT"); }), run::FILE_ALREADY_OPEN);
  EXPECT_FALSE(testing::holds(channels, writer));
  EXPECT_EQ(fs.files["C:\\ZK"], "title\r\nName\r\nA\r\n");
  // The refusal must come before any cut, since cutting through the second name would empty the
  // file the reader is still reading.
  for (const std::string& step : fs.log) EXPECT_NE(step, "truncate");
}

}  // namespace
}  // namespace de103::datafile

namespace de103::datafile {
namespace {

TEST_F(ColumnWriterTest, MeasuredInPlacesTheCounterCountsTheCharactersOfUtf8) {
  // In places, a character counts by its width: an accented letter is 1, a combining accent 0, a
  // Chinese character or an emoji 2, and each byte that is not valid UTF-8 is 1. Control
  // characters still add nothing, so the 60 NULs leave 100 + 2 = 102. The literal "Est\xC3\xA9" is
  // split before its "e" because the hex escape would otherwise take that letter as another digit.
  const struct {
    std::string text;
    int column_after;  // from a fresh line
  } cases[] = {
      {"Fund", 4},
      {"Est\xC3\xA9"
       "e",
       5},
      {"e\xCC\x81", 1},
      {"\xE4\xB8\xAD\xE5\x9B\xBD", 4},
      {"\xF0\x9F\x93\x88 up", 5},
      {"\xFF\xFE", 2},
      {"a\tb", 2},
      {"\xE4\xB8\xAD\r\xC3\xA9", 1},  // a CR sets it to 0
      {std::string(100, 'x') + std::string(60, '\0') + "\xE4\xB8\xAD", 102},
  };
  for (const auto& c : cases) {
    writer.create("ZK.TXT");
    writer.measure_in(TextMeasure::places);
    writer.write_text(c.text);
    EXPECT_EQ(writer.column(), c.column_after) << ::testing::PrintToString(c.text);
    // The same through a span into the block.
    writer.end_line();
    ColumnWriter::PlacesSpan span;
    ASSERT_TRUE(writer.begin_span(c.text.size() + 64, span));
    // write_readable_text may look up to READ_AHEAD bytes past its text, so that memory must
    // exist. The view passed below ends at the text itself, and the blanks are neither written nor
    // counted.
    std::string padded = c.text + std::string(ColumnWriter::READ_AHEAD, ' ');
    span.write_readable_text(std::string_view(padded.data(), c.text.size()));
    // The span has to be ended before the writer is asked for its column, as this is what brings
    // the counter up to date with the text written through the span.
    writer.end_span(span);
    EXPECT_EQ(writer.column(), c.column_after) << ::testing::PrintToString(c.text);
    writer.close();
    // A new report counts in bytes again.
    writer.create("ZK.TXT");
    writer.write_text(c.text);
    // The measure belongs to one report: create sets it back, so a caller that wants places has to
    // ask again after each create.
    EXPECT_EQ(writer.measure(), TextMeasure::bytes);
    writer.close();
  }
  // The counter wraps from 255 to 0 as in bytes.
  writer.create("ZK.TXT");
  writer.measure_in(TextMeasure::places);
  std::string wide;
  // 130 characters of two places each make 260, which wraps to 4; counted as bytes, the 390 would
  // give 134. tab_to(10) then needs 5 blanks to reach counter 9, which are the blanks at the end
  // of the report.
  for (int i = 0; i < 130; ++i) wide += "\xE4\xB8\xAD";
  writer.write_text(wide);
  EXPECT_EQ(writer.column(), 260 % 256);
  writer.tab_to(10);
  EXPECT_EQ(writer.column(), 9);
  writer.close();
  EXPECT_EQ(report(), wide + "     ");
}

}  // namespace
}  // namespace de103::datafile
