#pragma once

#include <string>
#include <string_view>

namespace de103::platform {

// The program's texts are bytes of code page 437, the DOS console's; the Win32 API takes
// UTF-16. These convert between the two, as the system's own tables for code page 437 do.
std::wstring wide_of_dos(std::string_view text);
// Characters that code page 437 lacks become "?".
std::string dos_of_wide(std::wstring_view text);

}  // namespace de103::platform
