// The column writer appends straight to its block when the bytes fit and takes the general way
// otherwise. This test holds both to the writing rules, byte by byte, on long random sequences
// of operations whose block boundaries fall everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/block_size.h"
#include "datafile/column_writer.h"
#include "support/byte_kernel_test.h"
#include "support/fault_file_system.h"
#include "support/lcg.h"

namespace de103::datafile {
namespace {

using testing::ByteKernelName;
using testing::ByteKernelTest;
using testing::ByteKernelTypes;
using testing::FaultFileSystem;
using testing::Lcg;

// The writing rules one byte at a time: what the file holds and where the counter stands.
struct WriterModel {
  std::string file;
  std::uint8_t column = 0;

  void write_text(std::string_view text) {
    for (const char c : text) {
      file += c;
      if (static_cast<unsigned char>(c) >= 0x20) {
        ++column;
      } else if (c == '\r') {
        column = 0;
      }
    }
  }
  void end_line() {
    file += "\r\n";
    column = 0;
  }
  void tab_to(int n) {
    int m = n < 0 ? 0 : n;
    if (m > 255) m %= 255;
    const int t = m - 1 < 0 ? 0 : m - 1;
    if (t < column) end_line();
    while (column < t) write_text(" ");
  }
};

// A writer of OUT.TXT, created, beside the rules' model of what it writes.
struct ModelledWriter {
  ModelledWriter() { writer.create("OUT.TXT"); }

  // Whether the file is still shorter than round `round` makes it: a few blocks and a part.
  bool short_for(int round) const {
    return model.file.size() < (2 + static_cast<std::size_t>(round)) * FILE_BLOCK_SIZE + 999;
  }
  // Closes the writer: whether the file holds what the model does.
  ::testing::AssertionResult closed_as_modelled() {
    writer.close();
    const std::string& written = fs.files.at("C:\\OUT.TXT");
    if (written.size() != model.file.size()) {
      return ::testing::AssertionFailure()
             << written.size() << " bytes written, " << model.file.size() << " modelled";
    }
    if (written != model.file) {
      const auto differ = std::mismatch(written.begin(), written.end(), model.file.begin());
      return ::testing::AssertionFailure()
             << "the bytes differ from byte " << (differ.first - written.begin());
    }
    return ::testing::AssertionSuccess();
  }

  FaultFileSystem fs;
  ChannelTable channels;
  ColumnWriter writer{fs, channels};
  WriterModel model;
};

// A text of `size` bytes: letters, or bytes drawn from those the rules treat apart.
std::string random_text(Lcg& random, std::size_t size) {
  static const char BYTES[] = {'a',  'b',    ' ',    '\r',   '\n',  '\t',
                               '\0', '\x1A', '\x1F', '\x7F', '\xE9'};
  std::string text;
  const bool plain = random.below(2) == 0;
  for (std::size_t i = 0; i < size; ++i) {
    text += plain ? static_cast<char>('A' + i % 26) : BYTES[random.below(sizeof BYTES)];
  }
  return text;
}

TEST(ColumnWriterModel, RandomOperationsWriteWhatTheRulesSay) {
  Lcg random(3);
  for (int round = 0; round < 6; ++round) {
    ModelledWriter w;
    while (w.short_for(round)) {
      switch (random.below(10)) {
        case 0:
          w.writer.end_line();
          w.model.end_line();
          break;
        case 1:
        case 2:
        case 3: {
          const int n = static_cast<int>(random.below(600)) - 40;
          w.writer.tab_to(n);
          w.model.tab_to(n);
          break;
        }
        default: {
          // Mostly short texts, now and then one longer than a block.
          const std::size_t size =
              random.below(12) == 0 ? random.below(2 * FILE_BLOCK_SIZE) : random.below(40);
          const std::string text = random_text(random, size);
          w.writer.write_text(text);
          w.model.write_text(text);
        }
      }
      ASSERT_EQ(w.writer.column(), w.model.column) << "after " << w.model.file.size() << " bytes";
    }
    EXPECT_TRUE(w.closed_as_modelled()) << "round " << round;
  }
}

// The spans of operations made as one (begin_span, the Span's operations, end_span), mixed with
// the ordinary ones, against the same rules; a span that does not fit is made the ordinary way,
// in a Span's form (ColumnWriter::At), as the report writer does. In the second pass over the
// rounds, write_bounded chooses the way. The readable texts and the short cells of a row are
// moved with each byte kernel of the build.
template <class Kernel>
class ColumnWriterModelByKernel : public ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(ColumnWriterModelByKernel, ByteKernelTypes, ByteKernelName);

TYPED_TEST(ColumnWriterModelByKernel, SpansMadeAsOneWriteWhatTheRulesSay) {
  for (const bool bounded : {false, true}) {
    SCOPED_TRACE(bounded ? "made by write_bounded" : "made by begin_span and end_span");
    Lcg random(5);
    for (int round = 0; round < 6; ++round) {
      ModelledWriter w;
      while (w.short_for(round)) {
        // A span of up to 30 operations; texts carry the read-ahead the readable write needs.
        struct Operation {
          // 0 end_line, 1 tab_to, 2 write_text, 3 write_readable_text, 4 write_printable_text,
          // 5 the cells of a row (write_short_cells, then one by one from where it stopped)
          int kind;
          int n;
          std::string text;
          std::vector<std::uint8_t> stops;  // of the cells: mostly rising, now and then not
          std::vector<std::string> values;  // of the cells, READ_AHEAD readable bytes behind
        };
        std::vector<Operation> operations(1 + random.below(30));
        std::size_t bound = 0;
        for (Operation& operation : operations) {
          operation.kind = static_cast<int>(random.below(6));
          operation.n = static_cast<int>(random.below(600)) - 40;
          const std::size_t size = random.below(10) == 0 ? random.below(300) : random.below(40);
          operation.text = random_text(random, size);
          if (operation.kind == 4) {
            for (char& c : operation.text) c = static_cast<unsigned char>(c) < 0x20 ? '.' : c;
          }
          if (operation.kind == 5) {
            int stop = static_cast<int>(random.below(60));
            for (std::size_t cell = 1 + random.below(12); cell > 0; --cell) {
              operation.stops.push_back(static_cast<std::uint8_t>(stop));
              const std::size_t value_size =
                  random.below(8) == 0 ? random.below(60) : random.below(12);
              operation.values.push_back(random_text(random, value_size) +
                                         std::string(ColumnWriter::READ_AHEAD, 'p'));
              bound += 2 + operation.stops.back() + std::max<std::size_t>(value_size, 2);
              stop = random.below(10) == 0
                         ? static_cast<int>(random.below(255))
                         : std::min(254, stop + static_cast<int>(random.below(40)));
            }
          }
          bound += operation.kind == 0   ? 2
                   : operation.kind == 1 ? 2 + ColumnWriter::tab_stop(operation.n)
                   : operation.kind == 5 ? 0
                                         : size;
        }
        static constexpr char MARK[ColumnWriter::READ_AHEAD] = {'-', '-'};
        const auto make = [&w](auto& out, const Operation& operation) {
          const std::string padded = operation.text + std::string(ColumnWriter::READ_AHEAD, 'p');
          const std::string_view text(padded.data(), operation.text.size());
          if (operation.kind == 5) {
            std::vector<std::string_view> values;
            for (const std::string& value : operation.values) {
              values.emplace_back(value.data(), value.size() - ColumnWriter::READ_AHEAD);
            }
            const int count = static_cast<int>(values.size());
            for (int cell = out.template write_short_cells<TypeParam>(
                     operation.stops.data(), values.data(), 0, count, MARK);
                 cell < count; ++cell) {
              out.reach(operation.stops[cell]);
              out.write_text(values[cell].empty() ? std::string_view(MARK, 2) : values[cell]);
            }
            for (int cell = 0; cell < count; ++cell) {
              w.model.tab_to(operation.stops[cell] + 1);
              w.model.write_text(values[cell].empty() ? std::string_view(MARK, 2) : values[cell]);
            }
            return;
          }
          switch (operation.kind) {
            case 0:
              out.end_line();
              w.model.end_line();
              break;
            case 1:
              out.tab_to(operation.n);
              w.model.tab_to(operation.n);
              break;
            case 2:
              out.write_text(text);
              w.model.write_text(text);
              break;
            case 4:
              out.write_printable_text(text);
              w.model.write_text(text);
              break;
            default:
              out.template write_readable_text<TypeParam>(text);
              w.model.write_text(text);
          }
        };
        if (bounded) {
          w.writer.write_bounded(bound, [&](auto& out) {
            for (const Operation& operation : operations) make(out, operation);
          });
        } else {
          ColumnWriter::Span span;
          ColumnWriter::At ordinary(w.writer, run::CallSite::current());
          const bool as_one = w.writer.begin_span(bound, span);
          for (const Operation& operation : operations) {
            if (as_one) {
              make(span, operation);
            } else {
              make(ordinary, operation);
              ASSERT_EQ(w.writer.column(), w.model.column)
                  << "after " << w.model.file.size() << " bytes";
            }
          }
          if (as_one) w.writer.end_span(span);
        }
        ASSERT_EQ(w.writer.column(), w.model.column) << "after " << w.model.file.size() << " bytes";
      }
      EXPECT_TRUE(w.closed_as_modelled()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace de103::datafile
