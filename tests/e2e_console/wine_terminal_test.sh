#!/usr/bin/env bash
# de103.exe in wine's console on a terminal: an 80 x 25 pane of a tmux server of the test's own,
# the keys sent with tmux's send-keys as a terminal sends them (wine's console turns the
# terminal's bytes into key records), the screen read back with capture-pane. Every wait is for
# a state of the screen. Each run in a fresh folder.
#   wine_terminal_test.sh DE103_EXE WINE_PREFIX EXAMPLES_DIR FIXTURES_DIR
set -uo pipefail
program=$1
export WINEPREFIX=${WINEPREFIX:-$2} WINEDEBUG=${WINEDEBUG:--all}
examples=$3
fixtures=$4
wine=${DE103_WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
if ! command -v "$wine" >/dev/null || ! command -v tmux >/dev/null; then
  echo "wine or tmux is not installed: skipped"
  exit 77
fi

# A server of its own for each pane: a server that is ending still answers a new client of
# its name, and fails it.
socket=
panes=0
folder=$(mktemp -d "${TMPDIR:-/tmp}/de103-wine-keys-XXXXXX")
end_pane() {
  if [ -n "$socket" ]; then
    tmux -L "$socket" kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  fi
  socket=
}
trap 'end_pane; rm -rf "$folder"' EXIT
passed=0
failed=0
prompt='ENTER INPUT .CSV FILE NAME? '
last_prompt='PRESS CR TO CONTINUE? '

# A shell in the pane that waits on the channel `start` before it starts the program, the
# terminal in its ordinary mode meanwhile; the exit code goes into the folder.
start_pane() {
  end_pane
  rm -rf "${folder:?}"/*
  cp "$examples/ZK.CSV" "$folder/ZK.CSV"
  panes=$((panes + 1))
  socket=de103-wine-keys-$$-$panes
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s keys \
    "cd '$folder'; echo 'the shell before the run'; tmux -L '$socket' wait-for start; \
     TERM=xterm-256color $(printf '%q ' "$wine" "$program"); echo \$? >'$folder/status'; sleep 600"
}
keys() { tmux -L "$socket" send-keys -t keys "$@"; }
screen() { tmux -L "$socket" capture-pane -p -t keys; }
# Waits up to 60 seconds for a line of the screen that is LINE, blanks behind either aside.
wait_for_line() {
  local line
  line=$(sed 's/ *$//' <<<"$1")
  for _ in $(seq 600); do
    screen | sed 's/ *$//' | grep -qxF -- "$line" && return 0
    sleep 0.1
  done
  echo "--- the screen, waiting for: $line" >&2
  screen >&2
  return 1
}
wait_for_end() {
  for _ in $(seq 600); do
    [ -s "$folder/status" ] && return 0
    sleep 0.1
  done
  return 1
}
check() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}
converted() {
  wait_for_line "$last_prompt" && keys Enter && wait_for_end &&
    [ "$(cat "$folder/status")" = 0 ] && cmp -s "$folder/ZK.TXT" "$fixtures/ZK.TXT"
}

# Keys typed before the start, Enter among them, which the ordinary mode turns into an LF: the
# answer and its Enter; a Ctrl+J once the run has begun is no key.
type_ahead() {
  start_pane
  wait_for_line 'the shell before the run' || return 1
  keys zk.csv Enter
  wait_for_line 'zk.csv' || return 1
  tmux -L "$socket" wait-for -S start
  wait_for_line "$last_prompt" || return 1
  screen | grep -qxF -- "${prompt}zk.csv" || return 1
  keys C-j x
  wait_for_line "${last_prompt}x" || return 1
  keys BSpace
  converted
}
check "keys typed ahead, Enter among them, answer the first prompt" type_ahead

# The editing keys as a terminal sends them: Home and End as xterm does (ESC [ H, ESC [ F, and
# ESC O H, ESC O F in its application mode), the others by tmux's names.
editing_keys() {
  start_pane
  wait_for_line 'the shell before the run' || return 1
  tmux -L "$socket" wait-for -S start
  wait_for_line "$prompt" || return 1
  keys ak.csv
  wait_for_line "${prompt}ak.csv" || return 1
  keys -H 1b 5b 48 && keys z  # Home, and z over the a
  wait_for_line "${prompt}zk.csv" || return 1
  keys -H 1b 5b 46 && keys xy  # End
  wait_for_line "${prompt}zk.csvxy" || return 1
  keys Left Left C-End  # Ctrl+End erases to the end
  wait_for_line "${prompt}zk.csv" || return 1
  keys -H 1b 4f 48 && keys DC  # Home, Del
  wait_for_line "${prompt}k.csv" || return 1
  keys IC z  # Ins, and z in front of the k
  wait_for_line "${prompt}zk.csv" || return 1
  keys -H 1b 4f 46 && keys q  # End
  wait_for_line "${prompt}zk.csvq" || return 1
  keys Left Right BSpace
  wait_for_line "${prompt}zk.csv" || return 1
  keys C-Left C-Left y  # to the start of the words, one at a time: csv, then zk
  wait_for_line "${prompt}yk.csv" || return 1
  keys C-Right Left Left Left z  # to csv, and back over the dot to the y
  wait_for_line "${prompt}zk.csv" || return 1
  keys Enter
  converted
}
check "Home, End and the other editing keys edit the answer" editing_keys

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
