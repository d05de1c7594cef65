// The blocks of a file read ahead of their reader: each as a plain read in the same order gives
// it, the refusal in its place, the thread only behind a full first block, and stopped when the
// reader stops.

#include "datafile/read_ahead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_file_system.h"

namespace de103::datafile {
namespace {

using platform::Refusal;

constexpr std::size_t BLOCK = 4096;
constexpr std::size_t PADDING = 64;
constexpr char MARK = '\x1A';
constexpr const char* PATH = "C:\\ZK.CSV";

// A file of blocks each of one byte, 'a', 'b', ..., with a mark in one of them.
std::string lettered_file(std::size_t blocks, std::size_t rest, std::size_t mark_at) {
  std::string file;
  for (std::size_t i = 0; i < blocks; ++i) file.append(BLOCK, static_cast<char>('a' + i % 26));
  file.append(rest, '.');
  if (mark_at < file.size()) file[mark_at] = MARK;
  return file;
}

struct Reading {
  testing::FaultFileSystem fs;
  std::optional<ReadAhead> blocks;

  Reading(std::string file, bool threads = true) {
    fs.transfers_on_threads = threads;
    fs.files[PATH] = std::move(file);
    blocks.emplace(fs, BLOCK, PADDING, MARK);
    blocks->attach(fs.open_read(PATH).handle);
  }
  // The bytes of every block up to the end or a refusal, which is returned; each block's mark
  // is checked on the way.
  Refusal read_all(std::string& bytes, std::size_t& reads) {
    for (reads = 1;; ++reads) {
      const ReadAhead::Block block = blocks->next();
      const std::string_view got(block.data, block.got.count);
      const void* mark = std::memchr(block.data, MARK, block.got.count);
      EXPECT_EQ(block.mark, mark) << "block " << reads;
      // The padding is there to write in.
      std::memset(block.data + block.got.count, '\n', PADDING);
      bytes += got;
      if (block.got.refusal != Refusal::none || block.got.count == 0) return block.got.refusal;
    }
  }
};

TEST(ReadAhead, ReadsAFileOfLessThanABlockOnTheCallersThread) {
  Reading reading(std::string(100, 'x'));
  std::string bytes;
  std::size_t reads = 0;
  EXPECT_EQ(reading.read_all(bytes, reads), Refusal::none);
  EXPECT_EQ(bytes, std::string(100, 'x'));
  EXPECT_EQ(reading.fs.read_threads(), std::vector(2, std::this_thread::get_id()));
}

class ReadAheadBlocks : public ::testing::TestWithParam<bool> {};

TEST_P(ReadAheadBlocks, ComeInOrderWithTheirMarksAndTheEndOnce) {
  const bool threads = GetParam();
  const std::string file = lettered_file(30, 123, 7 * BLOCK + 5);
  Reading reading(file, threads);
  std::string bytes;
  std::size_t reads = 0;
  EXPECT_EQ(reading.read_all(bytes, reads), Refusal::none);
  EXPECT_EQ(bytes, file);
  EXPECT_EQ(reads, 32u);
  // Asked again behind the end, it reads again and finds the end again.
  EXPECT_EQ(reading.blocks->next().got.count, 0u);
  // The first read is made here; with threads, every later one on the thread.
  const std::vector<std::thread::id> threads_used = reading.fs.read_threads();
  ASSERT_EQ(threads_used.size(), 33u);
  EXPECT_EQ(threads_used.front(), std::this_thread::get_id());
  for (std::size_t i = 1; i + 1 < threads_used.size(); ++i) {
    EXPECT_EQ(threads_used[i] == std::this_thread::get_id(), !threads) << "read " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ReadAheadBlocks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAThread" : "Here"; });

TEST(ReadAhead, GivesARefusalInItsPlace) {
  const std::string file = lettered_file(20, 0, std::string::npos);
  Reading reading(file);
  reading.fs.read_fault = testing::FaultFileSystem::ReadFault{
      PATH, testing::FaultFileSystem::EVERY_OPENING, 11 * BLOCK + BLOCK / 2, Refusal::not_ready};
  std::string bytes;
  std::size_t reads = 0;
  EXPECT_EQ(reading.read_all(bytes, reads), Refusal::not_ready);
  EXPECT_EQ(bytes, file.substr(0, 11 * BLOCK + BLOCK / 2));
  EXPECT_EQ(reads, 13u);
}

TEST(ReadAhead, ReadsInPlaceShortBehindTheOffsetItIsToldAndTwiceAsMuchEachTime) {
  constexpr std::size_t LARGE = 8 * ReadAhead::SHORT_READ;
  const std::string file = lettered_file(40, 0, SIZE_MAX);
  testing::FaultFileSystem fs;
  fs.files[PATH] = file;
  ReadAhead blocks(fs, LARGE, PADDING, MARK);
  const platform::FileHandle handle = fs.open_read(PATH).handle;
  const auto read_sizes = [&](std::string& bytes) {
    std::vector<std::size_t> sizes;
    for (ReadAhead::Block block = blocks.next(); block.got.count > 0; block = blocks.next()) {
      sizes.push_back(block.got.count);
      bytes.append(block.data, block.got.count);
    }
    return sizes;
  };

  blocks.attach_at(handle, 0);
  // The second read begins in front of the offset, the third behind it.
  blocks.read_short_from(LARGE + 1);
  std::string bytes;
  EXPECT_EQ(read_sizes(bytes), (std::vector<std::size_t>{LARGE, LARGE, LARGE / 8, LARGE / 4,
                                                         LARGE / 2, LARGE, LARGE, LARGE / 8}));
  EXPECT_EQ(bytes, file);

  // Attached again, it reads whole blocks.
  blocks.attach_at(handle, 0);
  bytes.clear();
  EXPECT_EQ(read_sizes(bytes), std::vector<std::size_t>(5, LARGE));
  EXPECT_EQ(bytes, file);
}

TEST(ReadAhead, StopsReadingWhenItsReaderStops) {
  Reading reading("");
  reading.fs.generated[PATH] = {"0123456789", std::uint64_t{1} << 40};
  reading.fs.files.erase(PATH);
  reading.blocks.emplace(reading.fs, BLOCK, PADDING, MARK);
  reading.blocks->attach(reading.fs.open_read(PATH).handle);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reading.blocks->next().got.count, BLOCK);
  reading.blocks.reset();
  // The three blocks used, and no more than the ring holds besides.
  EXPECT_LE(reading.fs.bytes_read, 3 * BLOCK + 4 * BLOCK);
}

}  // namespace
}  // namespace de103::datafile
