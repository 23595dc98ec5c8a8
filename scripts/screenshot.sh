#!/usr/bin/env bash
# Starts AudiencePrep.exe under Wine on a virtual display and saves a picture
# of its window as docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows screenshot
scripts/build.sh windows >/dev/null
export LC_ALL=C.UTF-8 WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh --for-tests
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  source scripts/lib/window-driver.sh
  wine build/windows/bin/AudiencePrep.exe &
  find_main_window
  sleep 2
  screenshot_window docs/screenshot.png
  wineserver -k
'
echo "docs/screenshot.png"
