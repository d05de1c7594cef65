#pragma once

#include <string>
#include <vector>

namespace de103::conversion::test_support {

// Small CSV files in UTF-8, read with --csv --title T, one for each kind of text whose
// characters do not take one place per byte, and their reports byte for byte. Their values
// hold no comma but inside plain quotes, and no quote otherwise.
struct Utf8Fixture {
  const char* name;
  std::string content;
  std::string report;
};

const std::vector<Utf8Fixture>& utf8_fixtures();

}  // namespace de103::conversion::test_support
