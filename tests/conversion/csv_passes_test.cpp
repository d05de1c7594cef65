// The passes over a CSV file: the report that its records give, byte for byte, and the same
// report, or the same failure with the same line, however the file is split into blocks and
// parts between threads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_support.h"
#include "conversion/passes.h"
#include "conversion/utf8_fixtures.h"
#include "support/fault_file_system.h"
#include "support/lcg.h"

namespace de103::conversion {
namespace {

using test_support::ZK_NAMES;

struct Converted {
  std::optional<int> failure;
  std::uint64_t line = 0;
  std::string report;
  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& converted, std::ostream* out) {
  *out << (converted.failure ? "failure " + std::to_string(*converted.failure) + " at line " +
                                   std::to_string(converted.line) + ", "
                             : "")
       << ::testing::PrintToString(converted.report);
}

Converted convert(const std::string& content, const InputForm& form,
                  const WorkSharing& sharing = {}, std::size_t read_chunk = SIZE_MAX) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = true;
  fs.read_chunk = read_chunk;
  fs.files["C:\\ZK.CSV"] = content;
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  Converted converted;
  try {
    run_passes(reader, writer, ZK_NAMES, sharing, form);
  } catch (const run::RunError& error) {
    converted.failure = error.number();
    converted.line = error.line();
  }
  reader.close();
  writer.close();
  if (const auto report = fs.files.find("C:\\ZK.TXT"); report != fs.files.end()) {
    converted.report = report->second;
  }
  return converted;
}

const InputForm CSV_TITLED{.csv = true, .title = "T"};

TEST(CsvPasses, ReportsOfDownloads) {
  const struct {
    std::string name;
    std::string content;
    std::string report;
  } cases[] = {
      // LF line ends, quotes doubled inside a quoted name, a byte-order mark.
      {"escaped quotes",
       "\xEF\xBB\xBF"
       "Name,Code\n\"W. H. \"\"Bud\"\" Barron\",WB\nAlpha,A\n",
       "\r\n T\r\n\r\n Name                                    Code\r\n"
       " W. H. \"Bud\" Barron  ..................  WB\r\n"
       " Alpha  ...............................  A"},
      // A quoted line end is one blank; an empty line is no record; a short line is padded.
      {"line ends in values", "a,b,c\r\n1,\"two\r\nlines\",3\r\n\r\n4\r\n",
       "\r\n T\r\n\r\n a b         c\r\n 1 two lines 3\r\n 4 --        --"},
      // Lines that all end with a comma; an empty first value is a row.
      {"trailing commas", "xx,y,\n1,2,\n,3,\n", "\r\n T\r\n\r\n xx y\r\n 1  2\r\n -- 3"},
      // Commas inside quotes, blanks kept inside quotes and trimmed outside, CR line ends.
      {"commas and blanks", "k, v\r\"a,b\" , \" c \"\r", "\r\n T\r\n\r\n k   v\r\n a,b  c "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.content, CSV_TITLED), (Converted{std::nullopt, 0, c.report}));
  }
}

TEST(CsvPasses, TitleLineWithoutTitleOption) {
  EXPECT_EQ(convert("Prices, 2008\nName\n\n\nA\n", {.csv = true, .title = std::nullopt}).report,
            "\r\n Prices, 2008\r\n\r\n Name\r\n A  ...................................");
}

TEST(CsvPasses, TitleOptionWithTheProvidersReading) {
  EXPECT_EQ(convert("a,b\r\n1,2\r\n", {.csv = false, .title = "Given"}).report,
            "\r\n Given\r\n\r\n a b\r\n 1 2");
}

TEST(CsvPasses, EmptyLinesAreNotAmongTheRecordsOfABlock) {
  std::string content = "v\n";
  for (int i = 1; i <= 20; ++i) content += std::to_string(i % 10) + "\n\n,\n";
  const std::string report = convert(content, CSV_TITLED).report;
  // The header comes again behind the 19th record, and once only.
  EXPECT_NE(report.find(" 9\r\n\r\n v\r\n 0"), std::string::npos) << report;
  EXPECT_EQ(report.find("\r\n v\r\n", report.find(" 9\r\n\r\n v") + 5), std::string::npos);
}

TEST(CsvPasses, FailuresAsWithoutCsvAndWithTheirLine) {
  // A header alone fails once the header row is written, as the provider's file does.
  EXPECT_EQ(convert("a,b\n\n,,\n", CSV_TITLED),
            (Converted{run::INPUT_PAST_END, 0, "\r\n T\r\n\r\n a b"}));
  EXPECT_EQ(convert("", CSV_TITLED).failure, run::INPUT_PAST_END);
  // Too many values and an unclosed quote fail in the measuring pass, before any report.
  EXPECT_EQ(convert("a,b\n1,2\n\n1,2,3\n", CSV_TITLED),
            (Converted{run::SUBSCRIPT_OUT_OF_RANGE, 4, ""}));
  EXPECT_EQ(convert("t\na,b\n1,\"2\n3\n", {.csv = true, .title = std::nullopt}),
            (Converted{run::INPUT_PAST_END, 3, ""}));
}

// Files of many records, some of them quoted, short, empty or with line ends in values.
std::string random_file(testing::Lcg& random, bool with_failure) {
  std::string content = "Name,Code,Price\n";
  const int records = 50 + static_cast<int>(random.below(400));
  for (int i = 0; i < records; ++i) {
    switch (random.below(10)) {
      case 0:
        content += "\"Fund \"\"" + std::to_string(i) + "\"\"\",\"x\r\ny\",1.5\r\n";
        break;
      case 1:
        content += "\n,,\n";
        break;
      case 2:
        content += "Short " + std::to_string(i) + "\r";
        break;
      case 3:
        content += ",c" + std::to_string(i) + ",,,\n";
        break;
      default:
        content += "Fund number " + std::to_string(i) + ",F" + std::to_string(i % 97) + "," +
                   std::to_string(i * 7 % 1000) + "\n";
    }
  }
  if (with_failure) content.insert(content.size() * random.below(100) / 100, "\nx,y,z,w\n");
  return content;
}

// Files of records in UTF-8: names of multi-byte characters (two, three and four bytes, combining
// marks, invalid bytes), many of them long enough to break, so that characters stand across the
// boundaries of blocks and parts, and values whose places are fewer than their bytes.
std::string random_utf8_file(testing::Lcg& random) {
  const std::string pieces[] = {"a",
                                "Fund",
                                " ",
                                "\xC3\xA9",
                                "e\xCC\x81",
                                "\xE2\x80\x93",
                                "\xCE\xB8",
                                "\xD0\x96",
                                "\xE4\xB8\xAD",
                                "\xF0\x9F\x93\x88",
                                "\xFF",
                                "\xE4\xB8"};
  std::string content = "Name,Code,Note\n";
  const int records = 50 + static_cast<int>(random.below(300));
  for (int i = 0; i < records; ++i) {
    std::string name = "N";
    for (auto n = random.below(30); n > 0; --n) name += pieces[random.below(std::size(pieces))];
    std::string note;
    for (auto n = random.below(6); n > 0; --n) note += pieces[3 + random.below(9)];
    content += name + "," + std::to_string(i) + "," + note + (i % 5 == 0 ? "\r\n" : "\n");
  }
  return content;
}

const WorkSharing TINY_PARTS[] = {
    {2, 1, 13, 13},
    {3, 1, 97, 97},
    {4, 1, 1000, 1000},
    {5, 1, 13, 13, 0, true, 12, 40},
    {.threads = 3, .min_share = 1, .part_bytes = 97, .scan_part_bytes = 97, .owner_works = false},
};

TEST(CsvPasses, SharedPassesAndTinyBlocksGiveWhatTheReaderAloneGives) {
  testing::Lcg random(2027);
  for (int round = 0; round < 12; ++round) {
    const std::string content = random_file(random, round % 3 == 2);
    const Converted alone = convert(content, CSV_TITLED);
    const WorkSharing& sharing = TINY_PARTS[round % std::size(TINY_PARTS)];
    const std::size_t chunk = 1 + random.below(round % 2 ? 7 : 300);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(sharing.threads) +
                 " threads, parts of " + std::to_string(sharing.part_bytes) + ", reads of " +
                 std::to_string(chunk));
    EXPECT_EQ(convert(content, CSV_TITLED, sharing, chunk), alone);
    EXPECT_EQ(convert(content, CSV_TITLED, {}, chunk), alone);
  }
}

TEST(CsvPasses, Utf8FilesSharedAndInTinyBlocksGiveWhatTheReaderAloneGives) {
  testing::Lcg random(2028);
  for (int round = 0; round < 10; ++round) {
    const std::string content = random_utf8_file(random);
    const Converted alone = convert(content, CSV_TITLED);
    ASSERT_FALSE(alone.failure);
    const WorkSharing& sharing = TINY_PARTS[round % std::size(TINY_PARTS)];
    const std::size_t chunk = 1 + random.below(round % 2 ? 7 : 300);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(sharing.threads) +
                 " threads, parts of " + std::to_string(sharing.part_bytes) + ", reads of " +
                 std::to_string(chunk));
    EXPECT_EQ(convert(content, CSV_TITLED, sharing, chunk), alone);
    EXPECT_EQ(convert(content, CSV_TITLED, {}, chunk), alone);
  }
}

TEST(CsvPasses, Utf8TextMeasuredInPlaces) {
  for (const test_support::Utf8Fixture& fixture : test_support::utf8_fixtures()) {
    SCOPED_TRACE(fixture.name);
    const Converted expected{std::nullopt, 0, fixture.report};
    EXPECT_EQ(convert(fixture.content, CSV_TITLED), expected);
    for (const WorkSharing& sharing : TINY_PARTS) {
      EXPECT_EQ(convert(fixture.content, CSV_TITLED, sharing, 3), expected);
    }
  }
}

TEST(CsvPasses, WithoutCsvTheSameBytesAreMeasuredAndCleanedAsBytes) {
  // The provider's reading of the same name: widths in bytes, the first byte above 127 a blank.
  EXPECT_EQ(convert("Name,Code\r\nEst\xC3\xA9"
                    "e,E\r\n",
                    {.csv = false, .title = "T"})
                .report,
            "\r\n T\r\n\r\n Name                                    Code\r\n"
            " Est e  ...............................  E");
  EXPECT_EQ(convert("City,Code\r\nZ\xC3\xBCrich,Z\r\n", {.csv = false, .title = "T"}).report,
            "\r\n T\r\n\r\n City    Code\r\n Z\xC3\xBCrich Z");
}

}  // namespace
}  // namespace de103::conversion
