/*
 * Decodes terminal input one byte at a time, holding an unfinished escape sequence in sequence_,
 * ESC included. feed() returns a plain byte's key at once and otherwise collects bytes until
 * complete() accepts them or the length limit is passed; finish() then looks the sequence up.
 * While in_sequence() is true the caller has to watch the time and call time_out(), as a lone ESC
 * can't be told from the start of a sequence by its bytes.
 */
#include "console/terminal_keys.h"

#include <array>
#include <string_view>

namespace de103::console {
namespace {

// Counts the ESC too. It bounds sequence_ when no final byte arrives: the 17th byte forces
// finish().
constexpr std::size_t LONGEST_SEQUENCE = 16;

struct Sequence {
  std::string_view bytes;  // after ESC
  KeyAction action;
};

// Compared whole, never by prefix, so an entry has to be exactly what complete() lets through,
// without the ESC.
constexpr std::array SEQUENCES = {
    Sequence{"[A", KeyAction::bell},       Sequence{"[B", KeyAction::bell},
    Sequence{"[C", KeyAction::right},      Sequence{"[D", KeyAction::left},
    Sequence{"OA", KeyAction::bell},       Sequence{"OB", KeyAction::bell},
    Sequence{"OC", KeyAction::right},      Sequence{"OD", KeyAction::left},
    Sequence{"[1;5C", KeyAction::word_right}, Sequence{"[1;5D", KeyAction::word_left},
    Sequence{"Oc", KeyAction::word_right}, Sequence{"Od", KeyAction::word_left},
    Sequence{"[H", KeyAction::home},       Sequence{"OH", KeyAction::home},
    Sequence{"[1~", KeyAction::home},      Sequence{"[7~", KeyAction::home},
    Sequence{"[F", KeyAction::end},        Sequence{"OF", KeyAction::end},
    Sequence{"[4~", KeyAction::end},       Sequence{"[8~", KeyAction::end},
    Sequence{"[1;5H", KeyAction::bell},    Sequence{"[1;5F", KeyAction::erase_to_end},
    Sequence{"[4;5~", KeyAction::erase_to_end}, Sequence{"[8;5~", KeyAction::erase_to_end},
    Sequence{"[2~", KeyAction::insert},    Sequence{"[3~", KeyAction::erase},
    Sequence{"[5~", KeyAction::bell},      Sequence{"[6~", KeyAction::bell},
    Sequence{"[6;5~", KeyAction::bell},    Sequence{"[Z", KeyAction::bell},
    Sequence{"OP", KeyAction::ignored},    Sequence{"OQ", KeyAction::ignored},
    Sequence{"OR", KeyAction::ignored},    Sequence{"OS", KeyAction::ignored},
    Sequence{"[11~", KeyAction::ignored},  Sequence{"[12~", KeyAction::ignored},
    Sequence{"[13~", KeyAction::ignored},  Sequence{"[14~", KeyAction::ignored},
    Sequence{"[15~", KeyAction::ignored},  Sequence{"[17~", KeyAction::ignored},
    Sequence{"[18~", KeyAction::ignored},  Sequence{"[19~", KeyAction::ignored},
    Sequence{"[20~", KeyAction::ignored},  Sequence{"[21~", KeyAction::ignored},
    Sequence{"[23~", KeyAction::ignored},  Sequence{"[24~", KeyAction::ignored},
    Sequence{"[[A", KeyAction::ignored},   Sequence{"[[B", KeyAction::ignored},
    Sequence{"[[C", KeyAction::ignored},   Sequence{"[[D", KeyAction::ignored},
    Sequence{"[[E", KeyAction::ignored},
};

struct RunSequence {
  std::string_view bytes;
  RunKey key;
};

constexpr std::array RUN_SEQUENCES = {
    RunSequence{"[57362u", RunKey::pause},
    RunSequence{"[57362;5u", RunKey::break_request},
    RunSequence{"[57361;5u", RunKey::printer_copy},
};

// run_key stays none, which marks the event as an ordinary key.
KeyEvent key_event(KeyAction action) { return KeyEvent{Key{action}}; }

// Whether a sequence after ESC is complete: ESC O and ESC [ [ take one more byte; ESC [ runs to
// its final byte (40h to 7Eh); anything else is complete with its first byte.
bool complete(std::string_view sequence) {
  if (sequence.size() < 2) return sequence.size() == 1 && sequence[0] != '[' && sequence[0] != 'O';
  if (sequence[0] == 'O') return true;
  // Tested before the final-byte range, because the second [ is 5Bh and would itself count as
  // final. ESC [ [ A would then end one byte early and leave the A as a typed letter.
  if (sequence[1] == '[') return sequence.size() == 3;
  const auto last = static_cast<unsigned char>(sequence.back());
  // In [1;5C the bytes 1, ; and 5 (31h, 3Bh, 35h) lie below the range, and C (43h) ends the
  // sequence.
  return last >= 0x40 && last <= 0x7E;
}

}  // namespace

std::optional<KeyEvent> TerminalKeyDecoder::feed(unsigned char byte) {
  if (sequence_.empty()) {
    if (byte == 27) {
      sequence_.assign(1, '\x1b');
      return std::nullopt;
    }
    if (byte == 127) return key_event(KeyAction::backspace);
    if (byte == '\n') return key_event(KeyAction::nothing);  // Ctrl+J
    // The dereference relies on key_of_byte() having a key for every byte that reaches this line.
    return KeyEvent{*key_of_byte(byte)};
  }
  // sequence_ keeps its single ESC, which now stands for the second one, so the decoder is still
  // in a sequence and time_out() can report that Esc as well.
  if (sequence_.size() == 1 && byte == 27) {
    // ESC ESC: the first one was a lone Esc; the second may start a sequence.
    return key_event(KeyAction::escape);
  }
  sequence_.push_back(static_cast<char>(byte));
  const std::string_view after_escape = std::string_view(sequence_).substr(1);
  if (complete(after_escape) || sequence_.size() > LONGEST_SEQUENCE) return finish();
  return std::nullopt;
}

std::optional<KeyEvent> TerminalKeyDecoder::finish() {
  const std::string sequence = sequence_.substr(1);
  sequence_.clear();
  // Looked up before the prefix test below, which would otherwise swallow [57362;5u and lose the
  // break request.
  for (const RunSequence& run : RUN_SEQUENCES) {
    if (sequence == run.bytes) return KeyEvent{Key{KeyAction::ignored}, run.key};
  }
  // Pause and Ctrl+Break with Alt held down do not act.
  if (sequence.starts_with("[57362;")) return key_event(KeyAction::ignored);
  for (const Sequence& known : SEQUENCES) {
    if (sequence == known.bytes) return key_event(known.action);
  }
  return key_event(KeyAction::bell);  // an Alt combination, or a key without a function
}

std::optional<KeyEvent> TerminalKeyDecoder::time_out() {
  if (sequence_.empty()) return std::nullopt;
  if (sequence_.size() == 1) {
    sequence_.clear();
    return key_event(KeyAction::escape);
  }
  // The partial sequence is dropped whole, so the next byte starts a key of its own. ESC [ with
  // nothing after it ends here, with a bell.
  sequence_.clear();
  return key_event(KeyAction::bell);
}

}  // namespace de103::console
