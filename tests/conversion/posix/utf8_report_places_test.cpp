// The reports of the UTF-8 fixtures as a UTF-8 terminal shows them: each value's first character
// at its column's place, the places told by the C library in C.UTF-8 (mbrtowc and wcwidth), not
// by the program's own table.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/utf8_fixtures.h"

namespace de103::conversion {
namespace {

// The place (from 0) at which each character of a line begins, by its byte offset; a byte that
// is no UTF-8 takes one place, a control character none.
std::vector<std::size_t> places_of(std::string_view line, std::vector<std::size_t>& offsets) {
  std::vector<std::size_t> places;
  offsets.clear();
  std::mbstate_t state{};
  std::size_t place = 0;
  for (std::size_t at = 0; at < line.size();) {
    wchar_t c;
    std::size_t length = std::mbrtowc(&c, line.data() + at, line.size() - at, &state);
    int width = 1;
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      state = {};
      length = 1;
    } else {
      width = wcwidth(c);
      if (width < 0) width = c < 0x20 || (c >= 0x80 && c < 0xA0) ? 0 : 1;
    }
    offsets.push_back(at);
    places.push_back(place);
    place += static_cast<std::size_t>(width);
    at += length;
  }
  return places;
}

// The byte offset of the character at `place` of the line; npos when none begins there.
std::size_t offset_at(std::string_view line, std::size_t place) {
  std::vector<std::size_t> offsets;
  const std::vector<std::size_t> places = places_of(line, offsets);
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i] == place) return offsets[i];
  }
  return std::string_view::npos;
}

// The values of a line of a fixture: commas split them but inside quotes.
std::vector<std::string> values_of(std::string_view line) {
  std::vector<std::string> values(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      values.emplace_back();
    } else {
      values.back() += c;
    }
  }
  return values;
}

std::vector<std::string> split(std::string_view text, std::string_view end) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(end, at);
    lines.emplace_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return lines;
    at = next + end.size();
  }
}

TEST(Utf8ReportPlaces, EachValueBeginsAtItsColumnsPlace) {
  const char* const before = std::setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the host has no C.UTF-8 locale";
  for (const test_support::Utf8Fixture& fixture : test_support::utf8_fixtures()) {
    SCOPED_TRACE(fixture.name);
    std::vector<std::string> records = split(fixture.content, "\n");
    records.pop_back();  // behind the last line end
    const std::vector<std::string> lines = split(fixture.report, "\r\n");
    ASSERT_GE(lines.size(), 4u);
    // The header row sets the places: its names' first characters.
    const std::vector<std::string> headers = values_of(records[0]);
    const bool name_column = headers[0] == "Name";
    std::vector<std::size_t> column_places;
    {
      std::vector<std::size_t> offsets;
      const std::vector<std::size_t> places = places_of(lines[3], offsets);
      std::size_t from = 0;
      for (const std::string& header : headers) {
        const std::size_t at = lines[3].find(header, from);
        ASSERT_NE(at, std::string::npos) << header;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
          if (offsets[i] == at) column_places.push_back(places[i]);
        }
        from = at + header.size();
      }
    }
    ASSERT_EQ(column_places.size(), headers.size());
    EXPECT_EQ(column_places[0], 1u);
    std::size_t line = 4;
    for (std::size_t record = 1; record < records.size(); ++record, ++line) {
      ASSERT_LT(line, lines.size());
      std::vector<std::string> values = values_of(records[record]);
      values.resize(headers.size());
      const std::size_t first = offset_at(lines[line], column_places[0]);
      ASSERT_NE(first, std::string::npos) << lines[line];
      EXPECT_TRUE(std::string_view(lines[line])
                      .substr(first)
                      .starts_with(values[0].substr(0, values[0].find(' '))))
          << lines[line];
      // A broken name leaves the row's other values to its second line.
      if (name_column && offset_at(lines[line], column_places[1]) == std::string::npos) ++line;
      for (std::size_t column = 1; column < headers.size(); ++column) {
        const std::string value = values[column].empty() ? "--" : values[column];
        const std::size_t at = offset_at(lines[line], column_places[column]);
        ASSERT_NE(at, std::string::npos) << lines[line] << ", column " << column;
        EXPECT_TRUE(std::string_view(lines[line]).substr(at).starts_with(value))
            << lines[line] << ", column " << column;
      }
    }
    EXPECT_EQ(line, lines.size());
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace de103::conversion
