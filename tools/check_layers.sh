#!/usr/bin/env bash
# Checks the layering of src/: each folder includes only its own headers and those of the
# folders below it, and only src/platform/ includes the host's own headers (any <name.h> but
# the compiler's SIMD intrinsics). Prints each include out of place; fails when there is one.
#   platform  <-  run  <-  datafile, console  <-  conversion  <-  main.cpp
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"
declare -A allowed=(
  [platform]="platform"
  [run]="run platform"
  [datafile]="datafile run platform"
  [console]="console run platform"
  [conversion]="conversion datafile console run platform"
)
status=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "$line: $folder may not include $included/" >&2
      status=1
    fi
  done < <(grep -Hn '^#include "[^"]*/' "$folder"/*.h "$folder"/*.cpp || true)
done
if host=$(grep -Hn '^#include <[^>]*\.h>' -r . --include='*.h' --include='*.cpp' |
  grep -v '^\./platform/' | grep -Ev '<[a-z0-9]*intrin\.h>'); then
  echo "$host" | sed 's/$/: a host header outside src\/platform\//' >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: every include in its place"
exit "$status"
