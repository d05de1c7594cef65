#!/usr/bin/env bash
# Runs the console tests (de103_console_tests.exe) in wine's console: wine gives a program a
# console of its own only on a terminal, so the tests run in an 80 x 25 pane of a tmux server of
# their own, with their report going to a file that is shown here when they end. Without tmux
# they run without a console, and skip; without wine nothing can run them. Either way the run
# fails: it passes only when the tests pass and at least one of them ran rather than skipped.
#   run_in_console.sh TESTS_EXE WINE_PREFIX [GTEST_ARGUMENTS...]
# WINEPREFIX, when set, is taken instead of WINE_PREFIX; the prefix is made on first use.
set -euo pipefail
tests=$1
prefix=${WINEPREFIX:-$2}
shift 2
wine=${DE103_WINE:-}
if [ -z "$wine" ]; then
  wine=$(command -v wine64 || command -v wine || true)
  [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
fi
if [ -z "$wine" ] || ! command -v "$wine" >/dev/null; then
  echo "wine is not installed: the console tests cannot run here" >&2
  exit 1
fi
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
# GoogleTest's summary, uncoloured, tells how many tests passed.
arguments=(--gtest_color=no "$@")

socket=de103-console-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/de103-console-XXXXXX")
if command -v tmux >/dev/null; then
  trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
  quoted=$(printf ' %q' "$wine" "$tests" "${arguments[@]}")
  # The pane signals the end on a channel that the wait below listens to; a signal that comes
  # before the wait begins is kept for it.
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s console \
    "TERM=xterm-256color$quoted >'$work/log' 2>&1; echo \$? >'$work/status'; \
     tmux -L '$socket' wait-for -S ended"
  tmux -L "$socket" wait-for ended
else
  trap 'rm -rf "$work"' EXIT
  echo "tmux is not installed: the console tests run without a console"
  status=0
  "$wine" "$tests" "${arguments[@]}" >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
fi
cat "$work/log"
status=$(cat "$work/status")
[ "$status" = 0 ] || exit "$status"
# Tests that all skipped (no console, say) have tested nothing.
if ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$work/log"; then
  echo "run_in_console.sh: no test passed: every console test was skipped or none ran" >&2
  exit 1
fi
