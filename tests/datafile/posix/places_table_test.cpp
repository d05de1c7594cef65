/*
 * Compares the table of character widths with the C library's wcwidth over the whole Unicode
 * range, first by code point and then through the UTF-8 bytes that text_unit_at reads. Both
 * comparisons need the C.UTF-8 locale, which the fixture sets and puts back; the check of the
 * table's own order needs none.
 */
#include "datafile/places_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "datafile/text_places.h"

namespace de103::datafile {
namespace {

// The C library's answer in C.UTF-8, by the rules the table is made with: wcwidth's width, and
// for a code point without one, none for the control characters and one for the rest.
int wcwidth_places(char32_t code_point) {
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  if (width >= 0) return width;
  // Reached only when wcwidth gives -1. U+0085 then takes no place, while U+007F, outside both
  // ranges, takes one.
  return code_point < 0x20 || (code_point >= 0x80 && code_point < 0xA0) ? 0 : 1;
}

// The UTF-8 form of a code point.
std::string encoded(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example, U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

class PlacesTable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* const before = std::setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the string that the query returned.
    saved_ = before ? before : "C";
    // A failure here skips the test's body, but TearDown still runs.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the host has no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(PlacesTable, GivesEveryCodePointTheWidthThatWcwidthGivesInCUtf8) {
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // no character of UTF-8
    const int expected = wcwidth_places(c);
    // wrong goes up at mismatches only, and just the first 20 are printed, so a badly wrong table
    // does not flood the log.
    if (code_point_places(c) != expected && ++wrong <= 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << code_point_places(c)
                    << " places, wcwidth " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PlacesTable, ReadsEveryCodePointsEncodingAsOneCharacterOfItsPlaces) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = encoded(c);
    const TextUnit unit = text_unit_at(text, 0);
    // A wrong byte count would make a reader of text lose its place, so it is checked along with
    // the width.
    if (unit.bytes != text.size() || unit.places != wcwidth_places(c)) {
      FAIL() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(PlacesTableForm, HoldsSortedRangesThatDoNotTouchOneAnother) {
  for (std::size_t i = 1; i < std::size(PLACES_RANGES); ++i) {
    EXPECT_LE(PLACES_RANGES[i - 1].first, PLACES_RANGES[i - 1].last);
    // Strictly less, so no code point lies in two ranges: 5 to 9 followed by 9 to 12 would fail.
    EXPECT_LT(PLACES_RANGES[i - 1].last, PLACES_RANGES[i].first);
  }
}

}  // namespace
}  // namespace de103::datafile
