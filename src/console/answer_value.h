#pragma once

#include <optional>
#include <string_view>

namespace de103::console {

// The value of a prompt's answer by the field value rules, or nullopt when the answer holds more
// than one value (a comma, or anything but blanks and TABs after a closing quote) and is refused.
std::optional<std::string_view> answer_value(std::string_view answer);

}  // namespace de103::console
