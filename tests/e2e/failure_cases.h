#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace de103::e2e {

inline const std::string FIRST_PROMPT = "ENTER INPUT .CSV FILE NAME? ";
inline const std::string LAST_PROMPT = "PRESS CR TO CONTINUE? ";

inline std::string header_of_columns(int count) {
  std::string line = "a";
  for (int i = 1; i < count; ++i) line += ",a";
  return line;
}

// A dialogue run that fails: what the folder holds first, what is typed, and what the run must
// give.
struct FailureCase {
  const char* name;
  std::function<void(const TempDir&)> setup;
  std::string input;
  std::string dialogue;  // what the output holds between the banner and the failure report
  const char* message;
  // A report that the run created before it failed, and the bytes it must hold.
  std::optional<std::pair<std::string, std::string>> report;
};

// Names the case in test listings, instead of a dump of its bytes.
inline void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

inline void example_as(const TempDir& dir, const char* name) { dir.write(name, example_input()); }

// The failures that only this host's file system can give (its drives, its special files), in a
// table of each host's own.
std::vector<FailureCase> host_failure_cases();

}  // namespace de103::e2e
