# Installs the Debian packages named, when any is missing: as root directly, otherwise with sudo.
# Sourced by the other scripts here.
install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      run_as_root=(sudo)
    else
      echo "de103: please install these Debian packages: ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "de103: installing ${missing[*]}" >&2
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The packages that building de103 needs.
BUILD_PACKAGES=(cmake make g++)
# ... and its tests.
TEST_PACKAGES=(cmake make g++ libgtest-dev tmux groff-base)
# ... and the Windows build, cross-compiled and tested under wine.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix googletest wine64 groff-base unzip tmux)
