#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace de103::platform {

// The program's texts are bytes of code page 437, the DOS console's; the Win32 API takes
// UTF-16. These convert between the two, as the system's own tables for code page 437 do.
std::wstring wide_of_dos(std::string_view text);
// Characters that code page 437 lacks become "?".
std::string dos_of_wide(std::wstring_view text);
// As dos_of_wide, but nullopt where code page 437 lacks a character of the text, which then has
// no DOS name at all (no "?" and no look-alike stands for it).
std::optional<std::string> exact_dos_of_wide(std::wstring_view text);

// The host's own paths come as UTF-8. Nullopt for bytes that are no UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a sequence cut short): they name no file.
std::optional<std::wstring> wide_of_utf8(std::string_view text);

}  // namespace de103::platform
