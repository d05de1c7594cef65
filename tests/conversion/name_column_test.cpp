#include "conversion/name_column.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_support.h"
#include "support/byte_kernel_test.h"
#include "support/lcg.h"

namespace de103::conversion {
namespace {

using test_support::PassFiles;

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// --- Clean-up

struct CleanCase {
  std::string name;
  std::string cleaned;
};

TEST(CleanName, TurnsTheFirstByteAbove127IntoABlankAndDropsTheRest) {
  const CleanCase cases[] = {
      {"Delta\xAE Index Fund", "Delta  Index Fund"},
      {"Caf\xE9 Cr\xE8me Fund", "Caf  Crme Fund"},
      {"\x80"
       "ABC",
       " ABC"},
      {"ABC\xFF", "ABC "},
      {"\x80\x81\xFF", " "},
      {"\xC3\xA9t\xC3\xA9", " t"},
      {"Alpha Global Equity Fund", "Alpha Global Equity Fund"},
      // Control characters and every byte up to 127 stay.
      {"A\x01\x1F\t\x7F"
       "B",
       "A\x01\x1F\t\x7F"
       "B"},
  };
  // One text for every name, as the report reuses it from record to record.
  std::string cleaned = "left over from an earlier name";
  for (const CleanCase& c : cases) {
    clean_name(c.name, cleaned);
    EXPECT_EQ(cleaned, c.cleaned) << ::testing::PrintToString(c.name);
  }
}

// Whether a name needs the clean-up is told many bytes at a time: a byte above 127 anywhere in
// the name counts, one in the readable bytes behind it does not.
template <class Kernel>
class NeedsCleaningByKernel : public testing::ByteKernelTest<Kernel> {};
TYPED_TEST_SUITE(NeedsCleaningByKernel, testing::ByteKernelTypes, testing::ByteKernelName);

TYPED_TEST(NeedsCleaningByKernel, TellsANameWithAByteAbove127WhereverItStands) {
  for (std::size_t length = 0; length <= 100; ++length) {
    // high == length: no byte above 127 in the name.
    for (std::size_t high = 0; high <= length; ++high) {
      std::string bytes = letters(length) + std::string(datafile::ColumnWriter::READ_AHEAD, '\xFF');
      if (high < length) bytes[high] = static_cast<char>(0x80 + high % 128);
      const std::string_view name(bytes.data(), length);
      EXPECT_EQ(needs_cleaning<TypeParam>(name), high < length)
          << "length " << length << ", high byte at " << high;
    }
  }
}

// --- The cell

// A Name cell written from column 2 of a fresh report line.
struct WrittenCell {
  std::string bytes;
  int writer_column;  // where the next byte lands, from 1
};

WrittenCell write_cell(std::string_view name, std::string_view after = {}) {
  PassFiles files;
  files.writer.create("CELL.TXT");
  files.writer.tab_to(2);
  write_name_cell(files.writer, name);
  const int column = files.writer.column() + 1;
  if (!after.empty()) {
    files.writer.tab_to(42);
    files.writer.write_text(after);
  }
  files.writer.close();
  return {files.fs.files.at("C:\\CELL.TXT"), column};
}

struct CellCase {
  std::string description;
  std::string name;
  std::string first_line;   // the part of the name on the cell's first line
  std::string second_line;  // empty when the name is not broken; it begins with the blank
  std::size_t dots;
  int writer_column;
};

void PrintTo(const CellCase& c, std::ostream* os) {
  *os << c.description;
}

class WriteNameCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(WriteNameCell, BreaksOnceAndFillsTheCellWithADotLeader) {
  const CellCase& c = GetParam();
  std::string expected = " " + c.first_line;
  if (!c.second_line.empty()) expected += "\r\n" + c.second_line;
  expected += "  " + std::string(c.dots, '.');

  const WrittenCell cell = write_cell(c.name);

  EXPECT_EQ(cell.bytes, expected);
  EXPECT_EQ(cell.writer_column, c.writer_column);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WriteNameCell,
    ::testing::Values(
        CellCase{"short name", "Alpha Global Equity Fund", "Alpha Global Equity Fund", "", 12, 40},
        CellCase{"long name", "Gamma Total Market Fund with a Very Long Descriptive Name",
                 "Gamma Total Market Fund with a", " Very Long Descriptive Name", 9, 39},
        // The blank after Value reaches the blank behind Index, at 35.
        CellCase{"blank reaching 35", "World Ex USA Small Cap Value Index Fund",
                 "World Ex USA Small Cap Value", " Index Fund", 25, 39},
        // The last blank reaches the end of the 38-byte name.
        CellCase{"last word", "Fund One Two Three Four Five Six Seven",
                 "Fund One Two Three Four Five Six", " Seven", 30, 39},
        CellCase{"35 bytes with the last blank at 27", letters(26) + " " + letters(8), letters(26),
                 " " + letters(8), 27, 39},
        CellCase{"34 bytes are never broken", letters(26) + " " + letters(7),
                 letters(26) + " " + letters(7), "", 2, 40},
        CellCase{"single byte", "X", "X", "", 35, 40},
        CellCase{"35 bytes without a blank", letters(35), letters(35), "", 1, 40},
        CellCase{"36 bytes without a blank", letters(36), letters(36), "", 0, 40},
        CellCase{"37 bytes without a blank", letters(37), letters(37), "", 0, 41},
        CellCase{"38 bytes without a blank", letters(38), letters(38), "", 0, 42},
        CellCase{"39 bytes without a blank", letters(39), letters(39), "", 0, 43},
        CellCase{"40 bytes without a blank", letters(40), letters(40), "", 0, 44},
        // The first of two blanks reaches only the second one.
        CellCase{"two blanks in a row", letters(30) + "  " + letters(8), letters(30) + " ",
                 " " + letters(8), 27, 39},
        // A name cleaned of a last byte above 127 ends with a blank that reaches the end.
        CellCase{"blank at the end", letters(34) + " ", letters(34), " ", 35, 39},
        // A long last word breaks the line right after the first word.
        CellCase{"long last word", "A " + letters(40), "A", " " + letters(40), 0, 44},
        // The second line holds 36 bytes with its blank: no dot.
        CellCase{"full second line", "A " + letters(35), "A", " " + letters(35), 0, 39}));

TEST(WriteNameCellOfCleanedName, NameEndingWithAByteAbove127) {
  std::string cleaned;
  clean_name(letters(34) + "\xE9", cleaned);

  const WrittenCell cell = write_cell(cleaned);

  EXPECT_EQ(cell.bytes, " " + letters(34) + "\r\n" + "   " + std::string(35, '.'));
  EXPECT_EQ(cell.writer_column, 39);
}

TEST(WriteNameCellThenNextColumn, NextValueFollowsA38ByteName) {
  EXPECT_EQ(write_cell(letters(38), "12.5").bytes, " " + letters(38) + "  12.5");
}

TEST(WriteNameCellThenNextColumn, NextValueOfA39ByteNameGoesToTheNextLine) {
  EXPECT_EQ(write_cell(letters(39), "12.5").bytes,
            " " + letters(39) + "  \r\n" + std::string(41, ' ') + "12.5");
}

TEST(WriteNameCellThenNextColumn, NextValueOfAShortNameStandsAtColumn42) {
  EXPECT_EQ(write_cell("Alpha", "12.5").bytes, " Alpha  " + std::string(31, '.') + "  12.5");
}

// --- The cell measured in places

// write_cell for a name read as UTF-8, through a writer that counts in places.
WrittenCell write_cell_in_places(std::string_view name, std::string_view after = {}) {
  PassFiles files;
  files.writer.create("CELL.TXT");
  files.writer.measure_in(datafile::TextMeasure::places);
  files.writer.tab_to(2);
  write_name_cell_in_places(files.writer, name);
  const int column = files.writer.column() + 1;
  if (!after.empty()) {
    files.writer.tab_to(42);
    files.writer.write_text(after);
  }
  files.writer.close();
  return {files.fs.files.at("C:\\CELL.TXT"), column};
}

std::string replaced(std::string text, char letter, std::string_view by) {
  std::string out;
  for (const char c : text) {
    if (c == letter) {
      out += by;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(WriteNameCellInPlaces, CharactersOfOnePlaceLayOutAsLettersWhateverTheirBytes) {
  // Random names of letters and blanks: with each x one character of one place but two, three
  // or four bytes (or with a combining mark behind it, or an invalid byte), the cell and the
  // writer's place are those of the plain name in bytes, the x replaced.
  const std::string_view ones[] = {"\xCE\xB1", "\xE2\x80\x93", "e\xCC\x81", "\xFF",
                                   "\xF0\x90\x8D\x88"};
  de103::testing::Lcg random(35);
  for (int round = 0; round < 3000; ++round) {
    std::string name = "a";
    for (auto n = random.below(46); n > 0; --n) name += "ax  "[random.below(4)];
    const std::string_view one = ones[round % std::size(ones)];
    const WrittenCell bytes = write_cell(name, "1");
    const WrittenCell places = write_cell_in_places(replaced(name, 'x', one), "1");
    EXPECT_EQ(places.bytes, replaced(bytes.bytes, 'x', one)) << name;
    EXPECT_EQ(places.writer_column, bytes.writer_column) << name;
  }
}

TEST(WriteNameCellInPlaces, WideCharactersTakeTwoPlacesOfTheBreakAndTheLeader) {
  const std::string wide = "\xE4\xB8\xAD";  // 中
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += wide;
  // 20 places, a blank, 8 places, a blank, 8 places: the second blank reaches 39 and breaks.
  const std::string name = ten + " " + ten.substr(0, 12) + " " + ten.substr(0, 12);
  EXPECT_EQ(write_cell_in_places(name).bytes, " " + ten + " " + ten.substr(0, 12) + "\r\n " +
                                                  ten.substr(0, 12) + "  " + std::string(27, '.'));
  // 17 wide characters, 34 places: never broken, and 2 dots.
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += wide;
  const WrittenCell cell = write_cell_in_places(seventeen, "1");
  EXPECT_EQ(cell.bytes, " " + seventeen + "  .." + "  1");
  EXPECT_EQ(cell.writer_column, 40);
  // Only the byte 20h is a blank: a no-break space and an ideographic space are not.
  EXPECT_EQ(write_cell_in_places(ten + "\xC2\xA0" + ten).bytes,
            " " + ten + "\xC2\xA0" + ten + "  ");
  EXPECT_EQ(write_cell_in_places(ten + "\xE3\x80\x80" + ten).bytes,
            " " + ten + "\xE3\x80\x80" + ten + "  ");
}

}  // namespace
}  // namespace de103::conversion
