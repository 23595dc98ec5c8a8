#!/usr/bin/env bash
# AudiencePrep.exe as a user runs it: copied into a folder whose name has a
# blank, a table offered on the clipboard by another program, a click in the
# input area, Ctrl+V and clicks on both buttons through the X server; then a
# table file named on its command line. Checks the saved files' bytes, the log
# in the window, and the Notepad windows started.
#   end_to_end.sh BIN_DIR WORK_DIR DATA_DIR
set -euo pipefail
bin=$1 work=$2 data=$3

command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 1; }

rm -rf "$work"
folder="$work/folder with blanks"
mkdir -p "$folder"
cp "$bin/AudiencePrep.exe" "$folder/"
source "$(dirname "$0")/../../scripts/lib/window-driver.sh"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pkill -f 'notepad.exe' 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }
results() { find "$folder" -name 'result*.csv' | sort; }
result_count() { results | wc -l; }
has_results() { [ "$(result_count)" -ge "$1" ]; }

wine "$bin/ui_test_helper.exe" offer-text "$(winpath "$data/e2e-table.tsv")" &
pids+=($!)
sleep 1
wine "$folder/AudiencePrep.exe" &
pids+=($!)
find_main_window || fail "the window did not appear"

click_at 300 150              # the input area: selects all of it
xdotool key ctrl+v            # rewrites the clipboard as plain text, then pastes
sleep 1
click_button1                 # Button1
wait_for 30 has_results 1 || fail "Button1 saved no file"
sleep 1.2                     # the next run reads another tick count
# Notepad now covers the window: each click raises the window first.
click_button2                 # Button2: the clipboard, now plain text
wait_for 30 has_results 2 || fail "Button2 saved no file"

mapfile -t files < <(results)
[ ${#files[@]} -eq 2 ] || fail "expected two result files, found ${#files[@]}"
for file in "${files[@]}"; do
  cmp "$file" "$data/e2e-expected.csv" || fail "$(basename "$file") differs from the expected result"
done

# Notepad starts once the log has its last lines (the run names the file a
# moment before, on a thread of its own).
for file in "${files[@]}"; do
  name=$(basename "$file")
  wait_for 30 xdotool search --name "^$name - Notepad" || fail "no Notepad window for $name"
done

# The log of the second run, read out of the window by another process.
wine "$bin/ui_test_helper.exe" read-log "$(winpath "$work/log.txt")"
tr -d '\r' < "$work/log.txt" > "$work/log-lf.txt"
last=$(basename "${files[1]}")
{ cat "$data/e2e-expected.log"; printf 'Таблица сохранена в файл %s\nОткрываем файл\n' "$(winpath "$folder")\\$last"; } > "$work/log-expected.txt"
diff "$work/log-expected.txt" "$work/log-lf.txt" || fail "the log differs"
# A file named on the command line, as a drop on AudiencePrep.exe or "Open
# with" gives it: converted at once, named by its full path in the log.
kill "${pids[1]}" 2>/dev/null || true
wait_for 10 sh -c '! xdotool search --name "^Обработчик таблиц" >/dev/null' || true
table="$work/таблица клиентов.tsv"
cp "$data/e2e-table.tsv" "$table"
wine "$folder/AudiencePrep.exe" "$(winpath "$table")" &
pids+=($!)
wait_for 30 has_results 3 || fail "a file on the command line saved no file"
third=$(comm -13 <(printf '%s\n' "${files[@]}") <(results))
cmp "$third" "$data/e2e-expected.csv" || fail "the command line's file differs from the expected result"
wait_for 30 xdotool search --name "^$(basename "$third") - Notepad" || fail "no Notepad window for $(basename "$third")"
wine "$bin/ui_test_helper.exe" read-log "$(winpath "$work/log3.txt")"
tr -d '\r' < "$work/log3.txt" > "$work/log3-lf.txt"
{
  printf 'Файл: %s (кодировка UTF-8, разделитель: табуляция)\n' "$(winpath "$table")"
  cat "$data/e2e-expected.log"
  printf 'Таблица сохранена в файл %s\nОткрываем файл\n' "$(winpath "$folder")\\$(basename "$third")"
} > "$work/log3-expected.txt"
diff "$work/log3-expected.txt" "$work/log3-lf.txt" || fail "the command line's log differs"
echo "end-to-end: 3 runs (two buttons, a file on the command line), files, log and Notepad as expected"
