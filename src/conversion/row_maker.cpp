/*
 * Supplies the row maker's records as arrays of field views that stay readable until the row is
 * laid out. Fields come from the reader in batches, with next_ and taken_ bounding the unused
 * ones. A record wholly inside a batch is used in place; otherwise it is gathered in fields_, its
 * earlier texts copied to kept_ before each refill.
 */
#include "conversion/row_maker.h"

#include <cstring>

#include "conversion/name_column.h"
#include "run/run_error.h"

namespace de103::conversion {

RowMaker::RowMaker(datafile::SequentialReader& reader, const RowLayout& layout, bool csv)
    : reader_(reader),
      layout_(layout),
      csv_(csv),
      taken_fields_(new std::string_view[csv ? csv_records_per_read(layout.column_count()) *
                                                   layout.column_count()
                                             : FIELDS_PER_READ]) {
  fields_.resize(layout.column_count());
}

bool RowMaker::read_record(std::uint64_t limit) {
  const int column_count = layout_.column_count();
  // A record whose fields the reader gave at once is used where they stand.
  if (taken_ - next_ >= static_cast<std::size_t>(column_count)) [[likely]] {
    record_ = taken_fields_.get() + next_;
    // A blank record is a single empty field, so just that one is used up.
    if (record_[0].empty()) {
      ++next_;
      return false;
    }
    next_ += column_count;
    return true;
  }
  record_ = fields_.data();
  kept_bytes_ = 0;
  kept_count_ = 0;
  for (int column = 0; column < column_count; ++column) {
    if (next_ == taken_) {
      // With five columns and two fields left, column 2 finds the batch empty: fields 0 and 1 are
      // copied before the reader moves on.
      if (column > 0) keep_fields(column);
      taken_ = reader_.block_end() > limit
                   ? 0
                   : reader_.read_fields(taken_fields_.get(), FIELDS_PER_READ);
      // A batch of one keeps the reader right behind the field in use.
      if (taken_ == 0) {
        taken_fields_[0] = reader_.read_field();
        taken_ = 1;
      }
      next_ = 0;
    }
    const std::string_view value = taken_fields_[next_++];
    // Only an empty first field makes the record blank; later empty ones are kept as values.
    if (column == 0 && value.empty()) return false;
    fields_[column] = value;
  }
  return true;
}

void RowMaker::keep_fields(int count, const run::CallSite& where) {
  std::size_t size = kept_bytes_;
  for (int i = kept_count_; i < count; ++i) size += fields_[i].size();
  if (kept_.size() < size + datafile::TEXT_READ_AHEAD) {
    run::allocate_or_fail(run::OUT_OF_MEMORY, where,
                          [&] { kept_.resize(2 * size + datafile::TEXT_READ_AHEAD); });
    // The fields kept so far moved with the buffer; they stand there one behind the other.
    const char* at = kept_.data();
    for (int i = 0; i < kept_count_; ++i) {
      fields_[i] = std::string_view(at, fields_[i].size());
      at += fields_[i].size();
    }
  }
  char* out = kept_.data() + kept_bytes_;
  // With two fields kept and a count of four, this copies fields 2 and 3 only.
  for (int i = kept_count_; i < count; ++i) {
    std::memcpy(out, fields_[i].data(), fields_[i].size());
    fields_[i] = std::string_view(out, fields_[i].size());
    out += fields_[i].size();
  }
  kept_bytes_ = size;
  kept_count_ = count;
}

}  // namespace de103::conversion
