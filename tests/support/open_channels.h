#pragma once

#include <algorithm>

#include "datafile/channel_table.h"

namespace de103::testing {

// Whether `owner` (a reader or a writer) is open: the table of open files holds it.
inline bool holds(const datafile::ChannelTable& channels, const datafile::OpenChannel& owner) {
  const std::vector<datafile::OpenChannel*> owners = channels.owners();
  return std::find(owners.begin(), owners.end(), &owner) != owners.end();
}

}  // namespace de103::testing
