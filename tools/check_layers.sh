#!/usr/bin/env bash
# Checks the layering of src/: each folder includes only its own headers and those of the
# folders below it, and only the host back ends src/platform/posix/ and src/platform/win32/
# include the host's own headers (any <name.h> but the compiler's SIMD intrinsics); neither back
# end includes the other's headers, and nothing outside a back end includes its headers. Prints
# each include out of place; fails when there is one.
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
  done < <(grep -Hn '^#include "[^"]*/' -r "$folder" --include='*.h' --include='*.cpp' || true)
done
if host=$(grep -Hn '^#include <[^>]*\.h>' -r . --include='*.h' --include='*.cpp' |
  grep -Ev '^\./platform/(posix|win32)/' | grep -Ev '<[a-z0-9]*intrin\.h>'); then
  echo "$host" | sed 's/$/: a host header outside a host back end/' >&2
  status=1
fi
for back_end in posix win32; do
  if crossing=$(grep -Hn "^#include \"platform/$back_end/" -r . --include='*.h' --include='*.cpp' |
    grep -v "^\./platform/$back_end/"); then
    echo "$crossing" | sed "s/\$/: a header of the $back_end back end outside it/" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "layers: every include in its place"
exit "$status"
