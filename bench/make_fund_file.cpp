// Writes a fund file of at least MEGABYTES (a fraction allowed) million bytes.
//
//   make_fund_file SEED MEGABYTES COLUMNS OUTPUT [fields]
//
// COLUMNS is at least 3. With `fields`, each field of a fund stands on a line of its own; with
// `utf8`, the names are in UTF-8 (accented Latin, combining marks, Greek, Cyrillic, CJK).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fund_file.h"

int main(int argc, char** argv) {
  const bool field_per_line = argc == 6 && std::string(argv[5]) == "fields";
  const bool utf8 = argc == 6 && std::string(argv[5]) == "utf8";
  if (argc != 5 && !field_per_line && !utf8) {
    std::fprintf(stderr, "usage: %s SEED MEGABYTES COLUMNS OUTPUT [fields|utf8]\n", argv[0]);
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const auto size = static_cast<std::uint64_t>(std::strtod(argv[2], nullptr) * 1e6);
  const auto columns = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  if (columns < 3) {
    std::fprintf(stderr, "make_fund_file: at least 3 columns\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[4], "wb");
  if (!file) {
    std::perror(argv[4]);
    return 1;
  }

  de103::bench::FundFile fund_file(seed, columns, field_per_line, utf8);
  std::string chunk;
  chunk.reserve(1 << 21);
  fund_file.title(chunk);
  fund_file.header(chunk);
  std::uint64_t written = 0;
  while (written + chunk.size() < size) {
    fund_file.row(chunk);
    if (chunk.size() >= (1 << 20)) {
      written += std::fwrite(chunk.data(), 1, chunk.size(), file);
      chunk.clear();
    }
  }
  written += std::fwrite(chunk.data(), 1, chunk.size(), file);
  if (std::fclose(file) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
