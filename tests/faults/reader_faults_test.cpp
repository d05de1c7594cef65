// Whole runs whose reading of the input fails: each failure of the reader's table, in the pass
// where it strikes. The report names the failure, the exit code is 255, every file is closed,
// and the report file holds what the rules say: an older report untouched when the failure
// comes before pass 3 has written anything, else exactly what pass 3 wrote before it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "datafile/block_size.h"
#include "datafile/field_rules.h"
#include "faults/fault_run.h"

namespace de103::faults {
namespace {

using platform::Refusal;
using testing::FaultFileSystem;

std::string example_input() {
  return "Fund prices\r\nName,Ticker,Price\r\nAlpha Fund,AF,1.5\r\nBeta Fund,BF,\r\n";
}

// --- Refused opens ----------------------------------------------------------------------------

// The refusals that whole runs meet at each step; the unit tests of the reader meet them all.
const Refusal OPEN_REFUSALS[] = {
    Refusal::path_not_found, Refusal::file_not_found,
    Refusal::no_free_handle, Refusal::sharing_violation,
    Refusal::access_denied,  Refusal::not_ready,
    Refusal::unknown_media,  Refusal::no_such_device,
    Refusal::hardware,       Refusal::other,
};

// Which opening of the input is refused: pass 1, 2 or 3 (pass 3 opens it before the report).
class RefusedOpen : public ::testing::TestWithParam<std::tuple<Refusal, int>> {};

TEST_P(RefusedOpen, EndsTheRunAndLeavesAnOlderReportUntouched) {
  const auto& [refusal, opening] = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = example_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.open_faults.push_back({INPUT_PATH, false, opening, refusal});

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::open_input, refusal)}));
  EXPECT_EQ(run.report(), OLD_REPORT);
  EXPECT_TRUE(run.fs.all_closed());
  for (const std::string& step : run.fs.log) EXPECT_NE(step, "truncate");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedOpen,
                         ::testing::Combine(::testing::ValuesIn(OPEN_REFUSALS),
                                            ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                           return std::string(refusal_name(std::get<0>(info.param))) + "InPass" +
                                  std::to_string(std::get<1>(info.param));
                         });

// --- Refused reads ----------------------------------------------------------------------------

const Refusal READ_REFUSALS[] = {
    Refusal::sharing_violation, Refusal::access_denied,  Refusal::other,    Refusal::not_ready,
    Refusal::unknown_media,     Refusal::no_such_device, Refusal::hardware,
};

class RefusedRead : public ::testing::TestWithParam<std::tuple<Refusal, int>> {};

// The first read of the pass is refused: in passes 1 and 2 the older report stays as it was;
// in pass 3 the report has been created, and closing it at the end of the run cuts it to
// length 0 (nothing had been written).
TEST_P(RefusedRead, EndsTheRunWhereverItStrikes) {
  const auto& [refusal, opening] = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = example_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.read_fault = FaultFileSystem::ReadFault{INPUT_PATH, opening, 0, refusal};

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::read_input, refusal)}));
  EXPECT_EQ(run.report(), opening < 3 ? std::string(OLD_REPORT) : "");
  EXPECT_TRUE(run.fs.all_closed());
  EXPECT_EQ(run.fs.files.at(INPUT_PATH), example_input());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRead,
                         ::testing::Combine(::testing::ValuesIn(READ_REFUSALS),
                                            ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                           return std::string(refusal_name(std::get<0>(info.param))) + "InPass" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A read refused in the middle of pass 3: the report keeps every row written before it, which
// is the report of the records read whole before it; the block still waiting is handed over
// when the end of the run closes the report.
TEST(RefusedReadInPassThree, LeavesTheRowsOfTheRecordsReadWholeBeforeIt) {
  constexpr int RECORDS = 4000;
  const std::string input = EvenInput::of(RECORDS);
  const std::size_t block = datafile::FILE_BLOCK_SIZE;
  ASSERT_LT(EvenInput::offset_of(1984), block);
  ASSERT_GT(EvenInput::offset_of(1985), block);
  const struct {
    std::size_t from;  // the first byte of the file that is not delivered
    int records_read;
  } cases[] = {
      {EvenInput::offset_of(1), 1},
      {EvenInput::offset_of(19), 19},  // behind the last record of a block of 19 rows
      {EvenInput::offset_of(20) + 5, 20},
      {block, 1984},  // at the end of the first block of the file
      {EvenInput::offset_of(1985), 1985},
      {EvenInput::offset_of(RECORDS - 1), RECORDS - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    FaultRun run;
    run.fs.files[INPUT_PATH] = input;
    run.fs.read_fault = FaultFileSystem::ReadFault{INPUT_PATH, 3, c.from, Refusal::hardware};

    EXPECT_EQ(run.run(), 255);
    EXPECT_TRUE(ends_with_reports(run.out, ANSWERED,
                                  {message_of(RefusedStep::read_input, Refusal::hardware)}));
    EXPECT_EQ(run.report(), clean_report(input.substr(0, EvenInput::offset_of(c.records_read))));
    EXPECT_TRUE(run.fs.all_closed());
  }
}

// A read that the device refuses once, and would answer when asked again, ends the run in the
// pass that met it, whichever thread met it: the report keeps the rows of the records read
// whole in front of the refused read.
TEST(ReadRefusedOnce, EndsTheRunInThePassThatMetIt) {
  constexpr int RECORDS = 8000;
  const std::string input = EvenInput::of(RECORDS);
  const std::size_t block = datafile::FILE_BLOCK_SIZE;
  ASSERT_GT(input.size(), 4 * block);
  for (const int pass : {2, 3}) {
    for (const std::size_t byte : {block + 7, 2 * block, input.size() / 2, input.size() - 2}) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", byte " + std::to_string(byte));
      FaultRun run;
      run.fs.files[INPUT_PATH] = input;
      run.fs.one_time_read_fault =
          FaultFileSystem::OneTimeReadFault{INPUT_PATH, pass, byte, Refusal::hardware};

      EXPECT_EQ(run.run(), 255);
      EXPECT_TRUE(ends_with_reports(run.out, ANSWERED,
                                    {message_of(RefusedStep::read_input, Refusal::hardware)}));
      ASSERT_TRUE(run.fs.one_time_read_fault_met);
      const std::size_t refused_at = run.fs.one_time_read_fault_position;
      if (pass == 2) {
        EXPECT_EQ(run.report(), "<none>");
      } else {
        const int whole =
            static_cast<int>((refused_at - EvenInput::offset_of(0)) / EvenInput::RECORD_SIZE);
        EXPECT_EQ(run.report(), clean_report(input.substr(0, EvenInput::offset_of(whole))));
      }
      EXPECT_TRUE(run.fs.all_closed());
    }
  }
}

// --- The names and the data -------------------------------------------------------------------

struct AnswerCase {
  const char* name;
  const char* typed;
  bool current_directory_fails;
  const char* message;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedName : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RefusedName, FailsBeforeAnyFileIsOpened) {
  const AnswerCase& c = GetParam();
  FaultRun run;
  run.typed = std::string(c.typed) + "\r\r";
  run.fs.files[INPUT_PATH] = example_input();
  run.fs.current_fails = c.current_directory_fails;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(
      run.out, "ENTER INPUT .CSV FILE NAME? " + std::string(c.typed) + "\r\n", {c.message}));
  EXPECT_TRUE(run.fs.log.empty()) << ::testing::PrintToString(run.fs.log);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedName,
    ::testing::Values(AnswerCase{"Empty", "", false, "Bad file name or number"},
                      AnswerCase{"RefusedByte", "ZK*.CSV", false, "Bad file name"},
                      AnswerCase{"UpFromTheRoot", "..\\ZK.CSV", false, "Bad file name"},
                      AnswerCase{"OtherDrive", "D:ZK.CSV", false, "Device unavailable"},
                      AnswerCase{"NoCurrentDirectory", "ZK.CSV", true, "Device unavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that reaches the gathering limit fails with 5 at once, however long the file: an
// endless file without a CR is read no further than the limit needs.
TEST(HostileInput, EndlessLineWithoutALineEndFailsAtTheGatheringLimit) {
  for (const char* pattern : {"x", "no line end, ", "\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(pattern)));
    FaultRun run;
    run.fs.generated[INPUT_PATH] = {pattern, std::uint64_t{1} << 40};

    EXPECT_EQ(run.run(), 255);
    EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Illegal function call"}));
    EXPECT_LE(run.fs.bytes_read, datafile::FILE_BLOCK_SIZE);
    EXPECT_TRUE(run.fs.all_closed());
    EXPECT_EQ(run.report(), "<none>");
  }
}

// A quoted field that never closes gathers the rest of the file, up to the limit.
TEST(HostileInput, QuotedFieldThatNeverClosesFailsAtTheGatheringLimit) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = "T\r\nName,Value\r\n\"open" + std::string(40000, 'q');

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Illegal function call"}));
  EXPECT_EQ(run.report(), "<none>");  // pass 2 meets it, before the report is made
}

// One byte less than the limit is read whole.
TEST(HostileInput, LineOfOneByteBelowTheLimitIsATitle) {
  const std::string title(datafile::GATHER_LIMIT - 1, 't');
  FaultRun run;
  run.fs.files[INPUT_PATH] = title + "\r\nA\r\n1\r\n";

  EXPECT_EQ(run.run(), 0) << run.out;
  EXPECT_EQ(run.report(), "\r\n " + title + "\r\n\r\n A\r\n 1");
}

}  // namespace
}  // namespace de103::faults
