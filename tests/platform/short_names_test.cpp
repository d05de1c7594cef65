// The "~1" alias rule as bytes: which names an alias matches, and which entry of a folder's
// listing a component takes. The host lookups that list real folders have tests of their own
// (posix/host_lookup_test.cpp, win32/host_file_system_test.cpp).

#include "platform/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace de103::platform {
namespace {

struct MatchCase {
  const char* component;
  const char* entry;
  bool matches;
};

TEST(AliasMatches, TestsTheUpperCasedBaseAndExtension) {
  const MatchCase cases[] = {
      {"FUNDPR~1.CSV", "FundPrices2008.csv", true},
      {"FUNDPR~1.CSV", "FUNDPRICES2008.CSV", true},
      // The entry's base must be longer than 8 bytes.
      {"FUNDPR~1.CSV", "FundPric.csv", false},
      {"FUNDPR~1.CSV", "Fundprice.csv", true},
      {"FUNDPR~1.CSV", "FundPrices2008.txt", false},
      // The alias' extension is a prefix of the entry's.
      {"FUNDPR~1.CSV", "FundPrices2008.csvx", true},
      {"FUNDPR~1.CS", "FundPrices2008.csv", true},
      {"FUNDPR~1", "FundPrices2008.csv", true},
      {"FUNDPR~1.", "FundPrices2008", true},
      {"FUNDPR~1.CSV", "FundPrices2008", false},
      // The entry splits at its last point, the alias at its first.
      {"FUNDPR~1.CSV", "FundPr.ices2008.csv", true},
      {"FUNDPR~1.CSV", "FundPrices.2008", false},
      {"A~1.CSV", "Abcdefghi.csv", true},
      {"A~1.CSV", "Bbcdefghi.csv", false},
      // Only bytes a to z are upper-cased: the stem is compared byte for byte beyond them.
      {"\201BERSI~1.CSV", "\201bersicht2008.csv", true},
      {"\232BERSI~1.CSV", "\201bersicht2008.csv", false},
      // No alias at all: a stem of 0 or 7 bytes, another digit, no tilde.
      {"~1.CSV", "FundPrices2008.csv", false},
      {"FUNDPRI~1.CSV", "FundPrices2008.csv", false},
      {"FUNDPR~2.CSV", "FundPrices2008.csv", false},
      {"FUNDPRI1.CSV", "FundPrices2008.csv", false},
      {"ZK.CSV", "ZK.CSV", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.component) + " / " + c.entry);
    EXPECT_EQ(alias_matches(c.component, c.entry), c.matches);
  }
}

TEST(AliasMatches, TellsTheFormOfAnAlias) {
  EXPECT_TRUE(is_alias("A~1"));
  EXPECT_TRUE(is_alias("ABCDEF~1.TXT"));
  EXPECT_TRUE(is_alias("ABCDEF~1."));
  EXPECT_FALSE(is_alias("~1.TXT"));
  EXPECT_FALSE(is_alias("ABCDEFG~1.TXT"));
  EXPECT_FALSE(is_alias("ABCDEF~2.TXT"));
  EXPECT_FALSE(is_alias("ABCDEF~1X.TXT"));
  EXPECT_FALSE(is_alias(""));
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> entries;
  const char* component;
  const char* long_name;
  const char* chosen;  // "" when none
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

// Each listing is told in both orders, so that no order of the listing can pass by chance.
TEST_P(Choice, TakesTheFirstEntryOfTheFirstKindThatThereIs) {
  const ChoiceCase& c = GetParam();
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    std::vector<std::string> entries = c.entries;
    if (reversed) std::reverse(entries.begin(), entries.end());
    AliasChoice choice(c.component, c.long_name);
    for (std::size_t i = 0; i < entries.size(); ++i) choice.consider(entries[i], i);
    if (*c.chosen == '\0') {
      EXPECT_FALSE(choice.chosen());
      continue;
    }
    ASSERT_TRUE(choice.chosen());
    EXPECT_EQ(choice.chosen()->name, c.chosen);
    EXPECT_EQ(entries[choice.chosen()->tag], c.chosen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, Choice,
    ::testing::Values(
        // 'Z' (5Ah) sorts before 'z' (7Ah).
        ChoiceCase{"FirstNameOfAnyCaseInByteOrder",
                   {"zk.csv", "zK.csv", "Zk.csv"},
                   "ZK.CSV",
                   "",
                   "Zk.csv"},
        ChoiceCase{"AliasTakesTheFirstLongNameInByteOrder",
                   {"fundprices2007.csv", "FundPrices2009.csv", "FundPrices2008.csv"},
                   "FUNDPR~1.CSV",
                   "",
                   "FundPrices2008.csv"},
        ChoiceCase{"AnEntryNamedLikeTheAliasComesFirst",
                   {"FundPrices2008.csv", "fundpr~1.csv"},
                   "FUNDPR~1.CSV",
                   "",
                   "fundpr~1.csv"},
        ChoiceCase{"NothingMatches", {"FundPr.csv", "zk.txt"}, "FUNDPR~1.CSV", "", ""},
        ChoiceCase{"TheLongNameComesFirst",
                   {"constituents-financials.csv", "CONSTI~1.CSV", "constituents.csv"},
                   "CONSTI~1.CSV",
                   "CONSTITUENTS.CSV",
                   "constituents.csv"},
        ChoiceCase{"TheFirstLongNameOfAnyCase",
                   {"constituents.csv", "Constituents.csv"},
                   "CONSTI~1.CSV",
                   "CONSTITUENTS.CSV",
                   "Constituents.csv"},
        // Where the typed name is not there, or the alias does not match it, the other kinds
        // decide.
        ChoiceCase{"MissingLongName",
                   {"constituents-financials.csv"},
                   "CONSTI~1.CSV",
                   "CONSTITUENTS.CSV",
                   "constituents-financials.csv"},
        ChoiceCase{"LongNameTheAliasDoesNotMatch",
                   {"constituents-financials.csv", "constituents.csv.old"},
                   "CONSTI~1.CSV",
                   "CONSTITUENTS.CSV.OLD",
                   "constituents-financials.csv"},
        ChoiceCase{"LongNameOfAComponentThatIsNoAlias",
                   {"constituents.csv", "zk.csv"},
                   "ZK.CSV",
                   "CONSTITUENTS.CSV",
                   "zk.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Choice, KeepsTheLongNameOnlyWhereTheAliasMatchesIt) {
  EXPECT_EQ(AliasChoice("CONSTI~1.CSV", "CONSTITUENTS.CSV").long_name(), "CONSTITUENTS.CSV");
  EXPECT_EQ(AliasChoice("CONSTI~1.CSV", "CONSTITUENTS.TXT").long_name(), "");
  EXPECT_EQ(AliasChoice("ZK.CSV", "ZK.CSV").long_name(), "");
}

}  // namespace
}  // namespace de103::platform
