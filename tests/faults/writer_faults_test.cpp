// Whole runs whose writing of the report fails: each failure of the writer's tables, in create,
// in a block write, in the last hand-over at close and in the closing itself. The report names
// the failure, the exit code is 255, every file is closed, and the report file holds what the
// rules say survives.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "conversion/run_frame.h"
#include "datafile/block_size.h"
#include "datafile/channel_table.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "faults/fault_run.h"
#include "support/open_channels.h"

namespace de103::faults {
namespace {

using platform::Refusal;
using testing::FaultFileSystem;

constexpr std::size_t BLOCK = datafile::FILE_BLOCK_SIZE;

// An input whose report runs over more than three blocks, and that report.
const std::string& large_input() {
  static const std::string input = EvenInput::of(4000);
  return input;
}
const std::string& large_report() {
  static const std::string report = clean_report(large_input());
  return report;
}

std::string small_input() {
  return "Fund prices\r\nName,Ticker\r\nAlpha Fund,AF\r\n";
}

// Writes 1 to 3 of its report are full blocks inside pass 3; write 4 is the last hand-over,
// inside close, of more than half a block.
TEST(LargeReport, RunsOverMoreThanThreeBlocks) {
  EXPECT_EQ(large_report().size() / BLOCK, 3u);
  EXPECT_GT(large_report().size() % BLOCK, BLOCK / 2);
}

// --- create -----------------------------------------------------------------------------------

// An existing report that may not be opened for writing stays as it was. Every refusal but a
// missing file (the report is made then), a full disk (met when it is made) and those met only
// in a transfer (an interruption, a broken pipe).
const std::vector<Refusal> EXISTING_REPORT_REFUSALS = testing::refusals_but(
    {Refusal::file_not_found, Refusal::disk_full, Refusal::interrupted, Refusal::broken_pipe});

class RefusedReportOpen : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedReportOpen, LeavesTheOlderReportAndClosesTheInput) {
  const Refusal refusal = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = small_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.open_faults.push_back({REPORT_PATH, true, FaultFileSystem::EVERY_OPENING, refusal});

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::open_report, refusal)}));
  EXPECT_EQ(run.report(), OLD_REPORT);
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReportOpen, ::testing::ValuesIn(EXISTING_REPORT_REFUSALS),
                         [](const auto& info) { return std::string(refusal_name(info.param)); });

// A new report that cannot be made: nothing is left behind. Every refusal but a missing file,
// a sharing violation (met when an existing report is opened) and those met only in a transfer;
// a full disk has no room for another entry.
const std::vector<Refusal> NEW_REPORT_REFUSALS =
    testing::refusals_but({Refusal::file_not_found, Refusal::sharing_violation,
                           Refusal::interrupted, Refusal::broken_pipe});

class RefusedReportCreation : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedReportCreation, LeavesNoReportAndClosesTheInput) {
  const Refusal refusal = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = small_input();
  run.fs.create_faults[REPORT_PATH] = refusal;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::make_report, refusal)}));
  EXPECT_EQ(run.report(), "<none>");
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReportCreation, ::testing::ValuesIn(NEW_REPORT_REFUSALS),
                         [](const auto& info) { return std::string(refusal_name(info.param)); });

TEST(ReportCreation, NewFileNotFoundWhenOpenedAgainFailsWithFileNotFound) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = small_input();
  run.fs.created_file_vanishes = true;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"File not found"}));
  EXPECT_EQ(run.report(), "<none>");
  EXPECT_TRUE(run.fs.all_closed());
}

// The report's name reaches the input by a second name: nothing is cut.
TEST(ReportCreation, ReportNameReachingTheInputFailsWithFileAlreadyOpen) {
  FaultRun run;
  run.typed = "ZK\r\r";
  run.fs.files["C:\\ZK"] = small_input();
  run.fs.links[REPORT_PATH] = "C:\\ZK";

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, "ENTER INPUT .CSV FILE NAME? ZK\r\n", {"File already open"}));
  EXPECT_EQ(run.fs.files.at("C:\\ZK"), small_input());
  EXPECT_TRUE(run.fs.all_closed());
  for (const std::string& step : run.fs.log) {
    EXPECT_NE(step, "truncate");
    EXPECT_FALSE(step.starts_with("write"));
  }
}

// --- A full disk ------------------------------------------------------------------------------

struct RoomCase {
  const char* name;
  std::size_t room;
  Refusal answer;  // what the short write says besides its count
};

void PrintTo(const RoomCase& c, std::ostream* os) {
  *os << c.name;
}

class FullDisk : public ::testing::TestWithParam<RoomCase> {};

// The writer is closed at once; of the failed block the bytes the disk took stay; the older
// report was cut before the first block went out.
TEST_P(FullDisk, KeepsTheBytesTheDiskTook) {
  const RoomCase& c = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.disk_room = c.room;
  run.fs.full_disk = c.answer;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Disk full"}));
  EXPECT_EQ(run.report(), large_report().substr(0, c.room));
  EXPECT_TRUE(run.fs.all_closed());
  // Nothing is written after the write that found the disk full.
  EXPECT_EQ(static_cast<std::size_t>(run.fs.writes), c.room / BLOCK + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, FullDisk,
    ::testing::Values(RoomCase{"NoRoomAtAll", 0, Refusal::disk_full},
                      RoomCase{"OneByte", 1, Refusal::disk_full},
                      RoomCase{"OneByteBeforeABlockBoundary", BLOCK - 1, Refusal::disk_full},
                      RoomCase{"AtABlockBoundary", BLOCK, Refusal::disk_full},
                      RoomCase{"OneByteAfterABlockBoundary", BLOCK + 1, Refusal::disk_full},
                      RoomCase{"AtTheThirdBoundary", 3 * BLOCK, Refusal::disk_full},
                      RoomCase{"ShortCountAloneBeforeABoundary", BLOCK - 1, Refusal::none},
                      RoomCase{"ShortCountAloneAfterABoundary", 2 * BLOCK + 7, Refusal::none}),
    [](const auto& info) { return std::string(info.param.name); });

// The last hand-over, at close, is the one cut short: the input is closed already.
TEST(FullDiskAtClose, KeepsTheBytesTheDiskTookOfTheLastBlock) {
  for (const std::size_t short_by : {std::size_t{1}, large_report().size() % BLOCK / 2}) {
    SCOPED_TRACE(short_by);
    const std::size_t room = large_report().size() - short_by;
    FaultRun run;
    run.fs.files[INPUT_PATH] = large_input();
    run.fs.disk_room = room;

    EXPECT_EQ(run.run(), 255);
    EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Disk full"}));
    EXPECT_EQ(run.report(), large_report().substr(0, room));
    EXPECT_TRUE(run.fs.all_closed());
  }
}

TEST(FullDiskAtClose, RoomForTheWholeReportIsNoFailure) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.disk_room = large_report().size();

  EXPECT_EQ(run.run(), 0) << run.out;
  EXPECT_EQ(run.report(), large_report());
}

// A text of several blocks behind a full block goes to the disk in one direct write; the disk
// fills inside it. No field can be that long, so the writer is driven here inside the run's
// frame, with the input open beside it.
TEST(FullDiskInADirectWrite, KeepsTheBytesTheDiskTookOfTheLongText) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = testing::FaultFileSystem::threads_from_environment();
  fs.files[INPUT_PATH] = small_input();
  fs.disk_room = BLOCK + BLOCK / 2 + 3;
  testing::ScriptedInput in;
  testing::CapturedOutput out;
  console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
  console::StreamKeyInput keys(in);
  console::Console console(output, keys);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  conversion::RunFrame frame(console, channels, false);
  std::string text;
  for (std::size_t i = 0; i < 3 * BLOCK; ++i) text.push_back(static_cast<char>('a' + i % 26));
  const std::string first_block(BLOCK, 'x');

  const int code = frame.execute([&] {
    reader.open("ZK.CSV");
    writer.create("ZK.TXT");
    writer.write_text(first_block);
    writer.write_text(text);
  });

  EXPECT_EQ(code, 255);
  EXPECT_TRUE(std::regex_match(
      out.log, std::regex("\r\nDisk full in line No line number in module DE103    at address "
                          "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << out.log;
  EXPECT_EQ(fs.files.at(REPORT_PATH), first_block + text.substr(0, BLOCK / 2 + 3));
  EXPECT_EQ(fs.writes, 2);  // the block, then the rest of the text whole
  EXPECT_TRUE(fs.all_closed());
  EXPECT_FALSE(testing::holds(channels, reader));
  EXPECT_FALSE(testing::holds(channels, writer));
}

// --- A refused block write --------------------------------------------------------------------

const Refusal WRITE_REFUSALS[] = {
    Refusal::sharing_violation, Refusal::access_denied,  Refusal::other,
    Refusal::write_protected,   Refusal::not_ready,      Refusal::unknown_media,
    Refusal::write_fault,       Refusal::no_such_device, Refusal::hardware,
};

class RefusedBlockWrite : public ::testing::TestWithParam<std::tuple<Refusal, int>> {};

// The failed block's bytes are dropped; the writer stays open until the end of the run closes
// it, which writes nothing more. A refusal of the last hand-over, inside close, leaves the file
// closed all the same.
TEST_P(RefusedBlockWrite, DropsTheBlockAndWritesNothingMore) {
  const auto& [refusal, write_number] = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.write_fault = FaultFileSystem::WriteFault{write_number, refusal};

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::write_report, refusal)}));
  EXPECT_EQ(run.report(), large_report().substr(0, (write_number - 1) * BLOCK));
  EXPECT_EQ(run.fs.writes, write_number);
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedBlockWrite,
                         ::testing::Combine(::testing::ValuesIn(WRITE_REFUSALS),
                                            ::testing::Values(1, 2, 4)),
                         [](const auto& info) {
                           return std::string(refusal_name(std::get<0>(info.param))) + "AtWrite" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The cut of an older report, due with the first block, is refused: it stays as it was.
TEST(RefusedCut, LeavesTheOlderReport) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.truncate_refusal = Refusal::other;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::cut_report, Refusal::other)}));
  EXPECT_EQ(run.report(), OLD_REPORT);
  EXPECT_EQ(run.fs.writes, 0);
  EXPECT_TRUE(run.fs.all_closed());
}

// --- A refused close --------------------------------------------------------------------------

const Refusal CLOSE_REFUSALS[] = {
    Refusal::sharing_violation, Refusal::other,       Refusal::write_protected,
    Refusal::not_ready,         Refusal::write_fault, Refusal::hardware,
};

class RefusedClose : public ::testing::TestWithParam<Refusal> {};

// Every byte was handed over before the closing was refused: the report is whole, the run
// fails all the same.
TEST_P(RefusedClose, KeepsTheWholeReportAndFails) {
  const Refusal refusal = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.close_faults[REPORT_PATH] = refusal;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(
      ends_with_reports(run.out, ANSWERED, {message_of(RefusedStep::close_report, refusal)}));
  EXPECT_EQ(run.report(), large_report());
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedClose, ::testing::ValuesIn(CLOSE_REFUSALS),
                         [](const auto& info) { return std::string(refusal_name(info.param)); });

// --- A failure while closing, below the first -------------------------------------------------

// A read fails in the middle of pass 3; then the end of the run closes the report, whose last
// hand-over or closing fails too: both are reported, the second below the first, and the
// report keeps what reached the disk.
TEST(FailureWhileClosing, IsReportedBelowTheFirst) {
  const int records_read = 2500;
  const std::string rows =
      clean_report(large_input().substr(0, EvenInput::offset_of(records_read)));
  ASSERT_GT(rows.size(), 2 * BLOCK);
  ASSERT_LT(rows.size(), 3 * BLOCK);
  const struct {
    const char* name;
    std::optional<std::size_t> room;
    std::optional<Refusal> close_refusal;
    std::optional<int> refused_write;
    std::string_view second_message;
    std::string report;
  } cases[] = {
      {"DiskFullInTheLastHandOver", rows.size() - 10, std::nullopt, std::nullopt, "Disk full",
       rows.substr(0, rows.size() - 10)},
      {"ClosingRefused", std::nullopt, Refusal::other, std::nullopt,
       message_of(RefusedStep::close_report, Refusal::other), rows},
      {"LastHandOverRefused", std::nullopt, std::nullopt, 3,
       message_of(RefusedStep::write_report, Refusal::sharing_violation),
       rows.substr(0, 2 * BLOCK)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultRun run;
    run.fs.files[INPUT_PATH] = large_input();
    run.fs.read_fault = FaultFileSystem::ReadFault{
        INPUT_PATH, 3, EvenInput::offset_of(records_read), Refusal::not_ready};
    run.fs.disk_room = c.room;
    if (c.close_refusal) run.fs.close_faults[REPORT_PATH] = *c.close_refusal;
    if (c.refused_write) {
      run.fs.write_fault =
          FaultFileSystem::WriteFault{*c.refused_write, Refusal::sharing_violation};
    }

    EXPECT_EQ(run.run(), 255);
    EXPECT_TRUE(ends_with_reports(
        run.out, ANSWERED,
        {message_of(RefusedStep::read_input, Refusal::not_ready), c.second_message}));
    EXPECT_EQ(run.report(), c.report);
    EXPECT_TRUE(run.fs.all_closed());
  }
}

// A block write refused in the middle of pass 3 leaves the writer open; the end of the run
// closes it, and that closing is refused too: two reports.
TEST(FailureWhileClosing, AfterARefusedBlockWrite) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.write_fault = FaultFileSystem::WriteFault{2, Refusal::sharing_violation};
  run.fs.close_faults[REPORT_PATH] = Refusal::hardware;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED,
                                {message_of(RefusedStep::write_report, Refusal::sharing_violation),
                                 message_of(RefusedStep::close_report, Refusal::hardware)}));
  EXPECT_EQ(run.report(), large_report().substr(0, BLOCK));
  EXPECT_EQ(run.fs.writes, 2);
  EXPECT_TRUE(run.fs.all_closed());
}

}  // namespace
}  // namespace de103::faults
