#pragma once

#include <string>
#include <vector>

namespace de103::e2e {

// The fifteen lines the program shows before its first prompt, on a screen and on a redirected
// standard output alike.
inline std::vector<std::string> expected_banner_lines() {
  return {
      "",
      "  CONVERT 'ZORVIK' .CSV v1.03",
      "  21 March 2008",
      "",
      std::string("  CONVERTS DATA .CSV FILE FROM ") + DE103_WEB_HOST,
      "",
      "  BEFORE USING, OPEN THE *.CSV FILE WITH 'WORDPAD',",
      "     ADD A NEW FIRST LINE WITH DATA DATE AND DESCRIPTION",
      "     THEN DO A 'FILE', 'SAVE'. (ADDS CR-LF TO LF ONLY LINES)",
      "",
      "  INPUT FILE NAME: ZK.CSV",
      "    INCLUDE DIRECTORY IF NEEDED,  DATA\\ZK.CSV",
      "    FILE NAME HAS TO BE 8 CHARACTERS OR LESS (EXTENSION NOT COUNTED)",
      "",
      "",
  };
}

}  // namespace de103::e2e
