#!/usr/bin/env bash
# The layering check on small trees of its own, in a fresh temporary folder: a tree in order
# passes, and each way of walking around the layers, added to it, fails with the file named.
#   tests/tools/check_layers_test.sh [CHECK]    (CHECK: tools/check_layers.sh of this tree)
set -euo pipefail
check=$(realpath "${1:-"$(dirname "${BASH_SOURCE[0]}")/../../tools/check_layers.sh"}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# A tree in order: every folder, a file of each including what it may, a back end of each host.
make_tree() {
  local tree=$1
  mkdir -p "$tree"/{platform/posix,platform/win32,run,datafile,console,conversion}
  printf '#pragma once\n#include <string>\n#include <emmintrin.h>\n' >"$tree/platform/file_system.h"
  printf '#include "platform/file_system.h"\n#include <unistd.h>\n#include <sys/stat.h>\n' \
    >"$tree/platform/posix/host.cpp"
  printf '#include "platform/file_system.h"\n#include <windows.h>\n' >"$tree/platform/win32/host.cpp"
  printf '#pragma once\n#include "platform/file_system.h"\n' >"$tree/run/run_error.h"
  printf '#pragma once\n#include "run/run_error.h"\n' >"$tree/datafile/reader.h"
  printf '#pragma once\n#include "run/run_error.h"\n#include <vector>\n' >"$tree/console/console.h"
  printf '#pragma once\n#include "datafile/reader.h"\n#include "console/console.h"\n' \
    >"$tree/conversion/passes.h"
  printf '#include "conversion/passes.h"\nint main() {}\n' >"$tree/main.cpp"
  printf 'add_library(x)\n' >"$tree/CMakeLists.txt"
  printf 'add_library(y)\n' >"$tree/run/CMakeLists.txt"
}

# expect NAME PASS|FAIL FILE [TEXT]: the check on the tree that make_tree made and the caller
# changed; a failure must name FILE.
expect() {
  local name=$1 outcome=$2 file=${3:-} output result=PASS
  output=$(bash "$check" "$scratch/$name" 2>&1) || result=FAIL
  if [[ $result != "$outcome" ]]; then
    echo "FAILED: $name: expected $outcome, got $result:"
    echo "$output"
    failures=$((failures + 1))
  elif [[ $outcome == FAIL && $output != *"$file"* ]]; then
    echo "FAILED: $name: the report does not name $file:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

# case NAME FILE CONTENT: the tree in order with FILE (its path in the tree) holding CONTENT.
case_of() {
  local name=$1 file=$2 content=$3
  make_tree "$scratch/$name"
  mkdir -p "$(dirname "$scratch/$name/$file")"
  printf '%b' "$content" >"$scratch/$name/$file"
}

make_tree "$scratch/in_order"
expect in_order PASS

case_of leading_blank run/checks.h ' #include "conversion/passes.h"\n'
expect leading_blank FAIL run/checks.h
case_of blank_after_hash run/checks.h '# include "conversion/passes.h"\n'
expect blank_after_hash FAIL run/checks.h
case_of two_blanks_after_include datafile/writer.h '#include  "console/console.h"\n'
expect two_blanks_after_include FAIL datafile/writer.h
case_of indented_inside_if datafile/writer.cpp \
  '#if defined(__GNUC__) || 1\n  #include "conversion/passes.h"\n#endif\n'
expect indented_inside_if FAIL datafile/writer.cpp
case_of indented_host_header console/keys.cpp '#include <string>\n  #include <unistd.h>\n'
expect indented_host_header FAIL console/keys.cpp
case_of host_header_in_platform platform/terminal.h '#pragma once\n#include <termios.h>\n'
expect host_header_in_platform FAIL platform/terminal.h
case_of folder_not_in_table util/text.h '#pragma once\n#include "conversion/passes.h"\n'
expect folder_not_in_table FAIL util/text.h
case_of top_level_file stray.h '#pragma once\n'
expect top_level_file FAIL stray.h
case_of hpp_file datafile/fields.hpp '#pragma once\n'
expect hpp_file FAIL datafile/fields.hpp
case_of inl_file datafile/fields.inl 'inline int f() { return 1; }\n'
expect inl_file FAIL datafile/fields.inl
case_of other_back_ends_header platform/posix/lookup.cpp '#include "platform/win32/host.cpp"\n'
expect other_back_ends_header FAIL platform/posix/lookup.cpp
case_of back_end_header_outside datafile/open.cpp '#include "platform/posix/host.cpp"\n'
expect back_end_header_outside FAIL datafile/open.cpp
case_of climbing_out run/escape.cpp '#include "../../outside.h"\n'
expect climbing_out FAIL run/escape.cpp
case_of relative_climb datafile/relative.cpp '#include "../conversion/passes.h"\n'
expect relative_climb FAIL datafile/relative.cpp
case_of through_a_macro console/macro.cpp '#define WHERE "conversion/passes.h"\n#include WHERE\n'
expect through_a_macro FAIL console/macro.cpp

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case as expected"
