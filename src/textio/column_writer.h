#pragma once

#include <cstdint>
#include <memory>
#include "textio/call_site.h"
#include <string_view>

#include "platform/file_system.h"
#include "textio/channel_table.h"
#include "textio/run_checks.h"

namespace de103::textio {

// Writes the report file on channel 2: texts, CR LF line ends and tab stops reached with blanks.
//
// `column` counts the printable bytes (20h and up) since the last line end or CR, modulo 256;
// a target of tab_to left of it starts a new line first. Bytes wait in a block and reach the
// file when a byte arrives for a full block and at close; the file is cut to length 0 just
// before the first block goes out, so an existing report survives until then.
class ColumnWriter final : public OpenChannel {
 public:
  static constexpr int FILE_LINE_WIDTH = 255;

  ColumnWriter(platform::FileSystem& file_system, ChannelTable& channels);
  ~ColumnWriter();
  ColumnWriter(const ColumnWriter&) = delete;
  ColumnWriter& operator=(const ColumnWriter&) = delete;

  void create(std::string_view name,
              const CallSite& where = CallSite::current());
  void write_text(std::string_view text,
                  const CallSite& where = CallSite::current());
  void end_line(const CallSite& where = CallSite::current());
  // n is the 1-based column to reach; a negative n aims at column 1, one above 255 at its
  // remainder modulo 255.
  void tab_to(int n, const CallSite& where = CallSite::current());
  // Hands over the waiting bytes and closes; closing a writer that is not open does nothing.
  void close(const CallSite& where = CallSite::current()) override;

  bool is_open() const { return open_; }
  // The run's checks, made before each operation; none when unset.
  void set_checks(RunChecks* checks) { checks_ = checks; }
  std::uint8_t column() const { return column_; }

 private:
  void require_open(const CallSite& where) const;
  void append(std::string_view bytes, const CallSite& where);
  void hand_over(const CallSite& where);
  void put_to_file(const char* data, std::size_t size, const CallSite& where);
  // Closes the file and frees the channel; the host's answer to the close.
  platform::Refusal release();

  platform::FileSystem& file_system_;
  ChannelTable& channels_;
  RunChecks* checks_ = nullptr;
  bool open_ = false;
  platform::FileHandle handle_ = -1;
  std::unique_ptr<char[]> block_;
  std::size_t block_fill_ = 0;
  bool truncate_pending_ = false;
  std::uint8_t column_ = 0;
};

}  // namespace de103::textio
