// The blocks of a file written behind its writer: the bytes and their order as plain writes
// give them, the thread only for files of more than a block, and each refusal answered once,
// with the place of the operation whose block met it.

#include "datafile/write_behind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run/run_checks.h"
#include "support/fault_file_system.h"

namespace de103::datafile {
namespace {

using platform::Refusal;

constexpr std::size_t BLOCK = 4096;
constexpr const char* PATH = "C:\\ZK.TXT";

// A file system with an older report, and a writer of blocks to it.
struct Writing {
  testing::FaultFileSystem fs;
  std::optional<WriteBehind> blocks;
  std::string expected;  // the bytes handed over so far
  std::vector<std::optional<WriteBehind::Refused>> answers;

  explicit Writing(bool threads = true) {
    fs.transfers_on_threads = threads;
    fs.files[PATH] = "an older report";
    blocks.emplace(fs, BLOCK);
    blocks->attach(fs.open_write(PATH).handle);
  }
  // Hands over `size` bytes of `fill`, from the call site `where`.
  void hand_over(std::size_t size, char fill,
                 const run::CallSite& where = run::CallSite::current()) {
    std::memset(blocks->block(), fill, size);
    answers.push_back(blocks->hand_over(size, expected.empty(), where));
    expected.append(size, fill);
  }
  // The answers that told of a refusal.
  std::vector<WriteBehind::Refused> refusals() const {
    std::vector<WriteBehind::Refused> found;
    for (const auto& answer : answers) {
      if (answer) found.push_back(*answer);
    }
    return found;
  }
  const std::string& file() { return fs.files[PATH]; }
};

TEST(WriteBehind, WritesAFileOfLessThanABlockOnTheCallersThread) {
  Writing writing;
  writing.hand_over(100, 'a');
  writing.answers.push_back(writing.blocks->drain());
  EXPECT_TRUE(writing.refusals().empty());
  EXPECT_EQ(writing.file(), std::string(100, 'a'));
  EXPECT_EQ(writing.fs.write_threads(), std::vector{std::this_thread::get_id()});
}

TEST(WriteBehind, WritesInPlaceOnceToldToUnlessItsThreadHasStarted) {
  // Told before the first block, or once the thread writes: it then goes on with the rest.
  for (const int told_before_block : {0, 3}) {
    SCOPED_TRACE(told_before_block);
    Writing writing;
    for (int i = 0; i < 6; ++i) {
      if (i == told_before_block) writing.blocks->write_in_place();
      writing.hand_over(BLOCK, static_cast<char>('a' + i));
    }
    writing.answers.push_back(writing.blocks->drain());
    EXPECT_TRUE(writing.refusals().empty());
    EXPECT_EQ(writing.file(), writing.expected);
    const std::vector<std::thread::id> threads = writing.fs.write_threads();
    EXPECT_EQ(threads.size(), 6u);
    for (const std::thread::id id : threads) {
      EXPECT_EQ(id == std::this_thread::get_id(), told_before_block == 0);
    }
  }
}

// With threads or without, the file gets the blocks in order, in writes of their sizes, behind
// one cut.
class WriteBehindBlocks : public ::testing::TestWithParam<bool> {};

TEST_P(WriteBehindBlocks, ReachTheFileInOrderBehindTheCut) {
  const bool threads = GetParam();
  Writing writing(threads);
  for (int i = 0; i < 25; ++i) writing.hand_over(BLOCK, static_cast<char>('a' + i));
  writing.hand_over(BLOCK / 3, 'z');
  writing.answers.push_back(writing.blocks->drain());

  EXPECT_TRUE(writing.refusals().empty());
  EXPECT_EQ(writing.file(), writing.expected);
  std::vector<std::string> expected_log{"open_write C:\\ZK.TXT", "truncate"};
  for (int i = 0; i < 25; ++i) expected_log.push_back("write " + std::to_string(BLOCK));
  expected_log.push_back("write " + std::to_string(BLOCK / 3));
  EXPECT_EQ(writing.fs.log, expected_log);
  for (const std::thread::id id : writing.fs.write_threads()) {
    EXPECT_EQ(id == std::this_thread::get_id(), !threads);
  }
}

TEST_P(WriteBehindBlocks, WriteThatASignalCutsShortGoesOnWithTheRest) {
  // A signal that is no stop signal: the run's checks hold no stop.
  const struct {
    const char* name;
    std::optional<std::uint64_t> disk_room;
  } cases[] = {{"room for every block", std::nullopt}, {"a disk full in a block", 5 * BLOCK / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing writing(GetParam());
    writing.fs.writes_interrupted = true;
    writing.fs.disk_room = c.disk_room;
    run::RunChecks checks;
    writing.blocks->set_checks(&checks);
    for (int i = 0; i < 6; ++i) writing.hand_over(BLOCK, static_cast<char>('a' + i));
    writing.answers.push_back(writing.blocks->drain());

    const std::vector<WriteBehind::Refused> refusals = writing.refusals();
    if (!c.disk_room) {
      EXPECT_TRUE(refusals.empty());
      EXPECT_EQ(writing.file(), writing.expected);
      continue;
    }
    // The block's bytes that the disk took, over both writes.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].put.count, BLOCK / 2);
    EXPECT_EQ(refusals[0].put.refusal, Refusal::disk_full);
    EXPECT_EQ(writing.file(), writing.expected.substr(0, 5 * BLOCK / 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, WriteBehindBlocks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAThread" : "Here"; });

TEST(WriteBehind, AnswersARefusedBlockOnceWithItsPlaceAndWritesNothingBehindIt) {
  Writing writing;
  writing.fs.write_fault = testing::FaultFileSystem::WriteFault{3, Refusal::hardware};
  std::vector<run::CallSite> places;
  for (int i = 0; i < 12; ++i) {
    places.push_back(run::CallSite::current());
    writing.hand_over(BLOCK, static_cast<char>('a' + i), places.back());
  }
  writing.answers.push_back(writing.blocks->drain());
  writing.answers.push_back(writing.blocks->drain());

  const std::vector<WriteBehind::Refused> refusals = writing.refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].put.refusal, Refusal::hardware);
  EXPECT_EQ(refusals[0].put.count, 0u);
  EXPECT_EQ(refusals[0].size, BLOCK);
  EXPECT_FALSE(refusals[0].cut);
  EXPECT_EQ(refusals[0].where.line(), places[2].line());
  EXPECT_EQ(writing.file(), writing.expected.substr(0, 2 * BLOCK));
  EXPECT_EQ(writing.fs.writes, 3);
  // A write at once behind it adds nothing either.
  const char more[] = "more";
  EXPECT_FALSE(writing.blocks->write_now(more, 4, run::CallSite::current()));
  EXPECT_EQ(writing.file(), writing.expected.substr(0, 2 * BLOCK));
}

TEST(WriteBehind, KeepsTheBytesAFullDiskTook) {
  Writing writing;
  writing.fs.disk_room = 5 * BLOCK / 2;
  for (int i = 0; i < 6; ++i) writing.hand_over(BLOCK, static_cast<char>('a' + i));
  writing.answers.push_back(writing.blocks->drain());

  const std::vector<WriteBehind::Refused> refusals = writing.refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].put.count, BLOCK / 2);
  EXPECT_EQ(refusals[0].put.refusal, Refusal::disk_full);
  EXPECT_EQ(writing.file(), writing.expected.substr(0, 5 * BLOCK / 2));
}

TEST(WriteBehind, RefusedCutLeavesTheOlderFile) {
  Writing writing;
  writing.fs.truncate_refusal = Refusal::write_protected;
  for (int i = 0; i < 6; ++i) writing.hand_over(BLOCK, 'a');
  writing.answers.push_back(writing.blocks->drain());

  const std::vector<WriteBehind::Refused> refusals = writing.refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_TRUE(refusals[0].cut);
  EXPECT_EQ(refusals[0].put.refusal, Refusal::write_protected);
  EXPECT_EQ(writing.file(), "an older report");
  EXPECT_EQ(writing.fs.writes, 0);
}

TEST(WriteBehind, WritesEveryBlockHandedOverBeforeItEnds) {
  Writing writing;
  for (int i = 0; i < 9; ++i) writing.hand_over(BLOCK, static_cast<char>('a' + i));
  writing.blocks.reset();
  EXPECT_EQ(writing.file(), writing.expected);
}

TEST(WriteBehind, WritesALongTextBehindTheBlocksHandedOver) {
  Writing writing;
  for (int i = 0; i < 7; ++i) writing.hand_over(BLOCK, static_cast<char>('a' + i));
  const std::string text(3 * BLOCK + 1, 'x');
  EXPECT_FALSE(writing.blocks->write_now(text.data(), text.size(), run::CallSite::current()));
  EXPECT_EQ(writing.file(), writing.expected + text);
}

}  // namespace
}  // namespace de103::datafile
