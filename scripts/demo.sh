#!/usr/bin/env bash
# Shows the main job working where nobody can see the window: runs inside
# xvfb-run (see scripts/run.sh). Starts AudiencePrep.exe from a folder of its
# own, puts the sample table on the clipboard from another program, presses
# "Обработать таблицу из буфера обмена", then prints the log read back from
# the window, the result file's name and first lines, and a screenshot's path.
#   demo.sh BIN_DIR WORK_DIR TABLE [--keep]
# With --keep the program stays open until Ctrl+C. Every Wine process of the
# prefix is ended at the end.
set -euo pipefail
bin=$1 work=$2 table=$3 keep=${4:-}
source "$(dirname "$0")/lib/window-driver.sh"

stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
fail() { echo "demo: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cp "$bin/AudiencePrep.exe" "$work/"
results() { find "$work" -maxdepth 1 -name 'result*.csv'; }
has_result() { [ -n "$(results)" ]; }

wine "$bin/ui_test_helper.exe" offer-text "$(winpath "$(realpath "$table")")" &
sleep 1
wine "$work/AudiencePrep.exe" &
find_main_window || fail "the window did not appear within a minute"
echo "AudiencePrep.exe is running; the sample table $table is on the clipboard."
echo "Pressing «Обработать таблицу из буфера обмена»..."
click_button2
wait_for 30 has_result || fail "no result file was saved within 30 seconds"
sleep 1  # the log's last lines follow the file

wine "$bin/ui_test_helper.exe" read-log "$(winpath "$work/log.txt")"
echo
echo "== The log in the window:"
tr -d '\r' < "$work/log.txt"
result=$(results | head -1)
echo
echo "== The result file $result, its first lines:"
sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$result" | head -8

click_at 700 20  # a click on a label: the window comes to the front, above Notepad
sleep 1
screenshot_window "$work/screenshot.png"
echo
echo "== The window after the run: $work/screenshot.png"

if [ "$keep" = "--keep" ]; then
  echo
  echo "The program keeps running on the virtual display $DISPLAY until you press Ctrl+C."
  trap 'echo; exit 0' INT TERM
  while pgrep -f AudiencePrep.exe >/dev/null; do sleep 1; done
fi
