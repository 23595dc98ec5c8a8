#!/usr/bin/env bash
# Times the window under Wine on generated tables of both profiles: Button2
# with the table on the clipboard of another program, the table file as the
# command line gives it, and Button1 with the table in the input area (up to
# 100,000 rows: a larger table does not fit in the input area); last, the
# largest table of each profile once more through Button2 and as a file with
# hashing on. Each run is timed twice, in turns: from the click to the file
# and the log with the window live (its message loop, the progress bar and
# the log shown as the run goes), and the run's own steps alone on one
# thread; the median of the pairs' differences, the clipboard's hand-over
# left out of both, is the live window's cost. Then the largest CRM table
# as an .xlsx workbook (bench/run.py --write-workbooks), the file as a drop
# gives it. Needs the Windows build (scripts/build.sh windows).
#   bench/window.sh [RUNS] [SIZES]      default: 9 runs, 10000,100000,1000000
#   bench/window.sh --workbook [RUNS] [ROWS]   the .xlsx alone (default 1000000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
workbook_only=false
if [ "${1:-}" = --workbook ]; then
  workbook_only=true
  shift
fi
runs=${1:-9}
sizes=${2:-10000,100000,1000000}
bin=build/windows/bin
[ -f "$bin/window_benchmark.exe" ] || { echo "build the Windows programs first: scripts/build.sh windows" >&2; exit 1; }
export LC_ALL=C.UTF-8 WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh --for-tests
mkdir -p build/bench
trap 'wineserver -k 2>/dev/null || true' EXIT
largest=${sizes##*,}
# The workbook, and beside it the same table as the UTF-8 tab-separated text it shows.
workbook() {
  local book="build/bench/crm-$largest.xlsx" shown="build/bench/crm-$largest-shown.tsv"
  [ -f "$book" ] && [ -f "$shown" ] || python3 bench/run.py --write-workbooks --sizes "$largest" >/dev/null
  for file in "$book" "$shown"; do
    echo "== crm, $largest rows, ${file##*/}, file"
    xvfb-run -a -s "-screen 0 1280x1024x24" wine "$bin/window_benchmark.exe" "Z:$PWD/$file" file "$runs" 2>&1 |
      grep -v '^X connection'
    wineserver -k 2>/dev/null || true
  done
}
if $workbook_only; then
  workbook
  exit 0
fi
for profile in crm many-rejects; do
  for rows in ${sizes//,/ }; do
    table="build/bench/$profile-$rows.tsv"
    [ -f "$table" ] || python3 bench/generate.py "$rows" "$table" --profile "$profile"
    modes=(button2 file)
    [ "$rows" -le 100000 ] && modes+=(button1)
    for mode in "${modes[@]}"; do
      echo "== $profile, $rows rows, $mode"
      xvfb-run -a -s "-screen 0 1280x1024x24" wine "$bin/window_benchmark.exe" "$(echo "Z:$PWD/$table")" "$mode" "$runs" 2>&1 |
        grep -v '^X connection'
      wineserver -k 2>/dev/null || true
    done
  done
  for mode in button2 file; do
    echo "== $profile, $largest rows, $mode, hashed"
    xvfb-run -a -s "-screen 0 1280x1024x24" wine "$bin/window_benchmark.exe" "Z:$PWD/build/bench/$profile-$largest.tsv" \
      "$mode" "$runs" hashed 2>&1 | grep -v '^X connection'
    wineserver -k 2>/dev/null || true
  done
done
workbook
