#include "conversion/row_layout.h"

namespace de103::conversion {

RowLayout::RowLayout(const Layout& layout, bool name_column)
    : headers_(layout.headers), column_count_(layout.column_count), name_column_(name_column) {
  // The tab stops: the first at FIRST_TAB_STOP, each next one a column's width further on. A
  // row's bytes, at most: every tab_to's line end and blanks, the Name cell's and the marks of
  // empty fields; the values come on top.
  row_bound_ = NAME_CELL_EXTRA;
  stops_.resize(column_count_);
  for (int column = 0, stop = FIRST_TAB_STOP; column < column_count_; ++column) {
    stops_[column] = datafile::ColumnWriter::tab_stop(stop);
    row_bound_ += 2 + stops_[column] + EMPTY_FIELD_MARK.size();
    header_row_bytes_ += 2 + stops_[column] + headers_[column].size();
    stop += layout.widths[column];
  }
}

}  // namespace de103::conversion
