#!/usr/bin/env bash
# Starts AudiencePrep.exe under Wine on a virtual display and saves a picture
# of its window in the middle of a run as docs/screenshot.png: a CRM export of
# a million rows offered on the clipboard by another program, hashing ticked,
# «Обработать таблицу из буфера обмена» pressed; the picture is taken once
# the progress bar rises, while the button reads «Остановить».
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows screenshot
scripts/build.sh windows >/dev/null
export LC_ALL=C.UTF-8 WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh --for-tests
table=build/bench/crm-1000000.tsv
[ -f "$table" ] || { mkdir -p build/bench && python3 bench/generate.py 1000000 "$table" --profile crm; }
mkdir -p docs build/screenshot
trap 'rm -rf build/screenshot' EXIT
cp build/windows/bin/AudiencePrep.exe build/screenshot/
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  source scripts/lib/window-driver.sh
  wine build/windows/bin/ui_test_helper.exe offer-text "$(winpath "$PWD/'"$table"'")" &
  sleep 8                          # until the table is on the clipboard
  wine build/screenshot/AudiencePrep.exe &
  find_main_window
  sleep 2
  click_at 520 416                 # the hashing check box: a longer conversion
  click_button2
  # Until the clipboard is read and the conversion is under way: the progress
  # bar filled at its start, not a marquee passing by. Only such a picture
  # replaces the one in docs/.
  shot=build/screenshot/window.png
  for attempt in $(seq 60); do
    sleep 0.5
    screenshot_window "$shot"
    # The stripe of a marquee is a few pixels wide: it never covers 45 to 80 at once.
    filled=$(for x in 45 60 80; do color_at $x 416 "$shot"; done | sort -u)
    empty=$(color_at 505 416 "$shot")
    if [ "$(echo "$filled" | wc -l)" = 1 ] && [ "$filled" != "$empty" ]; then
      cp "$shot" docs/screenshot.png
      wineserver -k
      exit 0
    fi
  done
  wineserver -k
  echo "screenshot.sh: the progress bar never showed a filled start in 30 s; docs/screenshot.png is left as it was" >&2
  exit 1
'
echo "docs/screenshot.png"
