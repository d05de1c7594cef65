#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console_keys.h"

namespace de103::console {

// The answer being typed at a prompt, changed one key at a time; it does no I/O.
class LineEditor {
 public:
  static constexpr std::size_t MAX_ANSWER_LENGTH = 255;

  enum class Outcome { editing, entered, break_requested };
  struct Step {
    Outcome outcome = Outcome::editing;
    bool bell = false;
    bool function_line_switched = false;
  };

  Step apply(const Key& key);
  // Typed characters that were waiting together: taken whole, or refused whole with one bell
  // when they would make the answer too long.
  Step apply_group(std::string_view characters);

  std::string_view answer() const { return answer_; }
  std::size_t position() const { return position_; }
  bool insert() const { return insert_; }

 private:
  // Types `count` copies of `byte` at the edit position, overwriting unless the insert flag is
  // set; refused whole when the answer would pass its limit.
  bool type(unsigned char byte, std::size_t count);
  // Whether typing `count` bytes at the edit position keeps the answer within its limit.
  bool has_room_for(std::size_t count) const;

  std::string answer_;
  std::size_t position_ = 0;
  bool insert_ = false;
};

}  // namespace de103::console
