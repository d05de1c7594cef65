#!/usr/bin/env bash
# Builds the Debian package, with Debian's hardening flags, and tries it on this machine: installs it with dpkg, converts the
# example with the installed /usr/bin/de103, removes it and checks that nothing of it is left,
# then runs lintian (when it can be installed) and allows no error. Needs root, or sudo.
#   packaging/check-deb.sh [BUILD_DIR]        default: build-deb-package
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/dependencies.sh"
install_missing "${BUILD_PACKAGES[@]}" dpkg-dev file groff-base

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

fail() {
  echo "check-deb: FAILED: $*" >&2
  exit 1
}

build="$root/${1:-build-deb-package}"
rm -f "$build"/de103_*.deb
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDE103_BUILD_TESTS=OFF \
  -DDE103_HARDENING=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target package >/dev/null
debs=("$build"/de103_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $build"
deb=${debs[0]}
echo "check-deb: built $(basename "$deb")"

# What the package holds, and what it needs: the C runtime, nothing else (the C++ runtime is
# linked into the program).
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/de103 ./usr/share/doc/de103/changelog.Debian.gz \
  ./usr/share/doc/de103/copyright ./usr/share/lintian/overrides/de103 \
  ./usr/share/man/man1/de103.1.gz | sort)
[ "$contents" = "$expected" ] || fail "package contents:"$'\n'"$contents"
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-deb: Depends: $depends"
for dependency in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g'); do
  case $dependency in
    libc6) ;;
    *) fail "unexpected dependency $dependency" ;;
  esac
done
[[ $depends == *libc6* ]] || fail "the runtime is not declared"

# Install, run the example, remove.
work=$(mktemp -d)
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then "${as_root[@]}" dpkg -r de103 >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"${as_root[@]}" dpkg -i "$deb" >/dev/null
installed=1
dpkg-query -W -f='${Status}' de103 | grep -q 'install ok installed' || fail "dpkg -i"
dpkg -L de103 >"$work/files"
[ -x /usr/bin/de103 ] || fail "/usr/bin/de103 is not installed"

mkdir "$work/run"
cp -r "$root/examples/." "$work/run"
status=0
(cd "$work/run" && printf 'ZK.CSV\r\r' | /usr/bin/de103 >"$work/log") || status=$?
[ $status -eq 0 ] || fail "/usr/bin/de103 exited with $status:"$'\n'"$(cat -v "$work/log")"
cmp "$work/run/ZK.TXT" "$root/tests/e2e/fixtures/ZK.TXT" || fail "the report differs"
said=$(zcat /usr/share/man/man1/de103.1.gz | groff -man -ww -z 2>&1) ||
  fail "the installed manual does not render"
[ -z "$said" ] || fail "the installed manual renders with warnings:"$'\n'"$said"
echo "check-deb: installed and converted the example with /usr/bin/de103"

"${as_root[@]}" dpkg -r de103 >/dev/null
installed=0
if dpkg-query -W -f='${Status}' de103 2>/dev/null | grep -q 'installed'; then
  fail "de103 is still installed after dpkg -r: $(dpkg-query -W -f='${Status}' de103)"
fi
while IFS= read -r path; do
  # Folders such as /usr/share/man stay for the other packages; our own must be gone.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */de103 ]]; }; then
    fail "$path is left after dpkg -r"
  fi
done <"$work/files"
echo "check-deb: dpkg -r removed every file"

# lintian, when it can be had: no error allowed (warnings are shown).
if install_missing lintian && command -v lintian >/dev/null 2>&1; then
  lintian_status=0
  said=$(lintian --fail-on error --display-info "$deb" 2>&1) || lintian_status=$?
  printf '%s\n' "$said" | grep -v 'running with root privileges' || true
  [ $lintian_status -eq 0 ] || fail "lintian reports errors (exit $lintian_status)"
  echo "check-deb: lintian shows no error"
else
  echo "check-deb: lintian not installable here; skipped"
fi
