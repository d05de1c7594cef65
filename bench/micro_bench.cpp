// Micro-benchmarks of the hot paths: gathering fields from the reader's blocks, the column
// writer's tab_to and write_text, the Name cell, and passes 2 and 3 over a fund file in memory.
// Throughput is input bytes per second, except for the writer alone (bytes written).

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench_file_system.h"
#include "conversion/file_names.h"
#include "conversion/layout_scan.h"
#include "conversion/name_column.h"
#include "conversion/report_writer.h"
#include "datafile/channel_table.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "fund_file.h"

namespace de103::bench {
namespace {

constexpr std::size_t TEXT_SIZE = 8'000'000;

std::string fund_text(unsigned columns, std::size_t size = TEXT_SIZE) {
  FundFile file(7, columns);
  std::string text;
  text.reserve(size + 4096);
  file.title(text);
  file.header(text);
  while (text.size() < size) file.row(text);
  return text;
}

// The fields of a fund file as the reader returns them, row by row.
std::vector<std::vector<std::string>> fund_records(unsigned columns, std::size_t size) {
  BenchFileSystem fs;
  fs.input = fund_text(columns, size);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  reader.open("FUNDS.CSV");
  reader.read_line();
  std::vector<std::vector<std::string>> records;
  do {
    records.emplace_back();
    for (unsigned i = 0; i < columns; ++i) records.back().emplace_back(reader.read_field());
  } while (!reader.at_end());
  return records;
}

// Pass 2's reading: records of `columns` fields, the end tested after each.
void BM_ReadFields(benchmark::State& state) {
  const auto columns = static_cast<unsigned>(state.range(0));
  BenchFileSystem fs;
  fs.input = fund_text(columns);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  std::size_t kept = 0;
  for (auto _ : state) {
    reader.open("FUNDS.CSV");
    reader.read_line();
    do {
      for (unsigned i = 0; i < columns; ++i) kept += reader.read_field().size();
    } while (!reader.at_end());
    reader.close();
  }
  benchmark::DoNotOptimize(kept);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs.input.size()));
}
BENCHMARK(BM_ReadFields)->Arg(3)->Arg(12)->Arg(60);

// Rows of blanks only: tab_to from stop to stop, a new line at the first stop of each row.
void BM_TabTo(benchmark::State& state) {
  BenchFileSystem fs;
  datafile::ChannelTable channels;
  datafile::ColumnWriter writer(fs, channels);
  writer.create("FUNDS.TXT");
  for (auto _ : state) {
    for (int row = 0; row < 1000; ++row) {
      for (int stop = 2; stop < 120; stop += 7) writer.tab_to(stop);
    }
  }
  writer.close();
  state.SetBytesProcessed(static_cast<int64_t>(fs.written));
}
BENCHMARK(BM_TabTo);

// Short values, as in a fund row, with no tab stops between them.
void BM_WriteText(benchmark::State& state) {
  const std::string_view values[] = {"25.10", "AGEF", "--", "-33.28", "101.5", "7", "3164.49"};
  BenchFileSystem fs;
  datafile::ChannelTable channels;
  datafile::ColumnWriter writer(fs, channels);
  writer.create("FUNDS.TXT");
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      for (const std::string_view value : values) writer.write_text(value);
    }
  }
  writer.close();
  state.SetBytesProcessed(static_cast<int64_t>(fs.written));
}
BENCHMARK(BM_WriteText);

// A report row: tab_to each stop, then its value.
void BM_WriteRow(benchmark::State& state) {
  const std::vector<std::vector<std::string>> records = fund_records(12, 400'000);
  BenchFileSystem fs;
  datafile::ChannelTable channels;
  datafile::ColumnWriter writer(fs, channels);
  writer.create("FUNDS.TXT");
  for (auto _ : state) {
    for (const std::vector<std::string>& record : records) {
      int stop = 2;
      for (std::size_t i = 1; i < record.size(); ++i) {
        writer.tab_to(stop);
        writer.write_text(record[i].empty() ? std::string_view("--") : record[i]);
        stop += 9;
      }
    }
  }
  writer.close();
  state.SetBytesProcessed(static_cast<int64_t>(fs.written));
}
BENCHMARK(BM_WriteRow);

// The Name cell: clean-up, wrap and dot leader, each at the start of a fresh row.
void BM_NameCell(benchmark::State& state) {
  std::vector<std::string> names;
  for (const std::vector<std::string>& record : fund_records(3, 400'000)) {
    names.push_back(record[0]);
  }
  std::size_t name_bytes = 0;
  for (const std::string& name : names) name_bytes += name.size();
  BenchFileSystem fs;
  datafile::ChannelTable channels;
  datafile::ColumnWriter writer(fs, channels);
  writer.create("FUNDS.TXT");
  std::string cleaned;
  for (auto _ : state) {
    for (const std::string& name : names) {
      writer.tab_to(2);
      conversion::clean_name(name, cleaned);
      conversion::write_name_cell(writer, cleaned);
    }
  }
  writer.close();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * name_bytes));
}
BENCHMARK(BM_NameCell);

conversion::FileNames fund_names() {
  conversion::FileNames names;
  names.input_name = "C:\\FUNDS.CSV";
  names.output_name = "C:\\FUNDS.TXT";
  return names;
}

// The reading of the passes: by default, or with the second argument 1 as standard CSV, which
// reads the same fund file into the same report.
conversion::InputForm input_form(const benchmark::State& state) {
  return {.csv = state.range(1) != 0, .title = {}};
}

// Pass 2 whole: the widths of every column.
void BM_WidthScan(benchmark::State& state) {
  const auto columns = static_cast<unsigned>(state.range(0));
  BenchFileSystem fs;
  fs.input = fund_text(columns);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  const conversion::InputForm form = input_form(state);
  for (auto _ : state) {
    conversion::Layout layout = conversion::make_layout(static_cast<int>(columns));
    conversion::scan_column_widths(reader, "FUNDS.CSV", layout, {}, form);
    benchmark::DoNotOptimize(layout.widths.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs.input.size()));
}
BENCHMARK(BM_WidthScan)->ArgsProduct({{3, 12, 60}, {0, 1}});

// Pass 3 whole: the report of a fund file.
void BM_Report(benchmark::State& state) {
  const auto columns = static_cast<unsigned>(state.range(0));
  BenchFileSystem fs;
  fs.input = fund_text(columns);
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  const conversion::InputForm form = input_form(state);
  conversion::Layout measured = conversion::make_layout(static_cast<int>(columns));
  conversion::scan_column_widths(reader, "FUNDS.CSV", measured, {}, form);
  const conversion::FileNames names = fund_names();
  for (auto _ : state) {
    conversion::Layout layout = measured;
    conversion::ReportWriter(reader, writer).write_report(names, layout, {}, form);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs.input.size()));
}
BENCHMARK(BM_Report)->ArgsProduct({{3, 12, 60}, {0, 1}});

}  // namespace
}  // namespace de103::bench

BENCHMARK_MAIN();
