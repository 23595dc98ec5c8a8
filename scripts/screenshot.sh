#!/usr/bin/env bash
# Starts AudiencePrep.exe under Wine on a virtual display and saves a picture
# of its window as docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v import >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
scripts/build.sh windows >/dev/null
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh --for-tests
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine build/windows/bin/AudiencePrep.exe &
  for _ in $(seq 60); do xdotool search --name "audience.yandex.ru" >/dev/null 2>&1 && break; sleep 0.5; done
  sleep 2
  window=$(xdotool search --name "audience.yandex.ru" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/screenshot.png
  kill %1
  wineserver -k
'
echo "docs/screenshot.png"
