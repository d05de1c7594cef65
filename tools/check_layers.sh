#!/usr/bin/env bash
# Checks the layering of src/ (or of the source folder given) from what the compiler itself
# includes, however an include is spelt: its dependency output for every file, made with no
# system folder to search (-nostdinc -M -MG), lists each file of the tree that it reaches and
# the name of each header that it does not find, the host's and the standard library's. Each
# folder includes only its own files and those of the folders below it; only the host back ends
# src/platform/posix/ and src/platform/win32/ include the host's own headers (any header with an
# extension but the compiler's SIMD intrinsics); neither back end includes the other's headers,
# and nothing outside a back end includes its headers. Every folder and top-level file must be
# in the table below, and the tree holds only .h and .cpp files (and CMakeLists.txt). Prints
# each fault; fails when there is one. The compiler is $CXX, g++ when it is not set.
#   platform  <-  run  <-  datafile, console  <-  conversion  <-  main.cpp
#   tools/check_layers.sh [SOURCE_FOLDER]
set -euo pipefail
source_folder=${1:-"$(dirname "${BASH_SOURCE[0]}")/../src"}
cd "$source_folder"
compiler=${CXX:-g++}
declare -A allowed=(
  [platform]="platform"
  [run]="run platform"
  [datafile]="datafile run platform"
  [console]="console run platform"
  [conversion]="conversion datafile console run platform"
  [main.cpp]="main.cpp conversion datafile console run platform"
)
status=0
fault() {
  echo "$1" >&2
  status=1
}
back_end_of() {
  case $1 in
    platform/posix/*) echo posix ;;
    platform/win32/*) echo win32 ;;
  esac
}

while IFS= read -r -d '' file; do
  file=${file#./}
  case $file in
    CMakeLists.txt | */CMakeLists.txt) continue ;;
    *.h | *.cpp) ;;
    *)
      fault "$file: not a .h or .cpp file"
      continue
      ;;
  esac
  room=${file%%/*}
  if [[ -z ${allowed[$room]+set} ]]; then
    fault "$file: $room is not in the table of layers"
    continue
  fi
  back_end=$(back_end_of "$file")
  if ! dependencies=$("$compiler" -std=c++20 -x c++ -nostdinc -nostdinc++ -M -MG -I. "$file" \
    2>&1); then
    fault "$file: the compiler cannot read its includes: $dependencies"
    continue
  fi
  # "TARGET: FILE DEPENDENCY ...", continued over lines ending in a backslash.
  dependencies=$(tr '\\\n' '  ' <<<"${dependencies#*:}")
  read -r -a dependencies <<<"$dependencies"
  for dependency in "${dependencies[@]:1}"; do
    if [[ -f $dependency ]]; then
      dependency=$(realpath -m --relative-to=. "$dependency")
      included=${dependency%%/*}
      if [[ " ${allowed[$room]} " != *" $included "* ]]; then
        fault "$file: includes $dependency: $room may not include $included"
      fi
      included_back_end=$(back_end_of "$dependency")
      if [[ -n $included_back_end && $included_back_end != "$back_end" ]]; then
        fault "$file: includes $dependency: a header of the $included_back_end back end outside it"
      fi
    elif [[ -z $back_end && $dependency == *.* && $dependency != *intrin.h ]]; then
      fault "$file: includes <$dependency>: a host header outside a host back end"
    fi
  done
done < <(find . -type f -print0 | sort -z)
[ "$status" -eq 0 ] && echo "layers: every include in its place"
exit "$status"
