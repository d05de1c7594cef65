#pragma once

#include <cstddef>
#include <string>

namespace de103::testing {

// A sink of the field and CSV rules that keeps what they put in a string.
struct StringSink {
  std::string text;
  bool put(char c) {
    text.push_back(c);
    return true;
  }
  std::size_t size() const { return text.size(); }
  void cut(std::size_t size) { text.resize(size); }
};

}  // namespace de103::testing
