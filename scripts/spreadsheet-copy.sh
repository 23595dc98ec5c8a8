#!/usr/bin/env bash
# Copies the used cells of a spreadsheet out of LibreOffice Calc, as a user
# does (Ctrl+Home, Ctrl+Shift+End, Ctrl+C), and saves the text that a Windows
# program then reads from the clipboard, in UTF-8: the fixture for tests of
# real spreadsheet copies. Needs LibreOffice Calc and the Windows build.
#   scripts/spreadsheet-copy.sh SPREADSHEET OUTPUT
set -euo pipefail
cd "$(dirname "$0")/.."
sheet=$(realpath "$1") output=$(realpath "$2")
command -v soffice >/dev/null || { echo "missing command soffice (Debian package libreoffice-calc)" >&2; exit 1; }
scripts/install-deps.sh windows
scripts/build.sh windows >/dev/null
export LC_ALL=C.UTF-8 WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh --for-tests
profile=$(mktemp -d)
# LibreOffice leaves a lock file beside a document it did not close itself.
lock="$(dirname "$sheet")/.~lock.$(basename "$sheet")#"
trap 'rm -rf "$profile" "$lock"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  source scripts/lib/window-driver.sh
  sheet=$1 output=$2 profile=$3
  soffice --calc --norestore --nologo "-env:UserInstallation=file://$profile" "$sheet" >/dev/null 2>&1 &
  name=$(basename "$sheet")
  wait_for 120 xdotool search --name "$name" || { echo "LibreOffice did not open $name"; exit 1; }
  sleep 3
  calc=$(xdotool search --name "$name" | head -1)
  xdotool windowfocus "$calc"; sleep 1
  for keys in ctrl+Home ctrl+shift+End ctrl+c; do xdotool key --window "$calc" "$keys"; sleep 1; done
  wine build/windows/bin/ui_test_helper.exe save-clipboard "$(winpath "$output")"
  kill %1
  wineserver -k
' spreadsheet-copy "$sheet" "$output" "$profile"
echo "$output"
