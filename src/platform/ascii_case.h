#pragma once

#include <string>
#include <string_view>

namespace de103::platform {

// The letters a to z made capitals; every other byte, those above 127 included, stays.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

}  // namespace de103::platform
