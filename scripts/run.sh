#!/usr/bin/env bash
# Builds AudiencePrep.exe and starts it under Wine: on this machine's display
# when there is one, else on a virtual one (Xvfb).
#   scripts/run.sh                  the window program
#   scripts/run.sh --converter ARGS the command-line converter, built natively;
#                                   without ARGS it converts the sample table
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ "${1:-}" = "--converter" ]; then
  shift
  scripts/build.sh native >/dev/null
  if [ $# -gt 0 ]; then exec build/native/bin/audience-prep "$@"; fi
  echo "== build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv"
  status=0
  build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv || status=$?
  echo "== build/contacts.csv (exit status $status)"
  cat build/contacts.csv
  exit $status
fi

echo "Building the Windows program..."
scripts/build.sh windows >/dev/null
export WINEPREFIX="$PWD/build/wineprefix-run" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scripts/make-wine-prefix.sh
program=build/windows/bin/AudiencePrep.exe
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $program under Wine on display $DISPLAY"
  exec wine "$program"
fi
echo "No display here: starting $program under Wine on a virtual display (Xvfb)."
echo "It runs unseen until you end it with Ctrl+C; scripts/screenshot.sh shows how it looks."
exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$program"
