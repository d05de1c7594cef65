#pragma once

#include <string>

#include "datafile/field_rules.h"

namespace de103::testing {

// The sink of the field rules that keeps what it is given, up to the gathering limit.
struct TextSink {
  std::string text;
  bool put(char c) {
    if (text.size() == datafile::GATHER_LIMIT - 1) return false;
    text.push_back(c);
    return true;
  }
};

}  // namespace de103::testing
