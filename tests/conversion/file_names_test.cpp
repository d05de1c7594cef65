#include "conversion/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "console/stream_console.h"
#include "conversion/conversion_support.h"
#include "platform/dos_names.h"

namespace de103::conversion {
namespace {

using test_support::CapturedOutput;
using test_support::ScriptedKeys;

struct NameCase {
  std::string typed;
  std::size_t stem_length;
  std::string input_name;
  std::string output_name;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

class FileNamesTest : public ::testing::Test {
 protected:
  // The names of a typed name, and what the console shows meanwhile (redirected, 80 wide).
  FileNames derive(std::string_view typed) {
    FileNames names = derive_file_names(typed, console_);
    output_.flush();
    return names;
  }

  CapturedOutput shown_;
  console::StreamConsoleOutput output_{shown_, console::StreamConsoleOutput::REDIRECTED_WIDTH};
  ScriptedKeys keys_;
  console::Console console_{output_, keys_};
};

class DeriveFileNames : public FileNamesTest, public ::testing::WithParamInterface<NameCase> {};

// The four lines that tell the user which alias names are used.
std::string alias_lines(std::string_view input_name, std::string_view output_name) {
  return "\r\nFILE NAME WAS GREATER THAN 8 CHARACTERS\r\n"
         "INPUT  FILE NAME USED: " +
         std::string(input_name) + "\r\nOUTPUT FILE NAME USED: " + std::string(output_name) +
         "\r\n";
}

TEST_P(DeriveFileNames, GivesTheNamesOfTheFilesAndTellsOfAnAlias) {
  const NameCase& c = GetParam();
  const bool aliased = c.stem_length > platform::SHORT_NAME_LIMIT;

  const FileNames names = derive(c.typed);

  EXPECT_EQ(names.typed_name, c.typed);
  EXPECT_EQ(names.stem_length, c.stem_length);
  EXPECT_EQ(names.aliased, aliased);
  EXPECT_EQ(names.input_name, c.input_name);
  EXPECT_EQ(names.output_name, c.output_name);
  EXPECT_EQ(shown_.bytes, aliased ? alias_lines(c.input_name, c.output_name) : "");
}

INSTANTIATE_TEST_SUITE_P(
    TypedNames, DeriveFileNames,
    ::testing::Values(
        NameCase{"ZK.CSV", 2, "ZK.CSV", "ZK.TXT"},
        NameCase{"DATA\\ZK.CSV", 7, "DATA\\ZK.CSV", "DATA\\ZK.TXT"},
        NameCase{"C:\\ZK.CSV", 5, "C:\\ZK.CSV", "C:\\ZK.TXT"},
        NameCase{"ABCDEFGH.CSV", 8, "ABCDEFGH.CSV", "ABCDEFGH.TXT"},
        NameCase{"ABCDEFGHI.CSV", 9, "ABCDEF~1.CSV", "ABCDEF~1.TXT"},
        NameCase{"FUNDPRICES2008.CSV", 14, "FUNDPR~1.CSV", "FUNDPR~1.TXT"},
        NameCase{"DATA\\ABCD.CSV", 9, "DATA\\A~1.CSV", "DATA\\A~1.TXT"},
        NameCase{"ZK", 2, "ZK", "ZK.TXT"}, NameCase{"ZK.DAT", 6, "ZK.DAT", "ZK.DAT.TXT"},
        NameCase{"ZK.CSV.OLD", 2, "ZK.CSV.OLD", "ZK.TXT"}, NameCase{"", 0, "", ".TXT"},
        // More than 8 bytes without ".CSV": aliased all the same.
        NameCase{"ABCDEFGHIJ", 10, "ABCDEF~1.CSV", "ABCDEF~1.TXT"},
        // The drive is part of the six bytes of the alias stem.
        NameCase{"C:\\DATA\\ZK.CSV", 10, "C:\\DAT~1.CSV", "C:\\DAT~1.TXT"},
        // ".CSV" is matched byte for byte, and needs all four bytes.
        NameCase{"ZK.csv", 6, "ZK.csv", "ZK.csv.TXT"}, NameCase{"ZK.CS", 5, "ZK.CS", "ZK.CS.TXT"},
        NameCase{".CSV", 0, ".CSV", ".TXT"},
        // Only the first ".CSV" counts, even when a long stem follows it.
        NameCase{"AB.CSVLONGNAME.CSV", 2, "AB.CSVLONGNAME.CSV", "AB.TXT"}));

TEST_F(FileNamesTest, ShowsTheFourLinesOfALongName) {
  derive("FUNDPRICES2008.CSV");

  EXPECT_EQ(shown_.bytes,
            "\r\n"
            "FILE NAME WAS GREATER THAN 8 CHARACTERS\r\n"
            "INPUT  FILE NAME USED: FUNDPR~1.CSV\r\n"
            "OUTPUT FILE NAME USED: FUNDPR~1.TXT\r\n");
}

struct LongNameCase {
  std::string typed;
  std::string long_name;  // "" when the alias stands for no typed long name
};

void PrintTo(const LongNameCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

class LongNameOfTheAlias : public FileNamesTest,
                           public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNameOfTheAlias, IsTheTypedNameWhereTheAliasNamesItsFolder) {
  EXPECT_EQ(derive(GetParam().typed).long_name, GetParam().long_name);
}

INSTANTIATE_TEST_SUITE_P(
    TypedNames, LongNameOfTheAlias,
    ::testing::Values(LongNameCase{"FUNDPRICES2008.CSV", "FUNDPRICES2008.CSV"},
                      LongNameCase{"AB\\CDEFGHIJ.CSV", "CDEFGHIJ.CSV"},
                      LongNameCase{"C:FUNDPRICES.CSV", "FUNDPRICES.CSV"},
                      LongNameCase{"C:\\FUNDPRICES.CSV", "FUNDPRICES.CSV"},
                      LongNameCase{"A/LONGERNAME.CSV", "LONGERNAME.CSV"},
                      // Whether the alias matches it is the lookup's to tell.
                      LongNameCase{"DATA\\ABCD.CSV", "ABCD.CSV"},
                      // The alias stem ends inside a folder's name: another folder.
                      LongNameCase{"DATA\\SUBDIR\\LONGNAME.CSV", ""},
                      LongNameCase{"C:\\DATA\\ZK.CSV", ""}, LongNameCase{"ZK.CSV", ""}));

}  // namespace
}  // namespace de103::conversion
