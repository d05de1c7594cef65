#!/usr/bin/env bash
# Builds de103 and starts it in a scratch copy of examples/, so that the tree stays clean.
# Type ZK.CSV at the prompt; the report is ZK.TXT in the scratch folder, whose path is shown.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/dependencies.sh"
install_missing "${BUILD_PACKAGES[@]}"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDE103_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target de103 -j "$(nproc)" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/de103-example.XXXXXX")
cp -r "$root/examples/." "$scratch/"
echo "de103: running in $scratch (holds: $(cd "$scratch" && echo *))" >&2
cd "$scratch"
status=0
"$build/src/de103" || status=$?
echo "de103: exit code $status; the folder $scratch now holds: $(echo *)" >&2
exit "$status"
