/*
 * Searches the open channels by path or by file identity, each time passing over the asking
 * channel's own entry, and lists the owners for closing.
 */
#include "datafile/channel_table.h"

namespace de103::datafile {

bool ChannelTable::holds_path(std::string_view path, int channel, bool writing_only) const {
  for (const auto& [number, entry] : entries_) {
    if (number == channel || entry.path != path) continue;
    if (!writing_only || entry.mode == ChannelMode::writing) return true;
  }
  return false;
}

bool ChannelTable::holds_file(const platform::FileId& file, int channel) const {
  for (const auto& [number, entry] : entries_) {
    // An entry without a known identity never matches here; holds_path can still find it by its
    // path.
    if (number != channel && entry.file && platform::may_be_same_file(*entry.file, file)) {
      return true;
    }
  }
  return false;
}

std::vector<OpenChannel*> ChannelTable::owners() const {
  std::vector<OpenChannel*> owners;
  owners.reserve(entries_.size());
  for (const auto& [number, entry] : entries_) owners.push_back(entry.owner);
  return owners;
}

}  // namespace de103::datafile
