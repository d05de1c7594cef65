// The conversions between the program's texts (code page 437), the host's paths (UTF-8) and
// the UTF-16 of the Win32 API.

#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace de103::platform {
namespace {

TEST(WideText, TakesEveryByteOfCodePage437ThereAndBack) {
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::wstring wide = wide_of_dos(every);
  ASSERT_EQ(wide.size(), every.size());
  EXPECT_EQ(wide[0x41 - 1], L'A');
  EXPECT_EQ(wide[0x81 - 1], L'\u00FC');  // u with diaeresis
  EXPECT_EQ(wide[0xE1 - 1], L'\u00DF');  // sharp s
  EXPECT_EQ(wide[0xFD - 1], L'\u00B2');  // superscript two
  EXPECT_EQ(dos_of_wide(wide), every);
  EXPECT_EQ(exact_dos_of_wide(wide), every);
  EXPECT_EQ(wide_of_dos(""), L"");
  EXPECT_EQ(exact_dos_of_wide(L""), "");
}

TEST(WideText, TellsACharacterThatCodePage437Lacks) {
  // The euro sign, and A with macron, which a best fit would turn into A.
  EXPECT_EQ(dos_of_wide(L"a\u20ACb"), "a?b");
  EXPECT_EQ(exact_dos_of_wide(L"a\u20ACb"), std::nullopt);
  EXPECT_EQ(exact_dos_of_wide(L"\u0100"), std::nullopt);
  EXPECT_EQ(exact_dos_of_wide(L"C:\\Users\\J\u00FCrg"), "C:\\Users\\J\x81rg");
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::optional<std::wstring> wide;
};

TEST(WideText, TakesUtf8AndRefusesWhatIsNone) {
  const Utf8Case cases[] = {
      {"empty", "", L""},
      {"ascii", "data\\zk.csv", L"data\\zk.csv"},
      {"two bytes", "Fund\xC3\xA9.csv", L"Fund\u00E9.csv"},
      {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
      {"four bytes, a surrogate pair", "\xF0\x9F\x98\x80", L"\U0001F600"},
      {"stray continuation byte", "a\200b", std::nullopt},
      {"overlong slash", "\xC0\xAF", std::nullopt},
      {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"cut short", "a\xC3", std::nullopt},
      {"byte FF", "\xFF", std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wide_of_utf8(c.bytes), c.wide);
  }
}

}  // namespace
}  // namespace de103::platform
