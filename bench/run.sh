#!/usr/bin/env bash
# Times de103 against the I/O floor and the tools a user would pick instead, on generated fund
# files, and checks that every report is byte for byte the one the unoptimised program wrote.
#
#   bench/run.sh                 the full run: 5 MB (too small to share the passes), 20 MB,
#                                200 MB, 1 GB, a wide and a narrow file, one of 16,382 columns
#                                and one of a field per line
#   bench/run.sh --smoke         a tiny file, one round, no timing claims (CI); fails on any run
#                                that fails and on any report without a kept checksum
#   bench/run.sh --record BIN    writes bench/checksums.txt from the reports of BIN
#
# Options: --reps N (rounds per file, default 5), --no-peers, --peers-all (the peers on the
# 1 GB file too: Miller then needs about 15 GB of memory), --dir DIR (where the files go,
# default /tmp/de103-bench), --keep (leave the reports there), --also NAME=BIN (BIN, another
# build of de103, timed in the same rounds as a tool of that name, its reports checked too;
# repeatable), --files NAME,... (only these of the files, e.g. F200M,F1G).
#   --cpus LISTS   runs every command on each of these sets of CPUs in turn, as taskset's
#                  lists separated by spaces, "all" for no bound: --cpus "0 0,1 0-3 all".
#                  Repeatable; the default is all.
#   --places LIST  where the reports, the floor's copy and the peers' output are written:
#                  tmpfs (on /dev/shm, with the inputs linked in, so that the disk's
#                  write-back, which comes at its own pace, inflates neither de103's time nor
#                  the floor's), disk (next to the inputs), or both: --places disk,tmpfs. The
#                  default is tmpfs when /dev/shm is there; --no-tmpfs is --places disk.
#
# The floor is the same I/O with no work: two plain reads of the input and one plain write of
# de103's own report. Each round runs every command once on each set of CPUs and in each place,
# in turn, so that a change of the machine's pace touches all of them alike, and in an order
# shuffled each round, so that none always follows the same one; the table shows medians, and
# the peers run in the first place only.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/dependencies.sh"

mode=full reps=5 peers=some dir=/tmp/de103-bench keep=0 record= places= only=
also=() cpu_sets=()
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) mode=smoke ;;
    --reps) reps=$2; shift ;;
    --no-peers) peers=none ;;
    --peers-all) peers=all ;;
    --dir) dir=$2; shift ;;
    --keep) keep=1 ;;
    --no-tmpfs) places=disk ;;
    --places) places=$2; shift ;;
    --cpus) read -r -a words <<<"$2"; cpu_sets+=("${words[@]}"); shift ;;
    --files) only=$2; shift ;;
    --record) record=$(realpath "$2"); shift ;;
    --also) also+=("${2%%=*}=$(realpath "${2#*=}")"); shift ;;
    *) echo "bench/run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# name seed megabytes columns [fields|utf8]: each file is made again only when these change.
# With `fields`, each field of a record stands on a line of its own; with `utf8`, the names are
# in UTF-8 (accented Latin, combining marks, Greek, Cyrillic, CJK).
if [ $mode = smoke ]; then
  files=("SMOKE.CSV 11 0.2 12" "SMOKEW.CSV 12 0.1 60" "SMOKEN.CSV 13 0.1 3"
    "SMOKEX.CSV 14 0.5 16382" "SMOKEF.CSV 15 0.5 16382 fields" "SMOKEU.CSV 16 0.2 12 utf8")
  reps=1
  [ $peers = some ] && peers=installed
  dir=$dir-smoke
else
  files=("F5M.CSV 8 5 12" "F20M.CSV 1 20 12" "F200M.CSV 2 200 12" "F1G.CSV 3 1000 12"
    "WIDE.CSV 4 100 60" "NARROW.CSV 5 100 3" "WIDEST.CSV 6 50 16382"
    "FIELDS.CSV 7 20 16382 fields" "UTF8.CSV 9 100 12 utf8")
fi
if [ -n "$only" ]; then
  chosen=()
  for spec in "${files[@]}"; do
    [[ ",$only," == *",${spec%%.CSV*},"* ]] && chosen+=("$spec")
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "bench/run.sh: no file of --files $only" >&2; exit 2; }
  files=("${chosen[@]}")
fi
[ ${#cpu_sets[@]} -gt 0 ] || cpu_sets=(all)
for cpus in "${cpu_sets[@]}"; do
  [ "$cpus" = all ] || taskset -c "$cpus" true 2>/dev/null ||
    { echo "bench/run.sh: --cpus: no such CPUs: $cpus" >&2; exit 2; }
done
# Files above this size get the peers only with --peers-all; above the second, one round.
PEER_LIMIT_MB=250
PEER_ONE_ROUND_MB=50
PEER_COLUMN_LIMIT=4096

build=$root/build-bench
mkdir -p "$build" "$dir"
if [ -n "$record" ]; then
  de103=$record
else
  install_missing "${BUILD_PACKAGES[@]}"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDE103_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target de103 >/dev/null
  de103=$build/src/de103
fi
generator=$build/make_fund_file
generator_sources=("$root/bench/make_fund_file.cpp" "$root/bench/fund_file.h")
if [ ! -x "$generator" ] || [ "${generator_sources[0]}" -nt "$generator" ] ||
  [ "${generator_sources[1]}" -nt "$generator" ]; then
  "${CXX:-g++}" -std=c++20 -O2 -o "$generator" "$root/bench/make_fund_file.cpp"
fi

notes=()
want_column=0 want_mlr=0
if [ $peers != none ]; then
  if [ $peers != installed ]; then
    command -v column >/dev/null || install_missing bsdextrautils || true
    command -v mlr >/dev/null || install_missing miller || true
  fi
  if command -v column >/dev/null; then want_column=1; else notes+=("column: not installed, left out"); fi
  if command -v mlr >/dev/null; then want_mlr=1; else notes+=("mlr: not installed, left out"); fi
fi
TITLE_PREFIX="PRICES AT"

checksums=$root/bench/checksums.txt
expected_checksum() {  # name seed megabytes columns
  awk -v key="$1 $2 $3 $4" '$2" "$3" "$4" "$5 == key { print $1 }' "$checksums" 2>/dev/null
}

runs=$dir/runs.tsv
: >"$runs"
: >"$runs.sizes"
: >"$dir/failures"
cd "$dir"
shm_ok=0
[ -d /dev/shm ] && [ -w /dev/shm ] && shm_ok=1
if [ -z "$places" ]; then
  if ((shm_ok)); then places=tmpfs; else places=disk; fi
fi
IFS=, read -r -a place_list <<<"$places"
declare -A place_dir
for place in "${place_list[@]}"; do
  case $place in
    disk) place_dir[disk]=$dir ;;
    tmpfs)
      ((shm_ok)) || { echo "bench/run.sh: --places tmpfs: no writable /dev/shm" >&2; exit 2; }
      place_dir[tmpfs]=$(mktemp -d /dev/shm/de103-bench.XXXXXX)
      [ $keep = 1 ] || trap 'rm -rf "${place_dir[tmpfs]}"' EXIT
      notes+=("tmpfs: reports, the floor's copy and the peers' output in ${place_dir[tmpfs]}, inputs linked in")
      ;;
    *) echo "bench/run.sh: --places: neither disk nor tmpfs: $place" >&2; exit 2 ;;
  esac
done

# Runs one command on the CPUs `cpus` with its standard input and output redirected; appends
# "file cpus place tool seconds kilobytes" to the runs.
measure() {  # file cpus place tool input output command...
  local file=$1 cpus=$2 place=$3 tool=$4 input=$5 output=$6
  shift 6
  local bound=()
  [ "$cpus" = all ] || bound=(taskset -c "$cpus")
  local start=$EPOCHREALTIME
  if ! /usr/bin/time -f %M -o "$dir/rss" "${bound[@]}" "$@" <"$input" >"$output"; then
    echo "$file: $tool failed on CPUs $cpus, $place" >>"$dir/failures"
    return 0
  fi
  local end=$EPOCHREALTIME
  echo "$file $cpus $place $tool $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" \
    "$(tail -n 1 "$dir/rss")" >>"$runs"
}

failed=0
new_checksums=()
for spec in "${files[@]}"; do
  read -r name seed megabytes columns shape <<<"$spec"
  report=${name%.CSV}.TXT
  stamp="$seed $megabytes $columns $shape $(cat "${generator_sources[@]}" | sha256sum | cut -c1-16)"
  cd "$dir"
  if [ ! -f "$name" ] || [ "$(cat "$name.stamp" 2>/dev/null)" != "$stamp" ]; then
    "$generator" "$seed" "$megabytes" "$columns" "$name" $shape
    echo "$stamp" >"$name.stamp"
  fi
  size_mb=$(stat -c %s "$name" | awk '{ printf "%.1f", $1 / 1e6 }')
  # Warm-up: the page cache holds the input, and each place holds the report for the floor.
  cat "$name" >/dev/null
  want=$(expected_checksum "$name" "$seed" "$megabytes" "$columns")
  for place in "${place_list[@]}"; do
    cd "${place_dir[$place]}"
    [ "$PWD" = "$dir" ] || ln -sf "$dir/$name" "$name"
    printf '%s\r\r' "$name" >answer
    "$de103" <answer >log || { echo "de103 failed on $name:" >&2; cat log >&2; exit 1; }
    sum=$(sha256sum "$report" | cut -d' ' -f1)
    # The same file read as standard CSV (--csv), but for the file of a field per line, whose
    # lines are records of their own there (that one is not timed so). Read as UTF-8, its names
    # keep their bytes above 127 and its columns are measured in places: its report has a kept
    # checksum of its own, under the name csv:NAME.
    csv_sum=
    if [ "$shape" != fields ]; then
      "$de103" --csv -o CSV.TXT "$name" || { echo "de103 --csv failed on $name" >&2; exit 1; }
      csv_sum=$(sha256sum CSV.TXT | cut -d' ' -f1)
    fi
    if [ -n "$record" ]; then
      new_checksums+=("$sum $name $seed $megabytes $columns")
      [ -n "$csv_sum" ] && new_checksums+=("$csv_sum csv:$name $seed $megabytes $columns")
      break
    fi
    if [ -n "$csv_sum" ]; then
      want_csv=$(expected_checksum "csv:$name" "$seed" "$megabytes" "$columns")
      if [ -z "$want_csv" ]; then
        notes+=("$name: no kept checksum for its --csv report (bench/run.sh --record BIN keeps them)")
        [ $mode = smoke ] && failed=1
      elif [ "$csv_sum" != "$want_csv" ]; then
        notes+=("$name: de103 --csv's REPORT DIFFERS from its kept checksum ($place)")
        failed=1
      fi
    fi
    # The floor copies a copy of the report of its own: were it to read de103's, each run of
    # de103 would cut a file that the floor had just read.
    cp "$report" FLOOR.IN
    # Each other build reads the input under a name of its own and so writes a report of its
    # own: on a disk, cutting a report whose write-back is still under way waits for it, and
    # the builds would wait for each other's.
    for ((k = 1; k <= ${#also[@]}; k++)); do
      other=${also[k - 1]}
      ln -sf "$dir/$name" "${name%.CSV}$k.CSV"
      printf '%s\r\r' "${name%.CSV}$k.CSV" >"answer$k"
      "${other#*=}" <"answer$k" >log || { echo "${other%%=*} failed on $name:" >&2; cat log >&2; exit 1; }
      if [ "$(sha256sum "${name%.CSV}$k.TXT" | cut -d' ' -f1)" != "$sum" ]; then
        notes+=("$name: ${other%%=*}'s REPORT DIFFERS from de103's ($place)")
        failed=1
      fi
    done
    if [ -z "$want" ]; then
      notes+=("$name: no kept checksum for this file (bench/run.sh --record BIN keeps them)")
      # The smoke run exists to check every report: one it cannot check fails it.
      [ $mode = smoke ] && failed=1
    elif [ "$sum" != "$want" ]; then
      notes+=("$name: REPORT DIFFERS from the unoptimised program's ($sum, $place)")
      failed=1
    fi
  done
  if [ -n "$record" ]; then
    rm -f "$report"
    [ "$PWD" = "$dir" ] || rm -f "$name"
    continue
  fi

  peer_rounds=$reps
  if [ $peers = none ]; then
    peer_rounds=0
  elif ((columns > PEER_COLUMN_LIMIT)); then
    # Miller takes minutes to tell apart the many header names of one letter.
    peer_rounds=0
    notes+=("$name: peers left out above $PEER_COLUMN_LIMIT columns")
  elif awk -v s="$size_mb" -v l=$PEER_LIMIT_MB 'BEGIN { exit !(s > l) }' && [ $peers != all ]; then
    peer_rounds=0
    notes+=("$name: peers left out above $PEER_LIMIT_MB MB (--peers-all runs them)")
  elif awk -v s="$size_mb" -v l=$PEER_ONE_ROUND_MB 'BEGIN { exit !(s > l) }'; then
    peer_rounds=1
  fi
  for ((round = 1; round <= reps; round++)); do
    for cpus in "${cpu_sets[@]}"; do
      for place in "${place_list[@]}"; do
        cd "${place_dir[$place]}"
        # The floor, de103 and the other builds take turns in the table's order in the first
        # round and in a shuffled one in each later round (the same shuffles in every run): a
        # command's time depends on what ran just before it (the pages that the last report
        # freed or left to write back), and in a fixed order, or one that only moves on, each
        # would always follow the same one.
        order=(floor de103)
        [ "$shape" = fields ] || order+=(csv)
        for ((k = 1; k <= ${#also[@]}; k++)); do order+=("$k"); done
        if ((round > 1)); then
          # Fisher and Yates, drawing from a linear congruential sequence that the round seeds.
          state=$((round * 2654435761 % 4294967296))
          for ((i = ${#order[@]} - 1; i > 0; i--)); do
            state=$(((state * 1103515245 + 12345) % 2147483648))
            j=$(((state >> 8) % (i + 1)))
            swap=${order[i]} order[i]=${order[j]} order[j]=$swap
          done
        fi
        for tool in "${order[@]}"; do
          case $tool in
            # The report is copied by dd's plain reads and writes: cat would hand a copy from
            # file to file to the kernel (copy_file_range), which is slower than plain writes
            # on tmpfs.
            floor)
              measure "$name" "$cpus" $place floor /dev/null FLOOR.OUT \
                sh -c 'cat "$1" >/dev/null; cat "$1" >/dev/null; dd if="$2" bs=128K status=none' \
                - "$name" FLOOR.IN
              ;;
            de103) measure "$name" "$cpus" $place de103 answer log "$de103" ;;
            csv) measure "$name" "$cpus" $place de103-csv /dev/null log "$de103" --csv -o CSV.TXT "$name" ;;
            *)
              other=${also[tool - 1]}
              measure "$name" "$cpus" $place "${other%%=*}" "answer$tool" log "${other#*=}"
              ;;
          esac
        done
        if ((round <= peer_rounds)) && [ $place = "${place_list[0]}" ]; then
          if ((want_column)); then
            measure "$name" "$cpus" $place column "$name" PEER.OUT column -t -s,
          fi
          if ((want_mlr)); then
            measure "$name" "$cpus" $place mlr "$name" PEER.OUT \
              mlr --icsv --opprint --skip-comments-with "$TITLE_PREFIX" cat
          fi
        fi
      done
    done
  done
  for place in "${place_list[@]}"; do
    cd "${place_dir[$place]}"
    rm -f FLOOR.IN
    [ $keep = 1 ] || rm -f "$report" FLOOR.OUT PEER.OUT CSV.TXT
    for ((k = 1; k <= ${#also[@]}; k++)); do
      rm -f "${name%.CSV}$k.CSV" "answer$k"
      [ $keep = 1 ] || rm -f "${name%.CSV}$k.TXT"
    done
    [ $keep = 1 ] || [ "$PWD" = "$dir" ] || rm -f "$name"
  done
  cd "$dir"
  echo "$name: $size_mb MB" >>"$runs.sizes"
done

if [ -n "$record" ]; then
  # The files of this run replace their old lines; the other mode's lines stay.
  {
    for line in "${new_checksums[@]}"; do echo "$line"; done
    [ -f "$checksums" ] && awk -v names="$(printf '%s\n' "${new_checksums[@]}" | cut -d' ' -f2)" \
      'BEGIN { split(names, list, "\n"); for (i in list) skip[list[i]] = 1 } !($2 in skip)' \
      "$checksums"
  } | sort -k2 >"$checksums.new"
  mv "$checksums.new" "$checksums"
  echo "kept the checksums of $(basename "$record")'s reports in $checksums"
  exit 0
fi

echo "de103 benchmark: $(nproc) cores, $reps rounds, medians; ratio = wall time / floor"
for cpus in "${cpu_sets[@]}"; do
  if [ "$cpus" = all ]; then count=$(nproc); else count=$(taskset -c "$cpus" nproc); fi
  echo "cpus $cpus: $count CPU$([ "$count" = 1 ] || echo s)"
done
awk -f "$root/bench/table.awk" "$runs.sizes" "$runs"
rm -f "$runs.sizes"
while read -r failure; do notes+=("$failure (left out of the table)"); done <"$dir/failures"
# A timed run that fails is left out of the table; in the smoke run, which makes no timing claim,
# it is a failure of the run.
[ $mode = smoke ] && [ -s "$dir/failures" ] && failed=1
for note in "${notes[@]}"; do echo "note: $note"; done
exit $failed
