#!/usr/bin/env bash
# Cross-builds de103.exe and its tests for 64-bit Windows with MinGW-w64, runs every suite under
# wine, and makes the ZIP a Windows user unpacks:
#   tools/test-windows.sh                 in build-win64/
#   tools/test-windows.sh BUILD_FOLDER
# The suites run in a wine prefix of the build folder's own, made on first use.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/dependencies.sh"
install_missing "${WINDOWS_PACKAGES[@]}"

build="$root/${1:-build-win64}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${DE103_BUILD_TYPE:-RelWithDebInfo}" -DDE103_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
# The prefix is made once and completely (the server's end tells), before the suites run side
# by side: a half-made one is made again by every program that wine starts.
wine_bin=$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")
if [ ! -d "$WINEPREFIX" ]; then
  "$wine_bin/wine64" wineboot --init >/dev/null 2>&1 || true
  "$wine_bin/wineserver64" -w 2>/dev/null || "$wine_bin/wineserver" -w 2>/dev/null || true
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The program needs no DLL beside it: it imports only the system's own.
imports=$(x86_64-w64-mingw32-objdump -p "$build/src/de103.exe" | sed -n 's/.*DLL Name: //p')
for dll in $imports; do
  case ${dll,,} in
    kernel32.dll | msvcrt.dll | winspool.drv | shell32.dll | user32.dll | advapi32.dll) ;;
    *) echo "de103.exe imports $dll, which Windows does not have" >&2; exit 1 ;;
  esac
done
(cd "$build" && cpack >/dev/null)
unzip -l "$build"/de103-*-win64.zip
