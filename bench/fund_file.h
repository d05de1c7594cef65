#pragma once

// The fund file of the benchmarks: a title line, a header row Name,Ticker,Price,... and one
// fund per line (or, in a file of one field per line, each field of a fund on a line of its
// own), with CR LF line ends. The names are 15 to 70 bytes of words, some quoted with a
// comma inside, some with bytes above 127; some values are empty. No line is empty, so that the
// peers of the benchmark read the file too. The same seed and column count always give the same
// bytes: the generator keeps its own random numbers, independent of the C++ library.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace de103::bench {

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to n - 1.
  unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 32) * n >> 32); }
  // True about `percent` times in a hundred.
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

inline constexpr std::string_view WORDS[] = {
    "Alpha",     "Global",   "Equity",     "Fund",      "Index",       "Bond",       "Short",
    "Term",      "Total",    "Market",     "Growth",    "Value",       "Income",     "Small",
    "Cap",       "Mid",      "Large",      "Emerging",  "Markets",     "Treasury",   "Municipal",
    "Balanced",  "Dividend", "Select",     "Strategic", "Opportunity", "Pacific",    "European",
    "Asia",      "Ex",       "USA",        "World",     "Real",        "Estate",     "Energy",
    "Health",    "Care",     "Tech",       "Ultra",     "Inflation",   "Protected",  "Corporate",
    "High",      "Yield",    "Premium",    "Admiral",   "Investor",    "Shares",     "Trust",
    "Portfolio", "Target",   "Retirement", "2030",      "2045",        "Wellington", "Star",
};
inline constexpr std::string_view HIGH_BYTES[] = {"\xAE", "\xE9", "\x99", "\xC4\xE8"};
// The words of the names of a file in UTF-8: accented Latin (precomposed and with combining
// marks), Greek, Cyrillic, CJK ideographs (two places each) and plain words among them.
inline constexpr std::string_view UTF8_WORDS[] = {
    "Soci\xC3\xA9t\xC3\xA9",
    "G\xC3\xA9n\xC3\xA9rale",
    "Europ\xC3\xA9"
    "enne",
    "Z\xC3\xBCrich",
    "Cre\xCC\x80me",
    "Noe\xCC\x88l",
    "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
    "\xE4\xB8\xAD\xE5\x9B\xBD",
    "\xE9\x93\xB6\xE8\xA1\x8C",
    "\xE8\x82\xA1\xE7\xA5\xA8\xE6\x8C\x87\xE6\x95\xB0",
    "Fund",
    "Index",
    "Growth",
    "Brown\xE2\x80\x93"
    "Forman",
    "O\xE2\x80\x99Reilly"};
inline constexpr std::string_view SUFFIXES[] = {"Inc", "Class A", "Class C", "Ltd", "LP"};
inline constexpr std::string_view HEADERS[] = {"Name",  "Ticker", "Price",   "Change", "Yield",
                                               "NAV",   "Assets", "Expense", "Ret1Y",  "Ret3Y",
                                               "Ret5Y", "Rating", "Min",     "Load",   "Turnover"};

// Above this many columns the header names are cut short.
inline constexpr unsigned WIDE_COLUMNS = 4096;

// Appends the lines of one file to a text, one call per line.
class FundFile {
 public:
  // With `utf8`, the names are words of UTF8_WORDS, with no byte that is not UTF-8.
  FundFile(std::uint64_t seed, unsigned columns, bool field_per_line = false, bool utf8 = false)
      : random_(seed), columns_(columns), separator_(field_per_line ? "\r\n" : ","), utf8_(utf8) {}

  void title(std::string& out) {
    out += "PRICES AT 31 DECEMBER 2008, all funds, daily close, ";
    out += std::to_string(columns_);
    out += " columns\r\n";
  }

  void header(std::string& out) {
    // The header line is read whole, and may hold 32,766 bytes: a table of 16,382 columns has
    // "Name" and then names of one letter.
    const bool short_names = columns_ > WIDE_COLUMNS;
    for (unsigned i = 0; i < columns_; ++i) {
      if (i) out += ',';
      if (short_names && i > 0) {
        out += static_cast<char>('A' + i % 26);
      } else if (i < std::size(HEADERS)) {
        out += HEADERS[i];
      } else {
        out += 'C';
        out += std::to_string(i + 1);
      }
    }
    out += "\r\n";
  }

  void row(std::string& out) {
    name(out);
    out += separator_;
    ticker(out);
    for (unsigned i = 2; i < columns_; ++i) {
      out += separator_;
      if (random_.chance(i == 2 ? 3 : 6)) continue;  // an empty value
      number(out, i == 2 ? 4 : 1 + random_.below(4), i != 2);
    }
    out += "\r\n";
  }

 private:
  // Cuts the text to at most `size` bytes; in UTF-8, in front of a character.
  void cut(std::string& text, std::size_t size) const {
    if (size >= text.size()) return;
    if (utf8_) {
      while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    }
    text.resize(size);
  }
  void name(std::string& out) {
    const unsigned length = 15 + random_.below(56);
    const bool quoted = random_.chance(8);
    const bool high = random_.chance(6);
    std::string text;
    while (text.size() < length) {
      if (!text.empty()) text += ' ';
      if (utf8_) {
        text += UTF8_WORDS[random_.below(std::size(UTF8_WORDS))];
        continue;
      }
      text += WORDS[random_.below(std::size(WORDS))];
      if (high && random_.chance(20)) text += HIGH_BYTES[random_.below(std::size(HIGH_BYTES))];
    }
    if (quoted) {
      cut(text, length > 12 ? length - 9 : length);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      text += ", ";
      text += SUFFIXES[random_.below(std::size(SUFFIXES))];
      out += '"';
      out += text;
      out += '"';
      return;
    }
    cut(text, length);
    while (text.back() == ' ') text.pop_back();
    out += text;
  }

  void ticker(std::string& out) {
    const unsigned length = 3 + random_.below(3);
    for (unsigned i = 0; i < length; ++i) out += static_cast<char>('A' + random_.below(26));
  }

  void number(std::string& out, unsigned digits, bool may_be_negative) {
    if (may_be_negative && random_.chance(30)) out += '-';
    std::uint64_t bits = random_.next();
    const unsigned whole = 1 + static_cast<unsigned>(bits % digits);
    bits /= digits;
    out += static_cast<char>('1' + bits % 9);
    bits /= 9;
    for (unsigned i = 1; i < whole; ++i, bits /= 10) out += static_cast<char>('0' + bits % 10);
    out += '.';
    for (unsigned i = 0; i < 2; ++i, bits /= 10) out += static_cast<char>('0' + bits % 10);
  }

  Random random_;
  unsigned columns_;
  std::string_view separator_;  // between the fields of a fund
  bool utf8_;
};

}  // namespace de103::bench
