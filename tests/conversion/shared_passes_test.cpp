// The passes shared between threads must give exactly what the reader alone gives (the same
// widths, the same report, byte for byte), and fail exactly where it fails, whatever stands where
// the file is split.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion_support.h"
#include "conversion/layout_scan.h"
#include "conversion/report_writer.h"
#include "support/expected_failures.h"
#include "support/fault_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/lcg.h"

namespace de103::conversion {
namespace {

using test_support::crlf_lines;
using test_support::failure_of;
using test_support::ZK_NAMES;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";

// The failure number of a read of the input refused as `refusal`.
int read_failure(platform::Refusal refusal) {
  return testing::expected_failure(testing::RefusedStep::read_input, refusal).number;
}

// The number of the failure that `body` ends with, if any, its place into `place`, and the
// byte of the input where it was met, if it tells one, into `offset`.
template <class Body>
std::optional<int> failure_at(std::string& place, std::optional<std::uint64_t>& offset,
                              Body&& body) {
  try {
    body();
  } catch (const run::RunError& error) {
    place = error.place().text();
    offset = error.offset();
    return error.number();
  }
  return std::nullopt;
}

struct Measured {
  std::optional<int> failure;
  std::string failure_place;
  std::optional<std::uint64_t> failure_offset;
  std::uint64_t refused_position = 0;  // of the read refused once, if one was
  Layout layout;
  std::uint64_t bytes_read_plainly = 0;  // by the run's own reader
  std::uint64_t bytes_read_here = 0;     // by the run's own thread, in place or not
  bool all_closed = false;
};

// Faults set on the file system before a run.
using Faults = std::function<void(testing::FaultFileSystem&)>;

// What the run's own thread has read of the input: plainly (its read-ahead included) and in
// place.
std::uint64_t read_by_run(testing::FaultFileSystem& fs) {
  return fs.bytes_read + fs.bytes_read_in_place[std::this_thread::get_id()];
}

// Passes 1 and 2 over `content`, shared as far as `sharing` allows; `read_chunk` bounds each
// read, so that the blocks end in other places.
Measured measure(const std::string& content, const WorkSharing& sharing,
                 std::size_t read_chunk = SIZE_MAX, const Faults& faults = {}) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = true;
  fs.read_chunk = read_chunk;
  fs.files[INPUT_PATH] = content;
  if (faults) faults(fs);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  Measured measured;
  measured.failure = failure_at(measured.failure_place, measured.failure_offset, [&] {
    measured.layout = make_layout(scan_column_count(reader, "ZK.CSV"));
    const std::uint64_t before = fs.bytes_read;
    const std::uint64_t before_here = read_by_run(fs);
    scan_column_widths(reader, "ZK.CSV", measured.layout, sharing);
    measured.bytes_read_plainly = fs.bytes_read - before;
    measured.bytes_read_here = read_by_run(fs) - before_here;
  });
  reader.close();
  measured.all_closed = fs.all_closed();
  measured.refused_position = fs.one_time_read_fault_position;
  return measured;
}

// Ways of sharing: threads, parts from a few bytes to many blocks, parts of rows and of the scan
// ahead of the one taken, the run's own thread only waiting, and the shared rows written in
// place.
const WorkSharing SHARINGS[] = {
    {2, 1, 13, 13},
    {3, 1, 97, 97},
    {4, 1, 1000, 1000},
    {4, 1, 8192, 8192},
    {4, 1, 8192, 70000},
    {3, 1, 97, 97, 0, true, 5, 6},
    {5, 1, 13, 13, 0, true, 12, 40},
    {.threads = 3, .min_share = 1, .part_bytes = 97, .scan_part_bytes = 97, .owner_works = false},
    {.threads = 2,
     .min_share = 1,
     .part_bytes = 97,
     .scan_part_bytes = 97,
     .write_behind_shared_rows = false}};

std::string sharing_text(const WorkSharing& sharing) {
  return std::to_string(sharing.threads) + " threads" +
         (sharing.owner_works ? "" : ", the run's own thread waiting") +
         (sharing.write_behind_shared_rows ? "" : ", the shared rows written in place") +
         ", parts of " + std::to_string(sharing.part_bytes) + " and " +
         std::to_string(sharing.scan_part_bytes) + ", " + std::to_string(sharing.row_parts_ahead) +
         " and " + std::to_string(sharing.scan_parts_ahead) +
         " parts of rows and of the scan ahead";
}

// `sharing` with the run's own thread only waiting for the parts: what it reads is then read
// by its own reader alone.
WorkSharing waiting(WorkSharing sharing) {
  sharing.owner_works = false;
  return sharing;
}

void expect_same_as_alone(const std::string& content, const std::string& description,
                          std::size_t read_chunk = SIZE_MAX) {
  const Measured alone = measure(content, {}, read_chunk);
  for (const WorkSharing& sharing : SHARINGS) {
    const std::string with = description + ", " + sharing_text(sharing);
    const Measured shared = measure(content, sharing, read_chunk);
    EXPECT_EQ(shared.failure, alone.failure) << with;
    EXPECT_EQ(shared.failure_offset, alone.failure_offset) << with;
    EXPECT_EQ(shared.layout.widths, alone.layout.widths) << with;
    EXPECT_EQ(shared.layout.title, alone.layout.title) << with;
    EXPECT_TRUE(shared.all_closed) << with;
  }
}

// Bytes drawn mostly from those the field rules treat apart, in records of a few columns.
std::string random_file(testing::Lcg& random, std::size_t lines) {
  static const std::string PIECES[] = {"Alpha", "7.25",    " ",    ",",          ",",  ",",
                                       "\"",    "\"a,b\"", "\r\n", "\r\n",       "\r", "\n",
                                       "\t",    {"\0", 1}, "\xE9", "\"x\r\ny\"", ",,", "Fund Inc"};
  std::string text = "Title, of the list\r\nName,Ticker,Price\r\n";
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t pieces = random.below(12);
    for (std::size_t i = 0; i < pieces; ++i) {
      text += PIECES[random.below(std::size(PIECES))];
    }
    text += "\r\n";
  }
  return text;
}

// A fund list of `records` rows, every one ending in CR LF.
std::string fund_list(std::size_t records) {
  std::string text = crlf_lines({"Fund prices", "Name,Ticker,Price,Yield"});
  for (std::size_t i = 0; i < records; ++i) {
    text += "Fund number " + std::to_string(i * 7919 % 100003) + ",T" + std::to_string(i) + "," +
            std::to_string(i % 97) + ".5," + (i % 5 ? "1.2" : "") + "\r\n";
  }
  return text;
}

// A header row of `columns` names.
std::string wide_header(int columns) {
  std::string header = "Name";
  for (int column = 1; column < columns; ++column) header += ",C" + std::to_string(column);
  return header;
}

// A title, a header row of `columns` names and `records` lines of `columns` fields, field
// (row, column) being `field(row, column)`.
std::string wide_file(int columns, int records, const std::function<std::string(int, int)>& field) {
  std::string text = crlf_lines({"Wide rows", wide_header(columns)});
  for (int row = 0; row < records; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (column > 0) text += ',';
      text += column == 0 ? "Fund " + std::to_string(row) : field(row, column);
    }
    text += "\r\n";
  }
  return text;
}

// The tricky files, each large enough to be split many times over.
struct TrickyFile {
  const char* description;
  std::string content;
};

std::vector<TrickyFile> tricky_files() {
  const std::string list = fund_list(3000);
  const auto rows = [](int count, auto row) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row(i);
    return text;
  };
  return {
      // Records that are not lines: the guessed starts do not hold, and the reader reads alone.
      {"quoted fields holding line ends",
       crlf_lines({"T", "A,B"}) +
           rows(3000, [](int i) { return "\"x\r\ny" + std::to_string(i) + "\",2\r\n"; })},
      {"lines of two records",
       crlf_lines({"T", "A,B"}) +
           rows(3000, [](int i) { return "1,2,3,4" + std::string(i % 9, 'x') + "\r\n"; })},
      {"lines ending in a comma",
       crlf_lines({"T", "A,B,"}) +
           rows(3000, [](int i) { return "1," + std::string(i % 13, 'y') + ",\r\n"; })},
      {"bare line feeds", "T\r\nA,B\r\n" + std::string(3000, 'a') + "\n1,2\n3,4\r\n"},
      {"empty lines",
       crlf_lines({"T", "A,B"}) + rows(3000, [](int i) { return i % 3 ? "1,22\r\n" : "\r\n"; })},
      {"a Name column with names to clean and wrap",
       crlf_lines({"T", "Name,Price"}) + rows(3000,
                                              [](int i) {
                                                return "Fund\xAE " + std::string(i % 71, 'n') +
                                                       "  Trust,1." + std::to_string(i) + "\r\n";
                                              })},
      {"an end-of-text byte in the middle", list.substr(0, list.size() / 2) + "\x1A" +
                                                "a very long field that is never read,1,2,3\r\n" +
                                                list.substr(list.size() / 2)},
      {"an end-of-text byte at a line start",
       list.substr(0, list.find("\r\n", list.size() / 3) + 2) + "\x1AZZZZZZZZZZZZZZZZZZZZZZZZZZ"},
      {"a record cut short at the end", list + "Lonely"},
      {"blanks behind the last line end", list + "   "},
      {"an empty line at the end", list + "\r\n"},
      {"a field too long in the middle", list.substr(0, list.size() / 2) + std::string(40000, 'L') +
                                             "\r\n" + list.substr(list.size() / 2)},
      {"no line end at all after the header", "T\r\nA,B\r\n" + std::string(200000, 'x') + ",1"},
      {"a file that ends without a line end", list + "Last,L,1,2"},
      {"nothing after the header", "T\r\nA,B\r\n"},
      // Records far longer than a part: each crosses its part's end, where its fields are taken
      // one at a time.
      {"wide rows", wide_file(1500, 40,
                              [](int row, int column) {
                                return column % 7 == 3 ? std::string()
                                                       : std::to_string(row * column % 1000);
                              })},
      {"wide rows of fields for the byte rules",
       wide_file(900, 30,
                 [](int row, int column) {
                   return (row + column) % 5 == 0 ? std::string("\"1\0", 3)
                                                  : "\"q" + std::to_string(column);
                 })},
      {"one field per line",
       crlf_lines({"T", wide_header(700)}) +
           rows(40 * 700, [](int i) { return std::to_string(i % 13) + "\r\n"; })},
  };
}

TEST(SharedWidthScan, SharesAPlainFileAndMeasuresItAsTheReaderAlone) {
  const std::string content = fund_list(20000);
  const Measured alone = measure(content, {});
  const Measured shared = measure(content, waiting({4, 1, 32768, 65536}));

  EXPECT_EQ(shared.failure, std::nullopt);
  EXPECT_EQ(shared.layout.widths, alone.layout.widths);
  // The run's own thread read the title's block only: the rest was read by the others.
  EXPECT_LE(shared.bytes_read_here, datafile::FILE_BLOCK_SIZE);
  EXPECT_EQ(alone.bytes_read_plainly, content.size());
}

TEST(SharedWidthScan, SharesAgainBehindAPartThatDoesNotHold) {
  std::string content = fund_list(40000);
  const std::size_t middle = content.find("\r\n", content.size() / 2) + 2;
  content.insert(middle, "\"Odd\r\nName\",X,1,2\r\n\"Another\r\nOne\",Y,3,4\r\n");
  const Measured alone = measure(content, {});
  const Measured shared = measure(content, waiting({4, 1, 4096, 4096}));

  EXPECT_EQ(shared.layout.widths, alone.layout.widths);
  EXPECT_LT(shared.bytes_read_here, 4 * datafile::FILE_BLOCK_SIZE);
  EXPECT_GT(content.size(), 12 * datafile::FILE_BLOCK_SIZE);
}

TEST(SharedWidthScan, StaysWithTheReaderAloneForSmallFilesOrOneThread) {
  const std::string content = fund_list(2000);
  EXPECT_EQ(measure(content, {4, content.size()}).bytes_read_plainly, content.size());
  EXPECT_EQ(measure(content, {1, 1}).bytes_read_plainly, content.size());
}

TEST(SharedWidthScan, MeasuresWhatTheReaderAloneMeasuresWhereverTheFileIsSplit) {
  for (const TrickyFile& file : tricky_files())
    expect_same_as_alone(file.content, file.description);
}

TEST(SharedWidthScan, MeasuresRandomFilesAsTheReaderAlone) {
  testing::Lcg random(11);
  for (int round = 0; round < 40; ++round) {
    const std::string content = random_file(random, 50 + random.below(400));
    const std::size_t chunk = round % 3 == 0 ? 1 + random.below(700) : SIZE_MAX;
    expect_same_as_alone(content, "random file " + std::to_string(round), chunk);
  }
}

// Every read of the opening of `pass` refused from byte `from` on.
Faults refused_from(int pass, std::uint64_t from,
                    platform::Refusal refusal = platform::Refusal::hardware) {
  return [pass, from, refusal](testing::FaultFileSystem& fs) {
    fs.read_fault = testing::FaultFileSystem::ReadFault{INPUT_PATH, pass, from, refusal};
  };
}

TEST(SharedWidthScan, ARefusedReadFailsAsForTheReaderAlone) {
  const std::string content = fund_list(5000);
  for (const std::uint64_t from : {content.size() / 5, content.size() / 2, content.size() - 3}) {
    const Faults refused_read = refused_from(2, from, platform::Refusal::unknown_media);
    const Measured alone = measure(content, {}, SIZE_MAX, refused_read);
    const Measured shared = measure(content, {4, 1, 3000, 3000}, SIZE_MAX, refused_read);
    EXPECT_TRUE(alone.all_closed);
    EXPECT_TRUE(shared.all_closed);
    EXPECT_EQ(shared.failure, read_failure(platform::Refusal::unknown_media)) << "from " << from;
    EXPECT_EQ(shared.failure, alone.failure) << "from " << from;
  }
}

// A read refused once, of the opening of `pass`: the first that would deliver byte `byte`.
Faults refused_once(int pass, std::uint64_t byte) {
  return [pass, byte](testing::FaultFileSystem& fs) {
    fs.one_time_read_fault = testing::FaultFileSystem::OneTimeReadFault{
        INPUT_PATH, pass, byte, platform::Refusal::hardware};
  };
}

// Bytes of a file of a few plain blocks for a one-time refusal: in the first block behind the
// header, at a block's start and end, in the middle, in the last block.
std::vector<std::uint64_t> bytes_to_refuse(std::uint64_t size) {
  const std::uint64_t block = datafile::FILE_BLOCK_SIZE;
  return {block / 2, block, 2 * block - 1, size / 2, size - 3};
}

// Whether the parts are longer than a record (and line) of fund_list, so that the parts that
// begin reading in front of a part's stop are all in the slots when that part is taken.
bool holds_records(const WorkSharing& sharing) {
  return sharing.part_bytes >= 97;
}

TEST(SharedWidthScan, AReadRefusedOnceIsTheRunsFailure) {
  // The host gives the bytes to the next read: the part's refusal must not be read over. The
  // run fails as the reader alone fails when its reading is refused where the part's was.
  const std::string content = fund_list(9000);
  ASSERT_GT(content.size(), 4 * datafile::FILE_BLOCK_SIZE);
  for (const std::uint64_t byte : bytes_to_refuse(content.size())) {
    const Measured alone = measure(content, {}, SIZE_MAX, refused_once(2, byte));
    ASSERT_EQ(alone.failure, read_failure(platform::Refusal::hardware)) << "byte " << byte;
    for (const WorkSharing& sharing : SHARINGS) {
      const std::string with = "byte " + std::to_string(byte) + ", " + sharing_text(sharing);
      const Measured shared = measure(content, sharing, SIZE_MAX, refused_once(2, byte));
      const Measured alone_there =
          measure(content, {}, SIZE_MAX, refused_from(2, shared.refused_position));
      EXPECT_EQ(shared.failure, read_failure(platform::Refusal::hardware)) << with;
      if (holds_records(sharing)) {
        EXPECT_EQ(shared.failure_place, alone_there.failure_place) << with;
      }
      EXPECT_TRUE(shared.all_closed) << with;
    }
  }
}

// The lines of a file behind its title, read in parts: what the parts' workers and the run's own
// reader read, in order, and which parts the run's own reader read alone.
struct ReadInParts {
  std::vector<std::string> lines;
  std::vector<std::uint64_t> read_alone;  // the limits of those parts
};

// Reads the rest of `reader`'s file, which stands behind its title `title`, in `parts`;
// before_part(worker, limit) comes before each part that a worker reads, before_alone(limit)
// before each that the run's own reader reads alone.
ReadInParts read_lines_in_parts(
    SharedParts& parts, datafile::SequentialReader& reader, std::string_view title,
    const std::function<void(std::size_t worker, std::uint64_t limit)>& before_part,
    const std::function<void(std::uint64_t limit)>& before_alone = [](std::uint64_t) {}) {
  ReadInParts read;
  read.lines.emplace_back(title);
  std::vector<std::vector<std::string>> kept(parts.slots());
  const auto read_part = [](datafile::SequentialReader& part_reader, std::uint64_t limit,
                            std::vector<std::string>& into) {
    while (!part_reader.at_end() && !SharedParts::at_part_end(part_reader, limit)) {
      into.emplace_back(part_reader.read_line());
    }
    return part_reader.at_end() ? SharedParts::Reached::data_end : SharedParts::Reached::limit;
  };
  const SharedParts::Running running =
      parts.start([&](std::size_t worker, std::size_t slot, datafile::SequentialReader& part_reader,
                      std::uint64_t limit) {
        before_part(worker, limit);
        kept[slot].clear();
        return read_part(part_reader, limit, kept[slot]);
      });
  EXPECT_TRUE(running);
  parts.take_parts(
      [&](std::size_t slot) {
        read.lines.insert(read.lines.end(), kept[slot].begin(), kept[slot].end());
      },
      [&](std::uint64_t from, std::uint64_t limit) {
        read.read_alone.push_back(limit);
        before_alone(limit);
        reader.resume_at(from);
        return read_part(reader, limit, read.lines);
      });
  return read;
}

// `content` as the input of a file system that reads in place on threads.
void put_shared_input(testing::FaultFileSystem& fs, const std::string& content) {
  fs.transfers_on_threads = true;
  fs.files[INPUT_PATH] = content;
}

// That input open, its title read.
struct OpenedInput {
  explicit OpenedInput(const std::string& content) {
    put_shared_input(files.fs, content);
    files.reader.open("ZK.CSV");
    title = files.reader.read_line();
  }
  test_support::PassFiles files;
  std::string title;
};

// A worker that finds no memory leaves the rest of the file to the run's own reader, which reads
// it alone, to the end, once the threads have given back what they hold.
TEST(SharedParts, APartWithoutMemoryLeavesTheRestToTheRunsReaderAlone) {
  constexpr std::uint64_t PART_BYTES = 4096;
  constexpr std::uint64_t SHORT_OF_MEMORY = 5;  // the part whose worker finds no memory
  const std::string content = fund_list(5000);
  // Whether the run's own reader finds memory where the part's worker found none.
  for (const bool reader_has_room : {true, false}) {
    SCOPED_TRACE(reader_has_room ? "the reader has room" : "the reader has none either");
    OpenedInput input(content);
    const std::uint64_t first = input.files.reader.offset();
    const auto part_of = [&](std::uint64_t limit) { return (limit - first) / PART_BYTES - 1; };
    SharedParts parts(input.files.reader, {4, 1}, PART_BYTES, 3);
    ASSERT_TRUE(parts.planned());
    ReadInParts read;
    std::vector<std::uint64_t> alone;  // the parts read by the run's own reader
    std::string place;
    const std::optional<int> failure = failure_of([&] {
      try {
        read = read_lines_in_parts(
            parts, input.files.reader, input.title,
            [&](std::size_t, std::uint64_t limit) {
              if (part_of(limit) == SHORT_OF_MEMORY) throw std::bad_alloc();
            },
            [&](std::uint64_t limit) {
              alone.push_back(part_of(limit));
              if (!reader_has_room) run::fail_run(run::OUT_OF_MEMORY, run::CallSite::current());
            });
      } catch (const run::RunError& error) {
        place = error.place().text();
        throw;
      }
    });
    // Read alone in one go, from the part due on: no part behind it counts any more.
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone.front(), part_of(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(parts.workers(), 0u) << "the parts' readers are given back";
    if (reader_has_room) {
      EXPECT_EQ(failure, std::nullopt);
      // What one reader reads.
      EXPECT_EQ(crlf_lines(read.lines), content);
    } else {
      EXPECT_EQ(failure, run::OUT_OF_MEMORY);
      EXPECT_FALSE(place.empty());
    }
  }
}

TEST(SharedParts, TheRunsOwnThreadWorksOnThePartsLeftWhileThePartDueIsNotReady) {
  const std::string content = fund_list(5000);
  OpenedInput input(content);
  SharedParts parts(input.files.reader, {4, 1}, 4096, 2);
  ASSERT_TRUE(parts.planned());
  ASSERT_EQ(parts.workers(), 3u);
  const std::size_t own_thread = parts.workers() - 1;

  // The threads hold their first parts until the run's own thread has worked on one (or long
  // past when it should have): the part due is then never ready when it looks, and it must
  // take the parts behind.
  std::mutex mutex;
  std::condition_variable worked;
  int own_parts = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const ReadInParts read = read_lines_in_parts(
      parts, input.files.reader, input.title, [&](std::size_t worker, std::uint64_t) {
        std::unique_lock lock(mutex);
        if (worker == own_thread) {
          ++own_parts;
          worked.notify_all();
        } else {
          worked.wait_until(lock, give_up, [&] { return own_parts > 0; });
        }
      });

  EXPECT_GT(own_parts, 0);
  EXPECT_TRUE(read.read_alone.empty());
  EXPECT_EQ(crlf_lines(read.lines), content);
}

// A file system whose reads of a file's bytes in place, on one thread, come back interrupted
// by a stop signal, the first INTERRUPTS of them: the run's own thread meets the signal in a
// part it works on.
class SignalInReadsInPlace : public testing::ForwardingFileSystem {
 public:
  static constexpr int INTERRUPTS = 100;
  SignalInReadsInPlace(platform::FileSystem& inner, run::RunChecks& checks, std::thread::id thread)
      : ForwardingFileSystem(inner), checks_(checks), thread_(thread) {}
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    if (std::this_thread::get_id() != thread_ || interrupted == INTERRUPTS) {
      return ForwardingFileSystem::read_at(handle, offset, buffer, size);
    }
    ++interrupted;
    checks_.request_signal(SIGTERM);
    return {0, platform::Refusal::interrupted};
  }
  int interrupted = 0;

 private:
  run::RunChecks& checks_;
  const std::thread::id thread_;
};

// Reads the shared input on `fs` in parts of 4 KB on two threads besides the run's own, which
// hold their parts until a stop is requested (or long past when it should have been), so that
// the run's own thread works on parts meanwhile. Returns the signal that ended the reading, if
// any; the input is closed behind it.
std::optional<int> signal_ending_held_parts(platform::FileSystem& fs, run::RunChecks& checks) {
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  reader.set_checks(&checks);
  reader.open("ZK.CSV");
  const std::string title(reader.read_line());
  std::optional<int> signal_number;
  {
    SharedParts parts(reader, {4, 1}, 4096, 2);
    EXPECT_TRUE(parts.planned());
    if (!parts.planned()) return std::nullopt;
    const std::size_t own_thread = parts.workers() - 1;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    try {
      read_lines_in_parts(parts, reader, title, [&](std::size_t worker, std::uint64_t) {
        while (worker != own_thread && !checks.stop_requested() &&
               std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    } catch (const run::RunSignal& signal) {
      signal_number = signal.signal_number();
    }
  }
  reader.close();
  return signal_number;
}

TEST(SharedParts, AStopSignalInAReadOfThePartThatTheRunsOwnThreadWorksOnEndsTheRun) {
  const std::string content = fund_list(5000);
  testing::FaultFileSystem inner;
  put_shared_input(inner, content);
  run::RunChecks checks;
  SignalInReadsInPlace fs(inner, checks, std::this_thread::get_id());
  EXPECT_EQ(signal_ending_held_parts(fs, checks), SIGTERM);
  // Acted on in the read that the signal interrupted, as the run's own reader would.
  EXPECT_EQ(fs.interrupted, 1);
  EXPECT_TRUE(inner.all_closed());
}

// A file system whose first read of a file's bytes in place on one thread brings a stop signal,
// which comes while the read is answered; the reads in place that the thread makes behind it
// are counted.
class SignalInAnAnsweredReadInPlace : public testing::ForwardingFileSystem {
 public:
  SignalInAnAnsweredReadInPlace(platform::FileSystem& inner, run::RunChecks& checks,
                                std::thread::id thread)
      : ForwardingFileSystem(inner), checks_(checks), thread_(thread) {}
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    if (std::this_thread::get_id() == thread_) {
      if (signalled_) {
        ++reads_behind;
      } else {
        signalled_ = true;
        checks_.request_signal(SIGTERM);
      }
    }
    return ForwardingFileSystem::read_at(handle, offset, buffer, size);
  }
  int reads_behind = 0;

 private:
  run::RunChecks& checks_;
  const std::thread::id thread_;
  bool signalled_ = false;
};

TEST(SharedParts, AStopSignalWhileTheRunsOwnThreadWorksOnAPartEndsTheRunBeforeItsNextRead) {
  // A read of a slow device that no signal cuts short any more, since it came before: the run's
  // own thread must not make it. Its part of one block ends behind that block.
  const std::string content = fund_list(5000);
  testing::FaultFileSystem inner;
  put_shared_input(inner, content);
  run::RunChecks checks;
  SignalInAnAnsweredReadInPlace fs(inner, checks, std::this_thread::get_id());
  EXPECT_EQ(signal_ending_held_parts(fs, checks), SIGTERM);
  EXPECT_EQ(fs.reads_behind, 0);
  EXPECT_TRUE(inner.all_closed());
}

// --- Pass 3

struct Written {
  std::optional<int> failure;
  std::string failure_place;
  std::optional<std::uint64_t> failure_offset;
  std::uint64_t refused_position = 0;  // of the read refused once, if one was
  std::string report;
  std::uint64_t bytes_read_plainly = 0;  // by the run's own reader in pass 3
  std::uint64_t bytes_read_here = 0;     // by the run's own thread in pass 3, in place or not
  std::vector<std::string> writes;       // the writes of the report, in order
  bool written_by_run = false;           // every write of the report by the run's own thread
  bool all_closed = false;
};

// The three passes over `content`, the last shared as far as `sharing` allows; without
// `measured`, pass 3 follows pass 1 at once, every column of width 8, so that it meets the
// failures of the reading that pass 2 would meet first.
Written convert(const std::string& content, const WorkSharing& sharing,
                std::size_t read_chunk = SIZE_MAX, const Faults& faults = {},
                bool measured = true) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = true;
  fs.read_chunk = read_chunk;
  fs.files[INPUT_PATH] = content;
  if (faults) faults(fs);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  Written written;
  written.failure = failure_at(written.failure_place, written.failure_offset, [&] {
    Layout layout = make_layout(scan_column_count(reader, "ZK.CSV"));
    if (measured) {
      scan_column_widths(reader, "ZK.CSV", layout);
    } else {
      std::fill(layout.widths.begin(), layout.widths.end(), 8);
    }
    const std::uint64_t before = fs.bytes_read;
    const std::uint64_t before_here = read_by_run(fs);
    ReportWriter(reader, writer).write_report(ZK_NAMES, layout, sharing);
    written.bytes_read_plainly = fs.bytes_read - before;
    written.bytes_read_here = read_by_run(fs) - before_here;
  });
  // As the run does after a failure.
  reader.close();
  writer.close();
  written.all_closed = fs.all_closed();
  written.refused_position = fs.one_time_read_fault_position;
  if (const auto report = fs.files.find("C:\\ZK.TXT"); report != fs.files.end()) {
    written.report = report->second;
  }
  for (const std::string& entry : fs.log) {
    if (entry.rfind("write ", 0) == 0) written.writes.push_back(entry);
  }
  const std::vector<std::thread::id> write_threads = fs.write_threads();
  written.written_by_run =
      std::all_of(write_threads.begin(), write_threads.end(),
                  [](std::thread::id id) { return id == std::this_thread::get_id(); });
  return written;
}

void expect_report_as_alone(const std::string& content, const std::string& description,
                            std::size_t read_chunk = SIZE_MAX) {
  const Written alone = convert(content, {}, read_chunk);
  for (const WorkSharing& sharing : SHARINGS) {
    const std::string with = description + ", " + sharing_text(sharing);
    const Written shared = convert(content, sharing, read_chunk);
    EXPECT_EQ(shared.failure, alone.failure) << with;
    EXPECT_EQ(shared.failure_offset, alone.failure_offset) << with;
    EXPECT_TRUE(shared.report == alone.report) << with;
    EXPECT_EQ(shared.writes, alone.writes) << with;
    EXPECT_TRUE(shared.all_closed) << with;
  }
  // A failure of the reading is met by pass 2 first: the rows must meet it at the same byte.
  if (!alone.failure) return;
  const Written rows_alone = convert(content, {}, read_chunk, {}, false);
  EXPECT_EQ(rows_alone.failure, alone.failure) << description;
  EXPECT_EQ(rows_alone.failure_offset, alone.failure_offset) << description;
  for (const WorkSharing& sharing : SHARINGS) {
    const std::string with = description + ", unmeasured, " + sharing_text(sharing);
    const Written shared = convert(content, sharing, read_chunk, {}, false);
    EXPECT_EQ(shared.failure, rows_alone.failure) << with;
    EXPECT_EQ(shared.failure_offset, rows_alone.failure_offset) << with;
    EXPECT_TRUE(shared.report == rows_alone.report) << with;
    EXPECT_TRUE(shared.all_closed) << with;
  }
}

TEST(SharedReport, WriteAPlainFileOnThreadsAsTheReaderAlone) {
  // Blocks of 19 rows end everywhere in the parts, and the rows hold empty values.
  const std::string content = fund_list(20000);
  const Written alone = convert(content, {});
  const Written shared = convert(content, waiting({4, 1, 4096}));

  EXPECT_EQ(shared.failure, std::nullopt);
  EXPECT_TRUE(shared.report == alone.report);
  EXPECT_EQ(shared.writes, alone.writes);
  // The run's own thread read the header's block only: the rest was read by the others.
  EXPECT_LT(shared.bytes_read_here, content.size() / 10);
}

TEST(SharedReport, WriteTheRowsLaidOutOnThreadsInPlaceWhereNotToBeWrittenBehind) {
  const std::string content = fund_list(20000);
  WorkSharing in_place{4, 1, 4096};
  in_place.write_behind_shared_rows = false;
  const Written alone = convert(content, {});
  const Written shared = convert(content, in_place);
  const Written behind = convert(content, {4, 1, 4096});

  EXPECT_TRUE(shared.report == alone.report);
  EXPECT_EQ(shared.writes, alone.writes);
  EXPECT_TRUE(shared.written_by_run);
  EXPECT_FALSE(behind.written_by_run);
}

TEST(SharedReport, HoldWhereAPartEndsRightAtABlockEnd) {
  // Lines of 64 bytes from a header of 64: every part's share begins a line, and the first
  // part's last record ends with the last byte of its first block.
  std::string content = "Title line" + std::string(52, '.') + "\r\n";
  content += "Name,Ticker,Price" + std::string(45, ' ') + "\r\n";
  for (int i = 0; i < 8000; ++i) {
    const std::string row = "Fund " + std::to_string(i) + ",T,1.5";
    content += row + std::string(62 - row.size(), ' ') + "\r\n";
  }
  const Written alone = convert(content, {});
  const Written shared = convert(content, waiting({4, 1, 4096}));

  EXPECT_TRUE(shared.report == alone.report);
  // The run's own thread read its first block only.
  EXPECT_LE(shared.bytes_read_here, datafile::FILE_BLOCK_SIZE);
}

TEST(SharedReport, ShareAgainBehindAPartThatDoesNotHold) {
  // Quoted values holding line ends in the middle of a long list: the parts around them are
  // read by the run's own thread, the others still on the other threads.
  std::string content = fund_list(40000);
  const std::size_t middle = content.find("\r\n", content.size() / 2) + 2;
  content.insert(middle, "\"Odd\r\nName\",X,1,2\r\n\"Another\r\nOne\",Y,3,4\r\n");
  const Written alone = convert(content, {});
  const Written shared = convert(content, waiting({4, 1, 4096}));

  EXPECT_TRUE(shared.report == alone.report);
  EXPECT_LT(shared.bytes_read_here, 4 * datafile::FILE_BLOCK_SIZE);
  EXPECT_GT(content.size(), 12 * datafile::FILE_BLOCK_SIZE);
}

TEST(SharedReport, WriteTheWorkedExamplesAsTheReaderAlone) {
  expect_report_as_alone(test_support::fund_price_list(), "the fund price list");
  std::string blocks = crlf_lines({"T", "Code,Value"});
  for (int i = 1; i <= 21; ++i)
    blocks += "C" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
  expect_report_as_alone(blocks, "21 records");
}

TEST(SharedReport, WriteWhatTheReaderAloneWritesWhereverTheFileIsSplit) {
  for (const TrickyFile& file : tricky_files()) {
    expect_report_as_alone(file.content, file.description);
  }
}

TEST(SharedReport, WriteRandomFilesAsTheReaderAlone) {
  testing::Lcg random(23);
  for (int round = 0; round < 30; ++round) {
    const std::string content = random_file(random, 50 + random.below(400));
    const std::size_t chunk = round % 3 == 0 ? 1 + random.below(700) : SIZE_MAX;
    expect_report_as_alone(content, "random file " + std::to_string(round), chunk);
  }
}

TEST(SharedReport, ARefusedReadFailsAsForTheReaderAlone) {
  const std::string content = fund_list(5000);
  for (const std::uint64_t from : {content.size() / 5, content.size() / 2, content.size() - 3}) {
    const Faults refused_read = refused_from(3, from, platform::Refusal::unknown_media);
    const Written alone = convert(content, {}, SIZE_MAX, refused_read);
    const Written shared = convert(content, {4, 1, 3000}, SIZE_MAX, refused_read);
    EXPECT_TRUE(alone.all_closed);
    EXPECT_TRUE(shared.all_closed);
    EXPECT_EQ(shared.failure, read_failure(platform::Refusal::unknown_media)) << "from " << from;
    EXPECT_EQ(shared.failure, alone.failure) << "from " << from;
    EXPECT_TRUE(shared.report == alone.report) << "from " << from;
  }
}

TEST(SharedReport, AFullDiskLeavesTheReportAsForTheReaderAlone) {
  const std::string content = fund_list(5000);
  const std::uint64_t room = 100000;
  const Faults full_disk = [room](testing::FaultFileSystem& fs) { fs.disk_room = room; };
  const Written alone = convert(content, {}, SIZE_MAX, full_disk);
  const Written shared = convert(content, {4, 1, 3000}, SIZE_MAX, full_disk);
  EXPECT_EQ(shared.failure, run::DISK_FULL);
  EXPECT_EQ(shared.failure, alone.failure);
  EXPECT_EQ(shared.report.size(), room);
  EXPECT_TRUE(shared.report == alone.report);
}

TEST(SharedReport, AFullDiskIsToldAtThePlaceOfTheReaderAlone) {
  // Rows written whole, rows too long for the rest of a block, and the header rows between:
  // the disk fills in each of them somewhere.
  const std::string content = fund_list(3000);
  const std::uint64_t size = convert(content, {}).report.size();
  for (const std::uint64_t room : {size / 5, size / 3 + 1, size / 2 + 3, size - 1}) {
    const Faults full_disk = [room](testing::FaultFileSystem& fs) { fs.disk_room = room; };
    const Written alone = convert(content, {}, SIZE_MAX, full_disk);
    for (const WorkSharing& sharing : SHARINGS) {
      const std::string with = "room " + std::to_string(room) + ", " + sharing_text(sharing);
      const Written shared = convert(content, sharing, SIZE_MAX, full_disk);
      EXPECT_EQ(shared.failure, run::DISK_FULL) << with;
      EXPECT_EQ(shared.failure_place, alone.failure_place) << with;
      EXPECT_TRUE(shared.report == alone.report) << with;
    }
  }
}

TEST(SharedReport, AReadRefusedOnceIsTheRunsFailure) {
  // The report keeps the rows that the reader alone writes before its reading is refused where
  // the part's was.
  const std::string content = fund_list(9000);
  const std::string clean = convert(content, {}).report;
  for (const std::uint64_t byte : bytes_to_refuse(content.size())) {
    const Written alone = convert(content, {}, SIZE_MAX, refused_once(3, byte));
    ASSERT_EQ(alone.failure, read_failure(platform::Refusal::hardware)) << "byte " << byte;
    for (const WorkSharing& sharing : SHARINGS) {
      const std::string with = "byte " + std::to_string(byte) + ", " + sharing_text(sharing);
      const Written shared = convert(content, sharing, SIZE_MAX, refused_once(3, byte));
      const Written alone_there =
          convert(content, {}, SIZE_MAX, refused_from(3, shared.refused_position));
      EXPECT_EQ(shared.failure, read_failure(platform::Refusal::hardware)) << with;
      if (holds_records(sharing)) {
        EXPECT_EQ(shared.failure_place, alone_there.failure_place) << with;
        EXPECT_TRUE(shared.report == alone_there.report)
            << with << ": " << shared.report.size() << " bytes, alone "
            << alone_there.report.size();
      } else {
        // A part's first read begins in the part in front, which may have been written already:
        // then the run fails at its next step behind it.
        EXPECT_GE(shared.report.size(), alone_there.report.size()) << with;
        EXPECT_EQ(clean.compare(0, shared.report.size(), shared.report), 0) << with;
      }
      EXPECT_TRUE(shared.all_closed) << with;
    }
  }
}

// --- A read refused once, at the same byte for every reader

// A read of the opening of `pass` refused once where it begins at `byte`: the reads stop in front
// of that byte until one begins there, so that whichever reader makes that read, the reader
// alone or any thread, it meets the refusal at the same byte.
Faults refused_once_at(int pass, std::uint64_t byte) {
  return [pass, byte](testing::FaultFileSystem& fs) {
    fs.one_time_read_fault = testing::FaultFileSystem::OneTimeReadFault{
        INPUT_PATH, pass, byte, platform::Refusal::not_ready, true};
  };
}

TEST(SharedPasses, AReadRefusedOnceFailsWhereTheReaderAloneFailsWhicheverThreadMetIt) {
  // The refused read may be any reader's: a part's thread that reads in front of its part, the
  // run's own reader reading ahead or reading a part alone. The bytes: record starts (at a
  // part's end the read tells whether the data goes on), the byte in front of one, the last
  // record's, the data's end, and an end-of-text byte, whose read tells that the data ends.
  const std::string plain = fund_list(400);
  const std::string ended = fund_list(400) + "\x1A" + "Fund behind the end,T,1,2\r\n";
  const std::uint64_t text_end = ended.find('\x1A');
  const std::uint64_t first_record = plain.find("Fund number");
  const std::uint64_t last_record = plain.rfind("Fund number");
  struct Case {
    const std::string* content;
    std::uint64_t byte;
  };
  std::vector<Case> cases;
  for (std::size_t at = first_record, n = 0; at < plain.size(); at = plain.find('\n', at) + 1) {
    if (n++ % 37 == 0) cases.insert(cases.end(), {{&plain, at}, {&plain, at - 1}});
  }
  cases.insert(cases.end(), {{&plain, last_record},
                             {&plain, plain.size() - 1},
                             {&plain, plain.size()},
                             {&ended, text_end - 1},
                             {&ended, text_end},
                             {&ended, text_end + 1}});
  for (const Case& c : cases) {
    for (const int pass : {2, 3}) {
      const Faults fault = refused_once_at(pass, c.byte);
      const Written alone = convert(*c.content, {}, SIZE_MAX, fault);
      for (const WorkSharing& sharing : SHARINGS) {
        const std::string with = "pass " + std::to_string(pass) + ", byte " +
                                 std::to_string(c.byte) + ", " + sharing_text(sharing);
        const Written shared = convert(*c.content, sharing, SIZE_MAX, fault);
        EXPECT_EQ(shared.failure, alone.failure) << with;
        EXPECT_EQ(shared.failure_place, alone.failure_place) << with;
        EXPECT_TRUE(shared.report == alone.report)
            << with << ": " << shared.report.size() << " bytes, alone " << alone.report.size();
        EXPECT_TRUE(shared.all_closed) << with;
      }
    }
  }
}

}  // namespace
}  // namespace de103::conversion
