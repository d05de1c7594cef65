/*
 * Edits the answer of a prompt in memory: apply() turns one key into a change of answer_,
 * position_ and insert_, and reports in a Step what is left to the caller, such as the bell or the
 * end of the prompt. Typing goes through type(), which asks has_room_for() first, so the answer
 * stays within MAX_ANSWER_LENGTH. position_ stays between 0 and the answer's length, which the
 * string calls rely on.
 */
#include "console/line_editor.h"

#include <algorithm>

namespace de103::console {
namespace {

bool is_word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::size_t TAB_WIDTH = 8;

}  // namespace

bool LineEditor::has_room_for(std::size_t count) const {
  const std::size_t length = answer_.size();
  // Overwriting grows the answer only by what passes its end: 5 bytes at position 8 of a 10-byte
  // answer add 3, while inserting them adds 5.
  const std::size_t growth =
      insert_ ? count : (position_ + count > length ? position_ + count - length : 0);
  return length + growth <= MAX_ANSWER_LENGTH;
}

bool LineEditor::type(unsigned char byte, std::size_t count) {
  if (!has_room_for(count)) return false;
  if (insert_) {
    answer_.insert(position_, count, static_cast<char>(byte));
  } else {
    // At the end of the answer nothing is left to replace, and the same call appends.
    answer_.replace(position_, std::min(count, answer_.size() - position_), count,
                    static_cast<char>(byte));
  }
  position_ += count;
  return true;
}

LineEditor::Step LineEditor::apply_group(std::string_view characters) {
  Step step;
  // Tested once for the whole group, since a refusal halfway would leave part of it typed.
  step.bell = !has_room_for(characters.size());
  if (!step.bell) {
    for (const char c : characters) type(static_cast<unsigned char>(c), 1);
  }
  return step;
}

LineEditor::Step LineEditor::apply(const Key& key) {
  Step step;
  switch (key.action) {
    case KeyAction::type:
      step.bell = !type(key.byte, 1);
      break;
    case KeyAction::enter:
      insert_ = false;
      step.outcome = Outcome::entered;
      break;
    case KeyAction::backspace:
      if (position_ > 0) {
        answer_.erase(--position_, 1);
      } else if (!answer_.empty()) {
        // With nothing to the left, backspace takes the first byte of the answer, and position_
        // stays 0.
        answer_.erase(0, 1);
      }
      break;
    case KeyAction::erase:
      if (position_ < answer_.size()) answer_.erase(position_, 1);
      break;
    case KeyAction::left:
      insert_ = false;
      if (position_ > 0) --position_;
      break;
    case KeyAction::right:
      insert_ = false;
      if (position_ < answer_.size()) {
        ++position_;
      } else {
        step.bell = !type(' ', 1);
      }
      break;
    case KeyAction::word_left:
      // Back over separators, then over the word: in "ab cd" from position 5 to 3, and from 3 to
      // 0.
      insert_ = false;
      while (position_ > 0 && !is_word_byte(answer_[position_ - 1])) --position_;
      while (position_ > 0 && is_word_byte(answer_[position_ - 1])) --position_;
      break;
    case KeyAction::word_right:
      insert_ = false;
      while (position_ < answer_.size() && is_word_byte(answer_[position_])) ++position_;
      while (position_ < answer_.size() && !is_word_byte(answer_[position_])) ++position_;
      break;
    case KeyAction::home:
      insert_ = false;
      position_ = 0;
      break;
    case KeyAction::end:
      insert_ = false;
      position_ = answer_.size();
      break;
    case KeyAction::erase_to_end:
      insert_ = false;
      answer_.erase(position_);
      break;
    case KeyAction::escape:
      insert_ = false;
      answer_.clear();
      position_ = 0;
      break;
    case KeyAction::insert:
      insert_ = !insert_;
      break;
    case KeyAction::tab:
      // From position 5 this types 3 blanks, from 8 it types 8. At 250 the 6 blanks would make 256
      // bytes, so none is typed and the bell sounds.
      step.bell = !type(' ', TAB_WIDTH - position_ % TAB_WIDTH);
      break;
    case KeyAction::function_line:
      step.function_line_switched = true;
      break;
    case KeyAction::break_run:
      insert_ = false;
      position_ = answer_.size();
      step.outcome = Outcome::break_requested;
      break;
    case KeyAction::nothing:
      insert_ = false;
      break;
    case KeyAction::ignored:
      break;
    case KeyAction::bell:
      step.bell = true;
      break;
  }
  return step;
}

}  // namespace de103::console
