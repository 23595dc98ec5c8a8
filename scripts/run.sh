#!/usr/bin/env bash
# Builds AudiencePrep.exe and runs it under Wine, installing what is missing
# first (apt-get: as root, or with sudo).
#   scripts/run.sh                  on this machine's display, the window as
#                                   it is; without a display, a run on a
#                                   virtual one (Xvfb) that converts the sample
#                                   table through the clipboard and shows the
#                                   log, the result and a screenshot
#   scripts/run.sh --keep           without a display: the same, and the
#                                   program stays open until Ctrl+C
#   scripts/run.sh --converter ARGS the command-line converter, built natively;
#                                   without ARGS it converts the sample table
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--converter" ]; then
  shift
  scripts/install-deps.sh native
  scripts/build.sh native >/dev/null
  if [ $# -gt 0 ]; then exec build/native/bin/audience-prep "$@"; fi
  echo "== build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv"
  status=0
  build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv || status=$?
  echo "== build/contacts.csv (exit status $status)"
  cat build/contacts.csv
  exit $status
fi
keep=
case "${1:-}" in
  --keep) keep=--keep ;;
  "") ;;
  *) echo "usage: scripts/run.sh [--keep | --converter [ARGS...]]" >&2; exit 2 ;;
esac

if [ -n "${DISPLAY:-}" ]; then
  scripts/install-deps.sh windows
else
  scripts/install-deps.sh windows screenshot
fi
echo "Building the Windows program..."
scripts/build.sh windows >/dev/null
# Wine needs a UTF-8 locale for non-ASCII file names; C.UTF-8 is always there.
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
program=build/windows/bin/AudiencePrep.exe
if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX="$PWD/build/wineprefix-run"
  scripts/make-wine-prefix.sh
  echo "Starting $program under Wine on display $DISPLAY"
  exec wine "$program"
fi

# No display: the window on a virtual one, driven from outside. Its prefix lets
# Wine draw the frames, as the window tests have it.
export WINEPREFIX="$PWD/build/wineprefix-demo"
scripts/make-wine-prefix.sh --for-tests
echo "No display here: running $program on a virtual display (Xvfb)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  scripts/demo.sh build/windows/bin "$PWD/build/demo" samples/contacts.tsv $keep
