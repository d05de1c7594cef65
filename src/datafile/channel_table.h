#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "run/call_site.h"

namespace de103::datafile {

inline constexpr int INPUT_CHANNEL = 1;
inline constexpr int REPORT_CHANNEL = 2;

enum class ChannelMode { reading, writing };

// The object that owns an open channel and knows how to close it: the end of a run closes
// whatever is still open exactly as the owner's own close would.
class OpenChannel {
 public:
  virtual void close(const run::CallSite& where) = 0;

 protected:
  ~OpenChannel() = default;
};

struct ChannelEntry {
  ChannelMode mode = ChannelMode::reading;
  std::string path;  // the normalised path, compared byte for byte
  OpenChannel* owner = nullptr;
  std::optional<platform::FileId> file;  // the file itself, whatever name reached it
};

// The open files by channel number.
class ChannelTable {
 public:
  bool in_use(int channel) const { return entries_.count(channel) != 0; }
  // Whether a channel other than `channel` holds `path`; with `writing_only`, only an entry open
  // for writing counts.
  bool holds_path(std::string_view path, int channel, bool writing_only) const;
  // Whether a channel other than `channel` holds this file, under whatever name, or one that
  // the host cannot tell apart from it (platform::may_be_same_file).
  bool holds_file(const platform::FileId& file, int channel) const;

  void enter(int channel, ChannelEntry entry) { entries_[channel] = std::move(entry); }
  void remove(int channel) { entries_.erase(channel); }

  // Owners of the open channels, in channel order.
  std::vector<OpenChannel*> owners() const;

 private:
  std::map<int, ChannelEntry> entries_;
};

}  // namespace de103::datafile
