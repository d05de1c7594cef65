#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/layout_scan.h"
#include "conversion/name_column.h"
#include "conversion/row_layout.h"
#include "conversion/shared_parts.h"
#include "datafile/byte_kernels.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "platform/processors.h"

namespace de103::conversion {

// The rows of the report, one record at a time: reads a record from a reader and lays out its
// row by the run's row layout. The makers of several threads each keep their state in cache
// lines of their own.
class alignas(platform::CACHE_LINE_BYTES) RowMaker {
 public:
  // Throws std::bad_alloc when there is no memory for its tables. With `csv`, the records are
  // read by the CSV rules, each a line of its own, and none is blank.
  RowMaker(datafile::SequentialReader& reader, const RowLayout& layout, bool csv = false);

  const RowLayout& layout() const { return layout_; }

  // The rows of the records from the reader's offset, a record's start, each handed to
  // `target` as target.put_row(bytes, cells): a row of at most `bytes` bytes, its lead-in and
  // then what cells(out) puts through the writer `out` that the target lays the row out with
  // (nothing for a blank record). They end where the data ends (Reached::data_end), or where the
  // reader stands right behind a record at a line start at or behind `limit` (Reached::limit),
  // at once when the reader stands at or behind the limit. With `may_give_up`, they are given
  // up (Reached::given_up) when no such record end comes within SharedParts::LINE_END_REACH
  // behind the limit. The rows are laid out with the fastest byte kernel that the processor
  // runs.
  template <class Target>
  SharedParts::Reached put_rows(Target& target, std::uint64_t limit, bool may_give_up) {
    if (csv_) return datafile::call_fastest_kernel<PutCsvRows>(*this, target, limit, may_give_up);
    return datafile::call_fastest_kernel<PutRows>(*this, target, limit, may_give_up);
  }

  // Whether the reader stands right behind the current record's last field.
  bool reader_behind_record() const { return next_ == taken_; }
  // Forgets the fields taken ahead: the reader has been moved to a record's start.
  void forget_taken() { next_ = taken_ = 0; }

 private:
  // put_rows as a work that a kernel can call (ByteKernel's call): every row's operations are
  // compiled into it.
  struct PutRows {
    template <datafile::ByteKernel Kernel, class Target>
    [[gnu::always_inline]] static SharedParts::Reached with(RowMaker& maker, Target& target,
                                                            std::uint64_t limit, bool may_give_up) {
      return maker.put_rows_with<Kernel>(target, limit, may_give_up);
    }
  };
  struct PutCsvRows {
    template <datafile::ByteKernel Kernel, class Target>
    [[gnu::always_inline]] static SharedParts::Reached with(RowMaker& maker, Target& target,
                                                            std::uint64_t limit, bool may_give_up) {
      return maker.put_csv_rows_with<Kernel>(target, limit, may_give_up);
    }
  };
  // put_rows_with for records read by the CSV rules: each ends a line, and none is blank.
  template <datafile::ByteKernel Kernel, class Target>
  [[gnu::always_inline]] SharedParts::Reached put_csv_rows_with(Target& target, std::uint64_t limit,
                                                                bool may_give_up) {
    using Reached = SharedParts::Reached;
    if (reader_.offset() >= limit) return Reached::limit;
    const int column_count = layout_.column_count();
    const auto columns = static_cast<std::size_t>(column_count);
    const std::size_t capacity = csv_records_per_read(column_count);
    // Measured in places, the text read as UTF-8.
    const auto cells = [this](auto& out) __attribute__((always_inline)) {
      this->template put_cells<Kernel, datafile::TextMeasure::places>(out);
    };
    for (;;) {
      // The records of the block come many at a time, used where they stand; in a block that
      // reaches past the limit they are taken one at a time, so that the reading can stop at
      // a record end there.
      std::size_t count = reader_.block_end() <= limit
                              ? reader_.read_records(taken_fields_.get(), columns, capacity)
                              : 0;
      record_ = taken_fields_.get();
      if (count == 0) {
        if (!reader_.read_record(fields_.data(), columns)) return Reached::data_end;
        record_ = fields_.data();
        count = 1;
      }
      for (;;) {
        target.template put_row<datafile::TextMeasure::places>(layout_.row_bytes(record_), cells);
        if (--count == 0) break;
        record_ += columns;
      }
      if (SharedParts::at_part_end(reader_, limit)) return Reached::limit;
      if (may_give_up && SharedParts::out_of_reach(reader_, limit)) return Reached::given_up;
    }
  }
  template <datafile::ByteKernel Kernel, class Target>
  [[gnu::always_inline]] SharedParts::Reached put_rows_with(Target& target, std::uint64_t limit,
                                                            bool may_give_up) {
    using Reached = SharedParts::Reached;
    // A part that begins behind its end holds no record (a record before it reached that far).
    if (reader_.offset() >= limit) return Reached::limit;
    for (;;) {
      if (may_give_up && SharedParts::out_of_reach(reader_, limit)) return Reached::given_up;
      if (read_record(limit)) {
        // Inlined into the kernel's function, and with it the kernel's operations on the bytes.
        // (A lambda takes the attribute in GCC's form.)
        const auto cells = [this](auto& out) __attribute__((always_inline)) {
          this->template put_cells<Kernel>(out);
        };
        target.put_row(layout_.row_bytes(record_), cells);
      } else {
        target.put_row(layout_.lead_in_bytes(), [](auto&) {});
      }
      if (at_end()) return Reached::data_end;
      if (reader_behind_record() && SharedParts::at_part_end(reader_, limit)) {
        return Reached::limit;
      }
    }
  }

  // Reads one record; false for a blank record (its first field empty). Fields are taken a
  // block's worth at a time, but in a block that reaches past `limit` one at a time, so that
  // there the reader stands right behind each record.
  bool read_record(std::uint64_t limit);
  // Whether the input is at its end, behind the fields already taken.
  bool at_end() { return next_ == taken_ && reader_.at_end(); }
  // The cells of the current record's row, not blank. Measured in places, the name keeps its
  // letters.
  template <datafile::ByteKernel Kernel,
            datafile::TextMeasure Measure = datafile::TextMeasure::bytes, class Out>
  [[gnu::always_inline]] void put_cells(Out& out) {
    // The texts of the fields have the writer's read-ahead behind them.
    static_assert(datafile::TEXT_READ_AHEAD >= datafile::ColumnWriter::READ_AHEAD);
    std::string_view name;
    if (layout_.name_column()) {
      if constexpr (Measure == datafile::TextMeasure::places) {
        name = record_[0];
      } else {
        name = cleaned_name<Kernel>();
      }
    }
    layout_.put_cells<Kernel, Measure>(out, record_, name);
  }
  // Copies the fields of the current record from the last one kept up to `count` out of the
  // reader, whose next read may overwrite them; those kept before stay where they are, so that
  // each field is copied once (and again only when the buffer grows, by doubling).
  // No memory for them fails with "Out of memory" at `where`.
  void keep_fields(int count, const run::CallSite& where = run::CallSite::current());
  // The current record's first field, cleaned.
  template <datafile::ByteKernel Kernel>
  [[gnu::always_inline]] std::string_view cleaned_name() {
    const std::string_view name = record_[0];
    if (!needs_cleaning<Kernel>(name)) return name;
    clean_name(name, cleaned_name_);
    // Like the fields, with the writer's read-ahead behind it.
    const std::size_t size = cleaned_name_.size();
    cleaned_name_.append(datafile::ColumnWriter::READ_AHEAD, ' ');
    return std::string_view(cleaned_name_.data(), size);
  }

  datafile::SequentialReader& reader_;
  const RowLayout& layout_;
  const bool csv_;
  // The fields taken from the reader at a time (FIELDS_PER_READ, off the stack, which may be
  // small; of a CSV file, csv_records_per_read records), and the next one to use.
  std::unique_ptr<std::string_view[]> taken_fields_;
  std::size_t taken_ = 0;
  std::size_t next_ = 0;
  // The current record: views into the reader's block, or into `kept_` for a record that a read
  // of the reader has cut in two. The buffer grows to the largest such record and is reused;
  // like the reader's texts, every field has TEXT_READ_AHEAD readable bytes behind it.
  std::vector<std::string_view> fields_;
  const std::string_view* record_ = nullptr;  // the current record's fields: taken or fields_
  std::vector<char> kept_;
  std::size_t kept_bytes_ = 0;  // of the current record's fields in kept_
  int kept_count_ = 0;          // the current record's fields in kept_: its first ones
  std::string cleaned_name_;
};

}  // namespace de103::conversion
