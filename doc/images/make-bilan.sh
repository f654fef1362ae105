#!/usr/bin/env bash
# Makes doc/images/bilan.png, the picture of the page that
# `exo-fichiers bilan CLASSE --html` writes, from a sample class of six pupils
# over three weeks in two programs, drawn by headless Chromium.
# Run it after a build: doc/images/make-bilan.sh [PNG]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
png=${1:-$top/doc/images/bilan.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
class="$work/CM1-B"
mkdir -p "$class"/{objet,phrase,pronom,sujet}

byte() { printf "\\x$(printf %02x "$1")"; }
# One row of a results file: a first name (CP437, \x82 for é), then up to
# four slots, each an exercise (1 to 4), finished (1) or not (0), errors.
row() {
  local name=$1
  shift
  local n
  n=$(printf '%b' "$name" | wc -c)
  printf '%b' "$name"
  head -c $((17 - n)) /dev/zero
  local slots=("$@") i
  for i in 0 1 2 3; do if [ $((i * 3)) -lt ${#slots[@]} ]; then byte $((slots[i * 3] - 1)); else byte 50; fi; done
  for i in 0 1 2 3; do if [ $((i * 3)) -lt ${#slots[@]} ]; then byte "${slots[i * 3 + 1]}"; else byte 0; fi; done
  for i in 0 1 2 3; do
    if [ $((i * 3)) -lt ${#slots[@]} ]; then byte $((slots[i * 3 + 2] & 255)); byte $((slots[i * 3 + 2] >> 8)); else byte 0; byte 0; fi
  done
}
# A results file dated DATE, its rows read from the standard input, one per
# line: NAME EXERCISE FINISHED ERRORS...
results() {
  local file=$1 date=$2 rows=0 name rest
  {
    while read -r name rest; do
      # shellcheck disable=SC2086
      row "$name" $rest
      rows=$((rows + 1))
    done
    while [ $rows -lt 8 ]; do head -c 17 /dev/zero; printf 2222; head -c 12 /dev/zero; rows=$((rows + 1)); done
    head -c 8 /dev/zero
  } >"$file"
  touch -d "$date 10:00" "$file"
}

results "$class/objet/LUNDI1.res" 2024-09-02 <<'ROWS'
L\x82a 1 1 6 2 1 4
Paul 1 1 3
In\x82s 1 1 2 2 0 5
Malik 1 1 7
Zo\x82 1 1 4
Tom 1 0 8
ROWS
results "$class/objet/LUNDI2.res" 2024-09-09 <<'ROWS'
L\x82a 3 1 3
Paul 2 1 2 3 1 3
In\x82s 2 1 3
Malik 2 1 5
Zo\x82 2 1 4
Tom 1 1 5
ROWS
results "$class/objet/LUNDI3.res" 2024-09-16 <<'ROWS'
L\x82a 4 1 1
Paul 4 1 4
In\x82s 3 1 1 4 1 2
Malik 3 1 3
Zo\x82 3 1 2
Tom 2 1 3
ROWS
results "$class/pronom/JEUDI1.res" 2024-09-05 <<'ROWS'
L\x82a 1 1 2
Paul 1 1 4
Malik 1 0 6
Tom 1 1 5
ROWS
results "$class/pronom/JEUDI2.res" 2024-09-12 <<'ROWS'
L\x82a 2 1 1
Paul 2 1 4
Malik 1 1 3
Tom 2 1 2
ROWS
results "$class/pronom/JEUDI3.res" 2024-09-19 <<'ROWS'
L\x82a 3 1 0
Paul 3 1 2
Malik 2 1 2
Tom 3 1 2
ROWS

"$top/build/bin/exo-fichiers" bilan "$class" --html "$work/bilan.html" >/dev/null
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/chromium" "${sandbox[@]}" \
  --hide-scrollbars --window-size=1100,1200 --screenshot="$png" "file://$work/bilan.html" 2>/dev/null
echo "$png"
