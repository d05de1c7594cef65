#!/usr/bin/env bash
# de103.exe started by a Unix shell under wine, its standard output redirected by the shell: wine
# hands the program a handle of the shell's descriptor, whose volume it cannot read, so the
# report's check against the input meets an identity read in part. Onto the input (1<> and >>)
# the run is refused and the input kept; onto another file the report is written as asked.
# Each case in a fresh folder.
#   unix_shell_test.sh DE103_EXE WINE_PREFIX EXAMPLES_DIR FIXTURES_DIR
set -uo pipefail
program=$1
export WINEPREFIX=${WINEPREFIX:-$2} WINEDEBUG=${WINEDEBUG:--all}
examples=$3
fixtures=$4
wine=${DE103_WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
if ! command -v "$wine" >/dev/null; then
  echo "wine is not installed: skipped"
  exit 77
fi

passed=0
failed=0
check() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}

folder=$(mktemp -d "${TMPDIR:-/tmp}/de103-unix-shell-XXXXXX")
trap 'rm -rf "$folder"' EXIT
fresh() {
  rm -rf "${folder:?}"/*
  cp "$examples/ZK.CSV" "$folder/a.csv"
  cd "$folder" || exit 1
}
refused='de103: standard output: File already open'

fresh
"$wine" "$program" -o - a.csv 1<>a.csv 2>err
status=$?
check "1<> onto the input: exit 255" test "$status" -eq 255
check "1<> onto the input: File already open" test "$(cat err)" = "$refused"
check "1<> onto the input: input kept" cmp -s a.csv "$examples/ZK.CSV"

fresh
"$wine" "$program" -o - a.csv >>a.csv 2>err
status=$?
check ">> onto the input: exit 255" test "$status" -eq 255
check ">> onto the input: File already open" test "$(cat err)" = "$refused"
check ">> onto the input: input kept" cmp -s a.csv "$examples/ZK.CSV"

fresh
"$wine" "$program" -o - a.csv >b.txt 2>err
status=$?
check "> another file: exit 0" test "$status" -eq 0
check "> another file: nothing on standard error" test ! -s err
check "> another file: the report" cmp -s b.txt "$fixtures/ZK.TXT"

fresh
printf 'kept\r\n' >b.txt
"$wine" "$program" -o - a.csv >>b.txt 2>err
status=$?
check ">> another file: exit 0" test "$status" -eq 0
check ">> another file: the report behind what it held" \
  cmp -s b.txt <(printf 'kept\r\n'; cat "$fixtures/ZK.TXT")

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
