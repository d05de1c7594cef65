#include "datafile/text_places.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/lcg.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;

struct PlacesCase {
  std::string text;
  std::size_t places;
};

TEST(TextPlaces, CountsEachCharacterByItsPlaces) {
  const PlacesCase cases[] = {
      {"", 0},
      {"Fund", 4},
      {"Est\xC3\xA9"
       "e",
       5},  // precomposed e acute
      {"Este\xCC\x81"
       "e",
       5},  // e and a combining acute
      {"Brown\xE2\x80\x93"
       "Forman",
       12},                                                     // en dash
      {"O\xE2\x80\x99Reilly", 8},                               // right single quotation mark
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 5},          // Greek
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", 6},  // Cyrillic
      {"\xE4\xB8\xAD\xE5\x9B\xBD", 4},                          // two CJK ideographs, wide
      {"\xEF\xBC\xA1", 2},                                      // fullwidth A
      {"\xF0\x9F\x98\x80", 2},                                  // an emoji
      {"\xE2\x80\x8B", 0},                                      // zero-width space
      {"a\tb\x01"
       "c",
       3},              // control bytes take no place
      {"\xC2\x85", 0},  // a C1 control
      {"\x7F", 1},      // DEL, as every byte from 20h on
      {"\xFF", 1},      // invalid bytes, each one place
      {"\xC3", 1},      // a lead byte at the end
      {"\xC3"
       "A",
       2},  // a lead byte without its follower
      {"\xE4\xB8"
       "A",
       3},                      // a cut three-byte form
      {"\x80\xBF", 2},          // lone continuation bytes
      {"\xC0\xAF", 2},          // an overlong form
      {"\xE0\x80\xAF", 3},      // an overlong three-byte form
      {"\xED\xA0\x80", 3},      // a surrogate
      {"\xF4\x90\x80\x80", 4},  // above U+10FFFF
      {"\xF0\x9F\x98", 3},      // a cut four-byte form
      {"\xEF\xBF\xBF", 1},      // a noncharacter: the rest take one
      {"abcdefgh\xE4\xB8\xAD"
       "abcdefgh",
       18},  // wide among word-long runs
  };
  for (const PlacesCase& c : cases) {
    EXPECT_EQ(text_places(c.text), c.places) << ::testing::PrintToString(c.text);
  }
}

TEST(TextPlaces, SplitsAnInvalidFormIntoBytesAndGoesOnBehindIt) {
  const std::string text =
      "\xE4\xB8"
      "\xE4\xB8\xAD";
  EXPECT_EQ(text_unit_at(text, 0).bytes, 1u);
  EXPECT_EQ(text_unit_at(text, 1).bytes, 1u);
  const TextUnit wide = text_unit_at(text, 2);
  EXPECT_EQ(wide.bytes, 3u);
  EXPECT_EQ(wide.places, 2);
}

TEST(TextPlaces, TellsPlainAsciiExactlyAtEveryLengthAndPosition) {
  // Each byte value at each position of texts of 0 to 20 bytes, the rest plain.
  for (std::size_t n = 1; n <= 20; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string text(n, 'x');
        text[at] = static_cast<char>(value);
        EXPECT_EQ(is_plain_ascii(text.data(), n), value >= 0x20 && value <= 0x7F)
            << n << " " << at << " " << value;
        // With bytes of any kind behind the text, which are not looked at.
        const std::string behind = text + std::string(8, static_cast<char>(255 - value));
        EXPECT_EQ(is_plain_ascii_read_ahead(behind.data(), n), value >= 0x20 && value <= 0x7F)
            << n << " " << at << " " << value;
      }
    }
  }
}

TEST(TextPlaces, AddsUpAsTheCharactersOfAnyText) {
  // Random texts of plain, multi-byte and broken forms: the places are the sum over the units.
  const std::string pieces[] = {"a",
                                " ",
                                "\t",
                                "\xC3\xA9",
                                "e\xCC\x81",
                                "\xE4\xB8\xAD",
                                "\xF0\x9F\x98\x80",
                                "\xE2\x80\x8B",
                                "\xFF",
                                "\xE4\xB8",
                                "\x80"};
  de103::testing::Lcg random(28);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const auto count = random.below(24);
    for (std::uint64_t i = 0; i < count; ++i) text += pieces[random.below(std::size(pieces))];
    std::size_t places = 0;
    for (std::size_t at = 0; at < text.size();) {
      const TextUnit unit = text_unit_at(text, at);
      ASSERT_GE(unit.bytes, 1u);
      places += static_cast<std::size_t>(unit.places);
      at += unit.bytes;
    }
    EXPECT_EQ(text_places(text), places) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace de103::datafile
