#pragma once

#include <string_view>

namespace de103::console {

// The glyph that the screen shows for a byte: the DOS screen's character as UTF-8, or, on a
// terminal that is not UTF-8, the byte itself when it is printable ASCII and "?" otherwise.
std::string_view glyph(unsigned char byte, bool utf8);
// The DOS screen's character for a byte as one UTF-16 code unit: every one of them lies in the
// Basic Multilingual Plane. For a console that takes the characters of its cells in UTF-16.
char16_t glyph_code(unsigned char byte);

}  // namespace de103::console
