#pragma once

#include <string_view>

namespace de103::platform {

// Names that the system takes for a device rather than a file. They are refused before any
// call opens them: the open alone could wait on the device, or take it.

// Whether the last component of `path` is a device's name in any folder: CON, PRN, AUX, NUL,
// COM0 to COM9 and LPT0 to LPT9 (the digits 1 to 3 also as the superscripts that the system
// takes for them), CONIN$ and CONOUT$, in any case, followed or not by spaces, an extension or a
// colon. Each part of the component between colons is tried, a drive's letter in front too.
bool names_device(std::wstring_view path);

// Whether `path` lies in the system's namespace of devices ("\\.\NAME", "\\?\NAME", "\??\NAME"):
// anything there but a drive's files ("\\?\C:\...") and shares ("\\?\UNC\...").
bool in_device_namespace(std::wstring_view path);

}  // namespace de103::platform
