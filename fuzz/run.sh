#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for SECONDS (20 by default) on a
# working copy of its seed corpus, after replaying the inputs saved in fuzz/regressions/. Finds go
# to build-fuzz/artifacts/. Prints the CPU time each target used; fails when any target failed.
#   bash fuzz/run.sh [SECONDS]       FUZZ_WORKERS=N fuzzes each target in N processes at once.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-20}"
parallel=()
[ "${FUZZ_WORKERS:-1}" -gt 1 ] && parallel=(-fork="$FUZZ_WORKERS")
build=build-fuzz

. tools/dependencies.sh
command -v clang++ >/dev/null 2>&1 || install_missing clang
install_missing cmake make
# libFuzzer's runtime comes with the compiler's runtime libraries.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  install_missing "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDE103_BUILD_FUZZERS=ON \
  -DDE103_BUILD_TESTS=OFF -DDE103_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# The file-name target makes its tree of files under TMPDIR: a process that crashes leaves its
# tree behind, here rather than in the host's temporary folder.
mkdir -p "$build/tmp"
export TMPDIR="$PWD/$build/tmp"
failed=()
for target in reader file_names line_editor conversion shared_passes csv; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ] && ! "$fuzzer" "${regressions[@]}" >"$build/$target-regressions.log" 2>&1; then
    echo "$target: a saved regression fails again, see $build/$target-regressions.log" >&2
    failed+=("$target")
    continue
  fi
  # New inputs go to the working copy only: the seeds in the repository stay as they are.
  mkdir -p "$build/corpus/$target" "$build/artifacts"
  cp -n fuzz/corpus/"$target"/* "$build/corpus/$target/"
  # The shared passes' inputs stay at a few kilobytes: files of many tiny parts, yet none so
  # wide that a slow row drowns the run.
  limits=()
  { [ "$target" = shared_passes ] || [ "$target" = csv ]; } && limits=(-max_len=4096)
  TIMEFORMAT="$target: %U s user and %S s system CPU time over %R s"
  if ! { time "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      "${parallel[@]}" "${limits[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" >"$build/$target.log" 2>&1; }; then
    echo "$target: found a failure, see $build/$target.log and $build/artifacts/" >&2
    failed+=("$target")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing failed: ${failed[*]}" >&2; exit 1; }
