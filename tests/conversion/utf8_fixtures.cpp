/*
 * Supplies sample CSV texts paired with the exact reports expected from them, so that a test can
 * go through the pairs and compare byte for byte. The table is built at the first call and every
 * later call hands out the same one, read-only. Each entry holds a label, then the input with bare
 * LF line ends, then the report with CRLF between its lines and none after the last. Non-ASCII
 * characters are spelled as byte escapes, so the expected bytes do not depend on the encoding in
 * which the source is saved.
 */
#include "conversion/utf8_fixtures.h"

namespace de103::conversion::test_support {

// The characters by their UTF-8 forms: é precomposed (C3 A9), a combining acute accent (CC 81,
// no place), – (E2 80 93), ’ (E2 80 99), Greek and Cyrillic letters (two bytes, one place),
// CJK ideographs (three bytes, two places), an emoji (four bytes, two places), and the byte FF,
// which is no UTF-8 at all and takes one place.
const std::vector<Utf8Fixture>& utf8_fixtures() {
  // Padding counts places, not bytes: "São Paulo" is ten bytes but nine places, so the six-place
  // "Zürich" gets four blanks to reach the next column, one blank past the widest value. Changing
  // a column's widest value therefore moves the padding of its other rows. An empty value is
  // expected as "--", as in Seoul's Note. In the Name entry the code starts 40 places after the
  // name does: 12 for "Estée Lauder", 2 blanks, 24 dots, 2 blanks. Some literals are split after
  // an escape, as before "e Lauder", because a hex escape swallows every hex digit that follows
  // it.
  static const std::vector<Utf8Fixture> fixtures = {
      {"accented Latin",
       "City,Country,Population\n"
       "S\xC3\xA3o Paulo,Brasil,12325232\n"
       "Z\xC3\xBCrich,Schweiz,421878\n"
       "Krak\xC3\xB3w,Polska,779115\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " City      Country Population\r\n"
       " S\xC3\xA3o Paulo Brasil  12325232\r\n"
       " Z\xC3\xBCrich    Schweiz 421878\r\n"
       " Krak\xC3\xB3w    Polska  779115"},
      {"precomposed and combining forms",
       "Word,Form,Bytes\n"
       "Caf\xC3\xA9,precomposed,5\n"
       "Cafe\xCC\x81,combining,6\n"
       "Noe\xCC\x88l Cre\xCC\x80me,combining,16\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " Word       Form        Bytes\r\n"
       " Caf\xC3\xA9       precomposed 5\r\n"
       " Cafe\xCC\x81       combining   6\r\n"
       " Noe\xCC\x88l Cre\xCC\x80me combining   16"},
      {"Greek and Cyrillic",
       "City,Code,Country\n"
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1,ATH,"
       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1\n"
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0,MOW,"
       "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F\n"
       "Oslo,OSL,Norge\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " City   Code Country\r\n"
       " \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1  ATH  "
       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1\r\n"
       " \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 MOW  "
       "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F\r\n"
       " Oslo   OSL  Norge"},
      {"CJK wide characters",
       "City,Code,Note\n"
       "\xE5\x8C\x97\xE4\xBA\xAC Beijing,PEK,\xE4\xB8\xAD\xE5\x9B\xBD\n"
       "\xE6\x9D\xB1\xE4\xBA\xAC,HND,\xEF\xBC\xA1\xEF\xBC\xA2\n"
       "Seoul,ICN,\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " City         Code Note\r\n"
       " \xE5\x8C\x97\xE4\xBA\xAC Beijing PEK  \xE4\xB8\xAD\xE5\x9B\xBD\r\n"
       " \xE6\x9D\xB1\xE4\xBA\xAC         HND  \xEF\xBC\xA1\xEF\xBC\xA2\r\n"
       " Seoul        ICN  --"},
      {"an emoji",
       "Sign,Meaning,Count\n"
       "\xF0\x9F\x93\x88,up,3\n"
       "\xF0\x9F\x93\x89\xF0\x9F\x93\x89,down twice,2\n"
       "ok,flat,1\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " Sign Meaning    Count\r\n"
       " \xF0\x9F\x93\x88   up         3\r\n"
       " \xF0\x9F\x93\x89\xF0\x9F\x93\x89 down twice 2\r\n"
       " ok   flat       1"},
      {"an invalid byte",
       "Label,Value,Unit\n"
       "Caf\xE9,1,cup\n"
       "\xFF\xFE,2,\n"
       "ok,3,each\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " Label Value Unit\r\n"
       " Caf\xE9  1     cup\r\n"
       " \xFF\xFE    2     --\r\n"
       " ok    3     each"},
      {"a Name column with each",
       "Name,Code\n"
       "Est\xC3\xA9"
       "e Lauder,EL\n"
       "Cafe\xCC\x81 Cre\xCC\x80me Fund,CC\n"
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 Growth,ATH\n"
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 Index,MOW\n"
       "\xE4\xB8\xAD\xE5\x9B\xBD\xE9\x93\xB6\xE8\xA1\x8C\xE8\x82\xA1\xE4\xBB\xBD\xE6\x9C\x89"
       "\xE9\x99\x90\xE5\x85\xAC\xE5\x8F\xB8 \xE5\x85\xA8\xE7\x90\x83 \xE8\x82\xA1\xE7\xA5\xA8"
       "\xE6\x8C\x87\xE6\x95\xB0\xE5\x9F\xBA\xE9\x87\x91 A,BOC\n"
       "\xF0\x9F\x93\x88 Growth Fund,UP\n"
       "Caf\xE9 Fund,CF\n"
       "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale Europ\xC3\xA9"
       "enne Fund,SGE\n"
       "\xC3\x89l\xC3\xA9ments \xC3\x89tudi\xC3\xA9s Fran\xC3\xA7"
       "ais \xC3\x89t\xC3\xA9 2024,EEF\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " Name                                    Code\r\n"
       " Est\xC3\xA9"
       "e Lauder  ........................  EL\r\n"
       " Cafe\xCC\x81 Cre\xCC\x80me Fund  .....................  CC\r\n"
       " \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 Growth  ........................  ATH\r\n"
       " \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 Index  ........................  MOW\r\n"
       " \xE4\xB8\xAD\xE5\x9B\xBD\xE9\x93\xB6\xE8\xA1\x8C\xE8\x82\xA1\xE4\xBB\xBD\xE6\x9C\x89\xE9"
       "\x99\x90\xE5\x85\xAC\xE5\x8F\xB8 \xE5\x85\xA8\xE7\x90\x83\r\n"
       " \xE8\x82\xA1\xE7\xA5\xA8\xE6\x8C\x87\xE6\x95\xB0\xE5\x9F\xBA\xE9\x87\x91 A  "
       ".....................   BOC\r\n"
       " \xF0\x9F\x93\x88 Growth Fund  ......................  UP\r\n"
       " Caf\xE9 Fund  ...........................  CF\r\n"
       " Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale Europ\xC3\xA9"
       "enne Fund  ....  SGE\r\n"
       " \xC3\x89l\xC3\xA9ments \xC3\x89tudi\xC3\xA9s Fran\xC3\xA7"
       "ais \xC3\x89t\xC3\xA9 2024  ..  EEF"},
      {"S&P 500 names",
       "Symbol,Security,GICS Sector,Headquarters Location\n"
       "EL,Est\xC3\xA9"
       "e Lauder Companies (The),Consumer Staples,\"New York City, New York\"\n"
       "BF.B,Brown\xE2\x80\x93"
       "Forman,Consumer Staples,\"Louisville, Kentucky\"\n"
       "ORLY,O\xE2\x80\x99Reilly Automotive,Consumer Discretionary,\"Springfield, Missouri\"\n"
       "MMM,3M,Industrials,\"Saint Paul, Minnesota\"\n",
       "\r\n"
       " T\r\n"
       "\r\n"
       " Symbol Security                     GICS Sector            Headquarters Location\r\n"
       " EL     Est\xC3\xA9"
       "e Lauder Companies (The) Consumer Staples       New York City, New York\r\n"
       " BF.B   Brown\xE2\x80\x93"
       "Forman                 Consumer Staples       Louisville, Kentucky\r\n"
       " ORLY   O\xE2\x80\x99Reilly Automotive          Consumer Discretionary Springfield, "
       "Missouri\r\n"
       " MMM    3M                           Industrials            Saint Paul, Minnesota"},
  };
  // The reference stays valid until static objects are destroyed at program exit, so callers may
  // keep it, or pointers to its entries, while tests run. The language makes the first
  // initialisation safe even when several threads call at once, and a function-local static is
  // ready for callers that run during static initialisation in other source files, such as code
  // that registers tests. The strings are made from plain literals, which end at the first NUL, so
  // an entry with a NUL byte inside its text would need an explicit length or it would be cut
  // short there.
  return fixtures;
}

}  // namespace de103::conversion::test_support
