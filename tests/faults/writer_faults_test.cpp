// Whole runs whose writing of the report fails: each failure of the writer's tables, in create,
// in a block write, in the last hand-over at close and in the closing itself. The report names
// the failure, the exit code is 255, every file is closed, and the report file holds what the
// rules say survives.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <string>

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

// An existing report that may not be opened for writing stays as it was.
const RefusalCase EXISTING_REPORT_REFUSALS[] = {
    {"PathNotFound", Refusal::path_not_found, "Path not found"},
    {"NoFreeHandle", Refusal::no_free_handle, "Too many files"},
    {"SharingViolation", Refusal::sharing_violation, "Permission denied"},
    {"AccessDenied", Refusal::access_denied, "Path/File access error"},
    {"WriteProtected", Refusal::write_protected, "Permission denied"},
    {"NotReady", Refusal::not_ready, "Disk not ready"},
    {"UnknownMedia", Refusal::unknown_media, "Disk-media error"},
    {"WriteFault", Refusal::write_fault, "Device fault"},
    {"NoSuchDevice", Refusal::no_such_device, "Device unavailable"},
    {"Hardware", Refusal::hardware, "Device I/O error"},
    {"Other", Refusal::other, "Too many files"},
};

class RefusedReportOpen : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedReportOpen, LeavesTheOlderReportAndClosesTheInput) {
  const RefusalCase& c = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = small_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.open_faults.push_back({REPORT_PATH, true, FaultFileSystem::EVERY_OPENING, c.refusal});

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {c.message}));
  EXPECT_EQ(run.report(), OLD_REPORT);
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReportOpen, ::testing::ValuesIn(EXISTING_REPORT_REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

// A new report that cannot be made: nothing is left behind.
const RefusalCase NEW_REPORT_REFUSALS[] = {
    {"PathNotFound", Refusal::path_not_found, "Path not found"},
    {"NoRoomForAnEntry", Refusal::disk_full, "Too many files"},
    {"AccessDenied", Refusal::access_denied, "Path/File access error"},
    {"WriteProtected", Refusal::write_protected, "Permission denied"},
    {"NotReady", Refusal::not_ready, "Disk not ready"},
    {"UnknownMedia", Refusal::unknown_media, "Disk-media error"},
    {"WriteFault", Refusal::write_fault, "Device fault"},
    {"NoSuchDevice", Refusal::no_such_device, "Device unavailable"},
    {"Hardware", Refusal::hardware, "Device I/O error"},
    {"NoFreeHandle", Refusal::no_free_handle, "Too many files"},
    {"Other", Refusal::other, "Too many files"},
};

class RefusedReportCreation : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedReportCreation, LeavesNoReportAndClosesTheInput) {
  const RefusalCase& c = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = small_input();
  run.fs.create_faults[REPORT_PATH] = c.refusal;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {c.message}));
  EXPECT_EQ(run.report(), "<none>");
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReportCreation, ::testing::ValuesIn(NEW_REPORT_REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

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

const RefusalCase WRITE_REFUSALS[] = {
    {"SharingViolation", Refusal::sharing_violation, "Permission denied"},
    {"AccessDenied", Refusal::access_denied, "Path/File access error"},
    {"Other", Refusal::other, "Path/File access error"},
    {"WriteProtected", Refusal::write_protected, "Permission denied"},
    {"NotReady", Refusal::not_ready, "Disk not ready"},
    {"UnknownMedia", Refusal::unknown_media, "Disk-media error"},
    {"WriteFault", Refusal::write_fault, "Device fault"},
    {"NoSuchDevice", Refusal::no_such_device, "Device unavailable"},
    {"Hardware", Refusal::hardware, "Device I/O error"},
};

class RefusedBlockWrite : public ::testing::TestWithParam<std::tuple<RefusalCase, int>> {};

// The failed block's bytes are dropped; the writer stays open until the end of the run closes
// it, which writes nothing more. A refusal of the last hand-over, inside close, leaves the file
// closed all the same.
TEST_P(RefusedBlockWrite, DropsTheBlockAndWritesNothingMore) {
  const auto& [c, write_number] = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.write_fault = FaultFileSystem::WriteFault{write_number, c.refusal};

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {c.message}));
  EXPECT_EQ(run.report(), large_report().substr(0, (write_number - 1) * BLOCK));
  EXPECT_EQ(run.fs.writes, write_number);
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedBlockWrite,
                         ::testing::Combine(::testing::ValuesIn(WRITE_REFUSALS),
                                            ::testing::Values(1, 2, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "AtWrite" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The cut of an older report, due with the first block, is refused: it stays as it was.
TEST(RefusedCut, LeavesTheOlderReport) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  run.fs.truncate_refusal = Refusal::other;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Path/File access error"}));
  EXPECT_EQ(run.report(), OLD_REPORT);
  EXPECT_EQ(run.fs.writes, 0);
  EXPECT_TRUE(run.fs.all_closed());
}

// --- A refused close --------------------------------------------------------------------------

const RefusalCase CLOSE_REFUSALS[] = {
    {"SharingViolation", Refusal::sharing_violation, "Permission denied"},
    {"Other", Refusal::other, "Path/File access error"},
    {"WriteProtected", Refusal::write_protected, "Permission denied"},
    {"NotReady", Refusal::not_ready, "Disk not ready"},
    {"WriteFault", Refusal::write_fault, "Device fault"},
    {"Hardware", Refusal::hardware, "Device I/O error"},
};

class RefusedClose : public ::testing::TestWithParam<RefusalCase> {};

// Every byte was handed over before the closing was refused: the report is whole, the run
// fails all the same.
TEST_P(RefusedClose, KeepsTheWholeReportAndFails) {
  const RefusalCase& c = GetParam();
  FaultRun run;
  run.fs.files[INPUT_PATH] = large_input();
  run.fs.close_faults[REPORT_PATH] = c.refusal;

  EXPECT_EQ(run.run(), 255);
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {c.message}));
  EXPECT_EQ(run.report(), large_report());
  EXPECT_TRUE(run.fs.all_closed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedClose, ::testing::ValuesIn(CLOSE_REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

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
    const char* second_message;
    std::string report;
  } cases[] = {
      {"DiskFullInTheLastHandOver", rows.size() - 10, std::nullopt, std::nullopt, "Disk full",
       rows.substr(0, rows.size() - 10)},
      {"ClosingRefused", std::nullopt, Refusal::other, std::nullopt, "Path/File access error",
       rows},
      {"LastHandOverRefused", std::nullopt, std::nullopt, 3, "Permission denied",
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
    EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Disk not ready", c.second_message}));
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
  EXPECT_TRUE(ends_with_reports(run.out, ANSWERED, {"Permission denied", "Device I/O error"}));
  EXPECT_EQ(run.report(), large_report().substr(0, BLOCK));
  EXPECT_EQ(run.fs.writes, 2);
  EXPECT_TRUE(run.fs.all_closed());
}

}  // namespace
}  // namespace de103::faults
