#!/usr/bin/env bash
# Builds every tree and runs every test: natively (plain and under the
# sanitizers), the fuzz targets for a bounded time, and the Windows programs
# under Wine, with Xvfb as their display. Installs what is missing first
# (apt-get: as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native windows fuzz
# Wine maps file names through the locale: a UTF-8 one, whatever the caller's
# (C.UTF-8 is built into Debian's C library).
export LC_ALL=C.UTF-8

jobs=$(nproc)
for tree in native-asan native windows; do
  echo "== build/$tree"
  scripts/build.sh "$tree" | grep -v -E '^\[ *[0-9]+%\]' || true
  test -x "build/$tree/bin/audience-prep" -o -f "build/$tree/bin/audience-prep.exe"
done

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$PWD/build/windows/wineprefix"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

status=0
for tree in native-asan native; do
  echo "== tests of build/$tree"
  (cd "build/$tree" && ctest --output-on-failure -j"$jobs") || status=1
done
# Properties checked on generated inputs, about 30 seconds per target.
echo "== fuzzing (scripts/fuzz.sh)"
scripts/fuzz.sh 30 || status=1
# The Windows tests need a display for their windows and the clipboard.
echo "== tests of build/windows (under Wine and Xvfb)"
(cd build/windows && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs") || status=1
exit $status
