// The reader takes most fields straight from its block (gather_field_in_block) and leaves the
// rest to the byte rules (gather_field). These tests hold the fast way to the byte rules: with
// each byte kernel of the build on random blocks dense with the bytes that matter, and through
// the reader on random files whose block boundaries fall everywhere, against the byte rules
// applied to the whole file at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "console/text_sink.h"
#include "datafile/block_fields.h"
#include "datafile/block_size.h"
#include "datafile/field_rules.h"
#include "datafile/sequential_reader.h"
#include "run/run_error.h"
#include "support/byte_kernel_test.h"
#include "support/fault_file_system.h"

namespace de103::datafile {
namespace {

using testing::ByteKernelName;
using testing::ByteKernelTest;
using testing::ByteKernelTypes;
using testing::FaultFileSystem;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Bytes drawn mostly from those the rules treat apart, with plain runs of random length.
std::string random_bytes(Random& random, std::size_t size) {
  static const char SPECIAL[] = {',', ',', '\r', '\r', '\n', '\0',   '"',   '"',
                                 ' ', ' ', '\t', 'a',  'b',  '\xE9', '\x7F'};
  std::string text;
  while (text.size() < size) {
    if (random.below(4) == 0) {
      text.append(random.below(40), static_cast<char>('c' + random.below(20)));
    } else {
      text += SPECIAL[random.below(sizeof SPECIAL)];
    }
  }
  text.resize(size);
  return text;
}

// The byte rules' source over a text, telling how far it has read.
class CountingSource {
 public:
  explicit CountingSource(std::string_view text) : text_(text) {}
  int next_byte() {
    if (position_ == text_.size()) return END_OF_DATA;
    return static_cast<unsigned char>(text_[position_++]);
  }
  void unread_byte() { --position_; }
  bool at_end() const { return position_ == text_.size(); }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

using testing::TextSink;

// Closes a block's valid bytes as the reader does: the sentinel, then the padding, filled with
// `fill`. Returns the number of valid bytes.
std::size_t seal_block(std::string& block, char fill = 'z') {
  const std::size_t valid = block.size();
  block += FIELD_SCAN_SENTINEL;
  block.append(FIELD_SCAN_PADDING, fill);
  return valid;
}

template <class Kernel>
class BlockFieldByKernel : public ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(BlockFieldByKernel, ByteKernelTypes, ByteKernelName);

TYPED_TEST(BlockFieldByKernel, AgreesWithTheByteRulesWhateverFollowsTheBlock) {
  Random random(1);
  std::size_t taken = 0;
  for (int round = 0; round < 300; ++round) {
    std::string block = random_bytes(random, 1 + random.below(300));
    const std::size_t valid = seal_block(block);
    const std::string continuations[] = {"", "\n", ",x", " \r\n", "\"", random_bytes(random, 8)};
    FieldStops stops;
    for (std::size_t position = 0; position < valid; ++position) {
      BlockField field;
      if (!gather_field_in_block<TypeParam>(block.data(), position, valid, stops, field)) {
        continue;
      }
      ++taken;
      for (const std::string& continuation : continuations) {
        SCOPED_TRACE(::testing::PrintToString(block.substr(position, valid - position)) +
                     " followed by " + ::testing::PrintToString(continuation));
        const std::string file = block.substr(position, valid - position) + continuation;
        CountingSource source(file);
        TextSink sink;
        ASSERT_EQ(gather_field(source, sink), Gathered::complete);
        EXPECT_EQ(field.gathered, sink.text);
        EXPECT_EQ(field.next - position, source.position());
      }
    }
  }
  EXPECT_GT(taken, 10000u);  // the fast way is taken often enough to be tried
}

TYPED_TEST(BlockFieldByKernel, LeavesTooLongFieldsToTheByteRules) {
  for (const std::size_t length : {GATHER_LIMIT - 2, GATHER_LIMIT - 1, GATHER_LIMIT}) {
    for (const bool quoted : {false, true}) {
      std::string block = (quoted ? "\"" : "") + std::string(length - quoted, 'x') +
                          (quoted ? "\"," : ",") + "rest";
      const std::size_t valid = seal_block(block);
      FieldStops stops;
      BlockField field;
      SCOPED_TRACE(std::to_string(length) + (quoted ? " quoted" : ""));
      // The limit allows 32,766 kept bytes, a quoted field's opening quote included.
      EXPECT_EQ(gather_field_in_block<TypeParam>(block.data(), 0, valid, stops, field),
                length < GATHER_LIMIT);
    }
  }
}

// Blocks that look like data files, plain fields mostly, with the bytes that spoil a field
// (leading and trailing blanks, TABs, quotes, NULs, bare LFs, CRs at odd places) now and then.
std::string data_like_bytes(Random& random, std::size_t size) {
  static const char* const SPOILERS[] = {" ",    "\t", "\"",       "\0",      "\n",
                                         "x ",   " y", "\"a, b\"", "\"q\" ,", "\r\n\r\n",
                                         "\n\r", "\r", "\r\n\n"};
  std::string text;
  while (text.size() < size) {
    if (random.below(25) == 0) text += SPOILERS[random.below(std::size(SPOILERS))];
    const std::size_t length = random.below(8) == 0 ? random.below(150) : random.below(12);
    for (std::size_t i = 0; i < length; ++i) {
      text += random.below(6) == 0 ? ' ' : static_cast<char>('a' + random.below(26));
    }
    if (!text.empty() && text.back() == ' ') text.back() = '.';
    text += random.below(4) == 0 ? "\r\n" : ",";
  }
  text.resize(size);
  return text;
}

template <class Kernel>
class BlockFieldsByKernel : public ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(BlockFieldsByKernel, ByteKernelTypes, ByteKernelName);

TYPED_TEST(BlockFieldsByKernel, ManyAtOnceAgreeWithOneAtATime) {
  Random random(4);
  std::size_t taken = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = 1 + random.below(round % 10 == 0 ? 20000 : 2000);
    std::string block = round % 2 ? random_bytes(random, size) : data_like_bytes(random, size);
    const std::size_t valid = seal_block(block, round % 3 ? 'z' : ',');
    const std::size_t begin = round % 3 ? 0 : random.below(valid);
    const std::size_t capacity = 1 + random.below(round % 4 ? 600 : 5);
    SCOPED_TRACE(::testing::PrintToString(block.substr(begin, valid - begin)) + " capacity " +
                 std::to_string(capacity));

    std::vector<std::string_view> single;
    FieldStops single_stops;
    std::size_t at = begin;
    BlockField field;
    while (single.size() < capacity &&
           gather_field_in_block<TypeParam>(block.data(), at, valid, single_stops, field)) {
      single.push_back(field_value(field.gathered));
      at = field.next;
    }

    std::vector<std::string_view> many(capacity);
    FieldStops stops;
    std::size_t position = begin;
    const std::size_t count = TypeParam::template call<FieldWalk>(block.data(), position, valid,
                                                                  stops, many.data(), capacity);
    many.resize(count);
    ASSERT_EQ(many, single);
    ASSERT_EQ(position, at);
    taken += count;
  }
  EXPECT_GT(taken, 20000u);  // the many-at-once way is taken often enough to be tried
}

// What a list of calls gives ('L' read_line, 'F' read_field, 'E' at_end), by the reader and
// by the byte rules over the whole file, up to its first end-of-text byte.
std::vector<std::string> reader_results(const std::string& contents, std::string_view calls,
                                        bool many_at_once = false) {
  FaultFileSystem fs;
  ChannelTable channels;
  SequentialReader reader(fs, channels);
  fs.files["C:\\DATA.CSV"] = contents;
  reader.open("DATA.CSV");
  std::vector<std::string> results;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const char call = calls[i];
    try {
      if (call == 'L') results.emplace_back(reader.read_line());
      if (call == 'E') results.emplace_back(reader.at_end() ? "<end>" : "<more>");
      if (call == 'F' && !many_at_once) results.emplace_back(reader.read_field());
      if (call == 'F' && many_at_once) {
        // A run of field reads as passes 2 and 3 make it: many at once, one by one where the
        // reader says so.
        std::size_t run = calls.find_first_not_of('F', i) - i;
        if (i + run > calls.size()) run = calls.size() - i;
        std::string_view values[64];
        while (run > 0) {
          std::size_t count = reader.read_fields(values, std::min<std::size_t>(run, 64));
          if (count == 0) {
            values[0] = reader.read_field();
            count = 1;
          }
          for (std::size_t k = 0; k < count; ++k) results.emplace_back(values[k]);
          run -= count;
          i += count;
        }
        --i;
      }
    } catch (const run::RunError& error) {
      results.push_back("<failure " + std::to_string(error.number()) + ">");
      break;
    }
  }
  return results;
}

std::vector<std::string> rule_results(const std::string& contents, std::string_view calls) {
  CountingSource source(std::string_view(contents).substr(0, contents.find('\x1A')));
  std::vector<std::string> results;
  for (const char call : calls) {
    if (call == 'E') {
      results.emplace_back(source.at_end() ? "<end>" : "<more>");
      continue;
    }
    TextSink sink;
    const Gathered gathered = call == 'L' ? gather_line(source, sink) : gather_field(source, sink);
    if (gathered != Gathered::complete) {
      results.push_back(gathered == Gathered::nothing ? "<failure 62>" : "<failure 5>");
      break;
    }
    results.emplace_back(call == 'L' ? std::string(sink.text)
                                     : std::string(field_value(sink.text)));
  }
  return results;
}

// Now and then an end-of-text byte anywhere, and, in a file of more than a block, a field near
// the gathering limit across the first block's end.
void add_rarities(Random& random, std::string& contents, std::size_t blocks) {
  if (random.below(8) == 0) contents[random.below(contents.size())] = '\x1A';
  if (blocks > 1 && random.below(4) == 0) {
    const std::size_t at = FILE_BLOCK_SIZE - random.below(GATHER_LIMIT);
    const std::size_t length = GATHER_LIMIT - 3 + random.below(6);
    contents.replace(at, length, length, 'L');
    contents[at - 1] = ',';
    contents[at + length] = ',';
  }
}

TEST(BlockField, ReaderAgreesWithTheByteRulesAcrossBlockBoundaries) {
  Random random(2);
  for (int round = 0; round < 120; ++round) {
    // Files of one to three blocks and a little, the boundary anywhere in the dense bytes.
    const std::size_t blocks = 1 + random.below(3);
    std::string contents = random_bytes(random, blocks * FILE_BLOCK_SIZE - 200 + random.below(400));
    add_rarities(random, contents, blocks);
    std::string calls = "L";
    while (calls.size() < contents.size()) calls += "FFFFFFFFFFFFFFFFFFEFLE"[random.below(22)];
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(reader_results(contents, calls), rule_results(contents, calls));
  }
}

TEST(BlockFields, ReaderGivesManyAtOnceWhatTheByteRulesGiveAcrossBlockBoundaries) {
  Random random(5);
  for (int round = 0; round < 120; ++round) {
    const std::size_t blocks = 1 + random.below(3);
    const std::size_t size = blocks * FILE_BLOCK_SIZE - 200 + random.below(400);
    std::string contents = round % 2 ? random_bytes(random, size) : data_like_bytes(random, size);
    add_rarities(random, contents, blocks);
    std::string calls = "L";
    while (calls.size() < contents.size() / 2) {
      calls.append(random.below(300), 'F');
      calls += random.below(2) ? "E" : "LE";
    }
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(reader_results(contents, calls, true), rule_results(contents, calls));
  }
}

}  // namespace
}  // namespace de103::datafile
