#pragma once

#include <cstddef>

namespace de103::datafile {

// Bytes moved per read or write of a file. The reading and writing rules never depend on it:
// only how many bytes a full disk keeps does.
inline constexpr std::size_t FILE_BLOCK_SIZE = 64 * 1024;

}  // namespace de103::datafile
