#!/usr/bin/env bash
# Checks the layering of the sources, builds de103 and its tests and runs every test; then the
# same for de103.exe, cross-built for Windows and tested under wine (tools/test-windows.sh).
#   tools/test.sh                      g++, warnings as errors, in build-test/ (and build-test-win64/)
#   CXX=clang++ DE103_SANITIZE=ON tools/test.sh build-sanitize
#                                      the Linux build alone, with AddressSanitizer and UBSan
#   DE103_WINDOWS=OFF tools/test.sh    the Linux build alone
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/dependencies.sh"
packages=("${TEST_PACKAGES[@]}")
[ "${CXX:-g++}" = clang++ ] && packages+=(clang)
install_missing "${packages[@]}"
if [ "${CXX:-g++}" = clang++ ] && [ "${DE103_SANITIZE:-OFF}" = ON ]; then
  # clang's sanitizer runtime is a package of its own on Debian.
  version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p')
  install_missing "libclang-rt-$version-dev" || true
fi

bash "$root/tools/check_layers.sh"
build="$root/${1:-build-test}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${DE103_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_COMPILER="${CXX:-g++}" -DDE103_WERROR=ON \
  -DDE103_SANITIZE="${DE103_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "${DE103_WINDOWS:-ON}" = ON ] && [ "${DE103_SANITIZE:-OFF}" = OFF ]; then
  bash "$root/tools/test-windows.sh" "${1:-build-test}-win64"
fi
