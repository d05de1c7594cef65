#!/usr/bin/env bash
# The manual renders without a single warning: with mandoc's lint where mandoc is present, and
# with groff (all warnings on) for a printer and for a terminal. Exit 77 (skipped) when neither
# tool is installed.
#   manual_lint_test.sh MANUAL
set -uo pipefail
manual=$1
checked=0
failed=0

check() {
  local what=$1
  shift
  local said
  said=$("$@" 2>&1 >/dev/null)
  local status=$?
  checked=1
  if [ $status -ne 0 ] || [ -n "$said" ]; then
    echo "$what: exit $status" >&2
    printf '%s\n' "$said" >&2
    failed=1
  fi
}

if command -v mandoc >/dev/null 2>&1; then
  # Style remarks are no warnings; anything from "warning" up fails.
  check "mandoc -T lint" sh -c 'mandoc -T lint -W warning "$1" >&2' sh "$manual"
fi
if command -v groff >/dev/null 2>&1; then
  check "groff -man -ww -z" groff -man -ww -z "$manual"
  check "groff -man -ww -Tutf8" groff -man -ww -Tutf8 "$manual"
fi
if [ $checked -eq 0 ]; then
  echo "neither mandoc nor groff is installed: nothing to check the manual with" >&2
  exit 77
fi
exit $failed
