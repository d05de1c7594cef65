/*
 * Builds one big CSV input, sized by a timed trial so that its conversion lasts long enough for a
 * test to act in the middle of it. LargeInput::get makes the file at its first call and hands the
 * same one to later callers. converting_large_input links it into a run's folder, answers the
 * prompt and returns once the report has begun to grow; is_its_report works out the expected
 * report again and compares it piece by piece. Input and expected report both take their rows from
 * append_fields, so a change to the record layout reaches both.
 */
#include "e2e_terminal/large_input.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "e2e_terminal/command.h"
#include "e2e_terminal/terminal_run.h"

namespace de103::e2e_terminal {

namespace fs = std::filesystem;

namespace {

// The conversion of the large input should last about this long (all three passes).
constexpr double TARGET_SECONDS = 3.0;
constexpr std::uint64_t CALIBRATION_RECORDS = 1'000'000;
// Bounds the result of the timing: at 18 bytes a record, 3.6 MB at least.
constexpr std::uint64_t FEWEST_RECORDS = 200'000;
constexpr std::uint64_t MOST_RECORDS = 25'000'000;  // 450 MB
constexpr std::size_t CHUNK = 1 << 22;

constexpr std::string_view TITLE = "Large list";
// Column widths: the longest value plus one; the header names are shorter.
constexpr std::string_view HEADER_ROW = " Code      Value";

// Record i: a code of 9 bytes and a value of 6, so every row has the same layout.
void append_fields(std::string& out, std::uint64_t i, char separator) {
  // C, eight digits, the separator, six digits: 16 bytes with no ending zero, which is why the
  // size is passed to append. Record 1,234,567 with a comma gives C01234567,234567, as the value
  // keeps only the last six digits.
  char fields[16] = {'C', 0, 0, 0, 0, 0, 0, 0, 0, separator};
  std::uint64_t code = i % 100'000'000;
  for (int digit = 8; digit >= 1; --digit, code /= 10)
    fields[digit] = static_cast<char>('0' + code % 10);
  std::uint64_t value = i % 1'000'000;
  for (int digit = 15; digit >= 10; --digit, value /= 10) {
    fields[digit] = static_cast<char>('0' + value % 10);
  }
  out.append(fields, sizeof fields);
}

void write_input(const fs::path& path, std::uint64_t records) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::string chunk = std::string(TITLE) + "\r\nCode,Value\r\n";
  for (std::uint64_t i = 0; i < records; ++i) {
    append_fields(chunk, i, ',');
    chunk += "\r\n";
    if (chunk.size() >= CHUNK) {
      file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  // A failed write leaves the stream failed, so this one check covers the earlier chunks too.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Times a conversion of a smaller file of the same kind, through redirected streams, and
// scales it to the target.
std::uint64_t records_for_target(const fs::path& folder) {
  write_input(folder / "CAL.CSV", CALIBRATION_RECORDS);
  // The file name with its Enter, then the Enter for the last prompt.
  write_file(folder / "answers", "CAL.CSV\r\r");
  const auto start = std::chrono::steady_clock::now();
  const CommandResult run =
      run_command({DE103_BINARY}, folder, folder / "answers", std::chrono::minutes(5));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  fs::remove(folder / "CAL.CSV");
  fs::remove(folder / "CAL.TXT");
  if (run.exit_code != 0) {
    throw std::runtime_error("the timed conversion failed: " + run.out + run.err);
  }
  // A run of 0.5 seconds gives 2,000,000 a second and so 6,000,000 records; one of 0.1 seconds
  // would give 30,000,000 and is held to 25,000,000.
  const double per_second = static_cast<double>(CALIBRATION_RECORDS) / took.count();
  return std::clamp(static_cast<std::uint64_t>(per_second * TARGET_SECONDS), FEWEST_RECORDS,
                    MOST_RECORDS);
}

}  // namespace

const LargeInput& LargeInput::get() {
  static const std::unique_ptr<ScratchDir> folder = std::make_unique<ScratchDir>("de103-large");
  static const LargeInput input = [] {
    const std::uint64_t records = records_for_target(folder->path());
    const fs::path path = folder->path() / "LARGE.CSV";
    write_input(path, records);
    return LargeInput(path, records);
  }();
  return input;
}

::testing::AssertionResult LargeInput::is_its_report(const fs::path& report) const {
  std::ifstream file(report, std::ios::binary);
  if (!file) return ::testing::AssertionFailure() << "no report at " << report;
  std::uint64_t offset = 0;
  std::string actual;
  auto compare = [&](const std::string& expected) -> ::testing::AssertionResult {
    actual.resize(expected.size());
    file.read(actual.data(), static_cast<std::streamsize>(expected.size()));
    // A report that ends early leaves actual shorter than expected, which then counts as a
    // difference right behind its last byte. It is never longer, so mismatch stays within both
    // strings.
    actual.resize(static_cast<std::size_t>(file.gcount()));
    if (actual != expected) {
      const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin());
      const auto at = static_cast<std::size_t>(differ.first - actual.begin());
      const std::size_t from = at < 40 ? 0 : at - 40;
      return ::testing::AssertionFailure()
             << "the report differs at byte " << offset + at << ": expected "
             << ::testing::PrintToString(expected.substr(from, 80)) << ", found "
             << ::testing::PrintToString(actual.substr(from, 80));
    }
    offset += expected.size();
    return ::testing::AssertionSuccess();
  };

  std::string expected = "\r\n " + std::string(TITLE) + "\r\n\r\n" + std::string(HEADER_ROW);
  int row_counter = 1;
  for (std::uint64_t i = 0; i < records_; ++i) {
    expected += "\r\n ";
    append_fields(expected, i, ' ');
    // The count starts at 1, so the header row comes again after every 19 records, even when none
    // follow.
    if (++row_counter >= 20) {
      expected += "\r\n\r\n" + std::string(HEADER_ROW);
      row_counter = 1;
    }
    if (expected.size() >= CHUNK) {
      if (auto same = compare(expected); !same) return same;
      expected.clear();
    }
  }
  if (auto same = compare(expected); !same) return same;
  if (file.peek() != std::char_traits<char>::eof()) {
    return ::testing::AssertionFailure() << "the report goes on after byte " << offset;
  }
  return ::testing::AssertionSuccess();
}

// A report that does not exist yet counts as empty, so polling can begin before it is created.
std::uintmax_t size_of(const fs::path& file) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(file, missing);
  return missing ? 0 : size;
}

::testing::AssertionResult converting_large_input(TerminalRun& run) {
  run.link_file("LARGE.CSV", LargeInput::get().path());
  run.start();
  if (auto waiting = prompt_waiting(run); !waiting) return waiting;
  run.type("large.csv");
  if (auto typed = run.wait_for(
          [](const Screen& s) {
            return s.line(16) == padded(std::string(NAME_PROMPT) + "large.csv");
          },
          "the answer");
      !typed) {
    return typed;
  }
  run.keys({"Enter"});
  const fs::path report = run.folder() / "LARGE.TXT";
  if (!poll_until([&] { return size_of(report) > 0; })) {
    return ::testing::AssertionFailure() << "the report never grew";
  }
  // Growth alone does not show that the conversion still runs, so a fresh look at the screen rules
  // out one that has already ended.
  if (run.capture().find("FINISHED").first != 0) {
    return ::testing::AssertionFailure()
           << "the conversion was over before the test could act; the large input is too small";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace de103::e2e_terminal
