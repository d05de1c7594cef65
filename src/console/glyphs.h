#pragma once

#include <string_view>

namespace de103::console {

// The glyph that the screen shows for a byte: the DOS screen's character as UTF-8, or, on a
// terminal that is not UTF-8, the byte itself when it is printable ASCII and "?" otherwise.
std::string_view glyph(unsigned char byte, bool utf8);

}  // namespace de103::console
