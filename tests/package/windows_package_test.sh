#!/usr/bin/env bash
# The Windows package as a user unpacks it: CPack makes the ZIP of the build in a fresh folder,
# which holds exactly de103.exe, README.txt and de103.txt in a folder of the ZIP's name; both
# texts are plain ASCII with CR LF line ends, free of overstrikes and of what only Linux has (its
# tools, build and install commands); and the packed de103.exe runs under wine: it shows its
# version and converts the example file into the expected report.
#   windows_package_test.sh CPACK BUILD_DIR VERSION WEB_HOST WINE EXAMPLES_DIR FIXTURES_DIR
set -euo pipefail
cpack=$1 build=$2 version=$3 host=$4 wine=$5 examples=$6 fixtures=$7

work=$(mktemp -d "${TMPDIR:-/tmp}/de103-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAILED: cpack" >&2
  exit 1
}
folder=de103-$version-win64
zip="$work/out/$folder.zip"
[ -f "$zip" ] || { echo "FAILED: cpack made no $folder.zip" >&2; exit 1; }

unzip -l "$zip"
expected=$(printf '%s\n' "$folder/README.txt" "$folder/de103.exe" "$folder/de103.txt" | sort)
packed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
[ "$packed" = "$expected" ] ||
  fail "the ZIP holds"$'\n'"$packed"$'\n'"instead of"$'\n'"$expected"
unzip -q "$zip" -d "$work/unpacked"
unpacked="$work/unpacked/$folder"

# What describes Linux and has no place in a Windows user's texts: its tools (flock, lp,
# sed, tmux, unix2dos, ...), its shell and its package and build commands.
LINUX_WORDS='cmake|sed|flock|apt|apt-get|dpkg|debian|sudo|bash|lp|lpr|tmux|unix2dos|printf'

for text in README.txt de103.txt; do
  file="$unpacked/$text"
  [ -s "$file" ] || { fail "$text is missing or empty"; continue; }
  # Every LF behind a CR, as many CRs as LFs (so no CR without its LF), and a CR LF at the end.
  bare_lf=$(LC_ALL=C grep -c $'[^\r]$\|^$' "$file" || true)
  [ "$bare_lf" -eq 0 ] || fail "$text: $bare_lf lines end in a bare LF"
  crs=$(LC_ALL=C tr -cd '\r' <"$file" | wc -c)
  lfs=$(LC_ALL=C tr -cd '\n' <"$file" | wc -c)
  [ "$crs" -eq "$lfs" ] || fail "$text: $crs CRs for $lfs LFs"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$text: no CR LF at its end"
  # Plain printable ASCII between the line ends: no backspace (an overstrike), no tab, no
  # other control byte, no byte above 127.
  odd=$(LC_ALL=C tr -d '\r\n' <"$file" | LC_ALL=C tr -d ' -~' | od -An -tx1 | tr -s ' \n' ' ')
  [ -z "${odd// /}" ] || fail "$text holds bytes other than printable ASCII and CR LF:$odd"
  if LC_ALL=C grep -niwE "$LINUX_WORDS" "$file" >"$work/words"; then
    fail "$text names what describes Linux:"$'\n'"$(cat "$work/words")"
  fi
  if grep -q '@[A-Z_]*@' "$file"; then fail "$text has unfilled placeholders"; fi
done
grep -qF "de103 $version for Windows" "$unpacked/README.txt" || fail "README.txt names no version"
grep -qF -- '--csv --title' "$unpacked/README.txt" || fail "README.txt shows no --csv --title"
grep -qF 'FILE NAMES' "$unpacked/de103.txt" || fail "de103.txt is not the manual"
grep -qF 'Drives are real' "$unpacked/de103.txt" || fail "de103.txt is not the Windows manual"

# The packed program, started in its own folder of the unpacked ZIP.
export WINEDEBUG=${WINEDEBUG:--all}
shown=$(cd "$unpacked" && "$wine" ./de103.exe --version </dev/null) || fail "de103.exe --version failed"
[ "$shown" = "de103 $version"$'\n'"CONVERTS DATA .CSV FILE FROM $host" ] ||
  fail "de103.exe --version showed:"$'\n'"$shown"
cp "$examples/ZK.CSV" "$unpacked/"
(cd "$unpacked" && "$wine" ./de103.exe ZK.CSV </dev/null) || fail "de103.exe ZK.CSV failed"
cmp "$unpacked/ZK.TXT" "$fixtures/ZK.TXT" || fail "the packed de103.exe's report differs"

[ $failed -eq 0 ] && echo "the package holds what a Windows user needs"
exit $failed
