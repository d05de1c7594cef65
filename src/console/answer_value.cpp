/*
 * Cuts the value out of a typed answer as a view into the caller's text, so the result must not
 * outlive that text. A quote as the first character after blanks and TABs selects the quoted
 * reading, in which commas are ordinary characters.
 */
#include "console/answer_value.h"

namespace de103::console {
namespace {

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string_view> answer_value(std::string_view answer) {
  std::size_t start = 0;
  while (start < answer.size() && is_blank_or_tab(answer[start])) ++start;

  if (start < answer.size() && answer[start] == '"') {
    const std::size_t close = answer.find('"', start + 1);
    // An unclosed quote takes everything behind it, trailing blanks included.
    if (close == std::string_view::npos) return answer.substr(start + 1);
    std::size_t rest = close + 1;
    while (rest < answer.size() && is_blank_or_tab(answer[rest])) ++rest;
    if (rest != answer.size()) return std::nullopt;
    return answer.substr(start + 1, close - start - 1);
  }

  if (answer.find(',', start) != std::string_view::npos) return std::nullopt;
  std::string_view value = answer.substr(start);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

}  // namespace de103::console
