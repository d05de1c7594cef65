#include "console/key_records.h"

namespace de103::console {

std::optional<KeyEvent> key_of_record(const platform::KeyRecord& record) {
  if (record.byte == 0) return std::nullopt;
  return KeyEvent{key_of_byte(record.byte).value_or(Key{})};
}

}  // namespace de103::console
