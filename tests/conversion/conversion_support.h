#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "conversion/file_names.h"
#include "datafile/channel_table.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "platform/byte_stream.h"
#include "run/call_site.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"

namespace de103::conversion::test_support {

// The reader and the writer of the passes over one in-memory file system. Names are found in the
// root of drive C:, so "ZK.CSV" is the file "C:\ZK.CSV".
struct PassFiles {
  de103::testing::FaultFileSystem fs;
  datafile::ChannelTable channels;
  datafile::SequentialReader reader{fs, channels};
  datafile::ColumnWriter writer{fs, channels};
};

// The names of a run that answers "ZK.CSV": ZK.CSV is read, ZK.TXT written.
inline const FileNames ZK_NAMES{.typed_name = "ZK.CSV",
                                .stem_length = 2,
                                .aliased = false,
                                .input_name = "ZK.CSV",
                                .output_name = "ZK.TXT",
                                .long_name = ""};

// Every text followed by CR LF, as the input files are saved.
template <class Lines>
std::string crlf_lines_of(const Lines& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  return crlf_lines_of(lines);
}
inline std::string crlf_lines(const std::vector<std::string>& lines) {
  return crlf_lines_of(lines);
}

// The six lines of the fund price list, with a byte above 127 in the last name.
inline const std::string& fund_price_list() {
  static const std::string list = crlf_lines({
      "Fund prices, sample list, end of year",
      "Name,Ticker,Price,Yield",
      "Alpha Global Equity Fund,AGEF,25.10,1.2",
      "Beta Short Term Bond Index Fund,BSTB,,3.4",
      "Gamma Total Market Fund with a Very Long Descriptive Name,GTMF,101.5,",
      "Delta\xAE Index Fund,DIF,9.87,0.5",
  });
  return list;
}

// The lines of a report: the texts between the CR LF line ends; the last one is what follows the
// last line end (empty when the report ends with one).
inline std::vector<std::string> report_lines(std::string_view report) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = report.find("\r\n");
    lines.emplace_back(report.substr(0, end));
    if (end == std::string_view::npos) return lines;
    report.remove_prefix(end + 2);
  }
}

// The failure number that `body` ends with, or nullopt when it ends normally.
template <class Body>
std::optional<int> failure_of(Body&& body) {
  try {
    body();
  } catch (const run::RunError& error) {
    return error.number();
  }
  return std::nullopt;
}

// A standard output that keeps what it is given.
class CapturedOutput final : public platform::ByteOutput {
 public:
  std::string bytes;
  bool write(std::string_view text) override {
    bytes += text;
    return true;
  }
};

// Keys typed at the prompts, one after the other; past the last one the input has ended, as a
// redirected standard input does.
class ScriptedKeys final : public console::KeyInput {
 public:
  ScriptedKeys() = default;
  // Each line is typed and ended with Enter.
  explicit ScriptedKeys(std::initializer_list<std::string_view> answers) {
    for (std::string_view answer : answers) {
      for (char c : answer) {
        keys_.push_back({console::KeyAction::type, static_cast<unsigned char>(c)});
      }
      keys_.push_back({console::KeyAction::enter, 0});
    }
  }

  console::Key next_key(const run::CallSite& where) override {
    if (next_ == keys_.size()) run::fail_run(run::INPUT_PAST_END, where);
    return keys_[next_++];
  }
  void discard_waiting() override {}
  void wait_any_key() override {}

 private:
  std::vector<console::Key> keys_;
  std::size_t next_ = 0;
};

}  // namespace de103::conversion::test_support
