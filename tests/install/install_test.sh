#!/usr/bin/env bash
# `cmake --install` into a DESTDIR: exactly the program and its manual, where GNUInstallDirs puts
# them under the prefix; the installed program converts the example file; the installed manual
# names the web host of this build.
#   install_test.sh CASE CMAKE BUILD_DIR PREFIX BINDIR MANDIR EXAMPLES_DIR FIXTURES_DIR WEB_HOST
# CASE is "usr" (--prefix /usr given on the command line) or "configured" (the build's
# CMAKE_INSTALL_PREFIX).
set -euo pipefail
case_name=$1 cmake=$2 build=$3 prefix=$4 bindir=$5 mandir=$6 examples=$7 fixtures=$8 host=$9

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

case $case_name in
  usr)
    prefix=/usr
    DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr >"$work/install.log"
    ;;
  configured)
    DESTDIR="$stage" "$cmake" --install "$build" >"$work/install.log"
    ;;
  *) fail "unknown case $case_name" ;;
esac

# GNUInstallDirs gives the two folders relative to the prefix (unless set absolute).
[[ $bindir = /* ]] || bindir="$prefix/$bindir"
[[ $mandir = /* ]] || mandir="$prefix/$mandir"
expected=$(printf '%s\n' "${bindir#/}/de103" "${mandir#/}/man1/de103.1" | sort)
installed=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ"$'\n'"expected:"$'\n'"$expected"$'\n'"installed:"$'\n'"$installed"

program="$stage/${bindir#/}/de103"
manual="$stage/${mandir#/}/man1/de103.1"
[ -x "$program" ] || fail "$program is not executable"
[ "$(stat -c %a "$manual")" = 644 ] || fail "$manual has mode $(stat -c %a "$manual"), not 644"

# The installed program converts the example in a fresh copy of the examples folder.
mkdir "$work/run"
cp -r "$examples"/. "$work/run"
status=0
(cd "$work/run" && printf 'ZK.CSV\r\r' | "$program" >"$work/log") || status=$?
[ $status -eq 0 ] || fail "the installed program exited with $status:"$'\n'"$(cat -v "$work/log")"
cmp "$work/run/ZK.TXT" "$fixtures/ZK.TXT" || fail "the report differs from $fixtures/ZK.TXT"

# The manual is the configured one: it tells this build's web host, describes Linux and has no
# placeholder left.
grep -qF "This build shows" "$manual" || fail "the manual lacks its build setting"
grep -qF ".BR $host ." "$manual" || fail "the manual does not name the web host $host"
! grep -n '@[A-Z_]*@' "$manual" || fail "the manual has unfilled placeholders"
grep -qxF '.ds de103-host linux' "$manual" || fail "the manual does not describe Linux"
echo "install ($case_name): $(echo "$installed" | tr '\n' ' ')"
