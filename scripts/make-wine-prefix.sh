#!/bin/sh
# Creates the Wine prefix named by WINEPREFIX once, without Mono or Gecko and
# with the crash dialog off, so that a crashing program fails instead of waiting.
#   --for-tests: windows go without a window manager (Wine draws their frames,
#   and showing or closing one does not wait for a manager that is not there)
# When the prefix cannot be made, says why and fails.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
if [ -f "$WINEPREFIX/.audienceprep-ready" ]; then exit 0; fi
for command in wine wineboot wineserver; do
  command -v "$command" >/dev/null ||
    { echo "cannot make the Wine prefix: missing command $command (Debian package wine)"; exit 1; }
done
# Wine maps file names to the Unix side through the locale: without a UTF-8
# one, non-ASCII names are not found. C.UTF-8 is built into Debian's C library,
# so it exists even on a minimal system.
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
log="$WINEPREFIX.log"
fail() {
  echo "cannot make the Wine prefix $WINEPREFIX: $1"
  [ -s "$log" ] && tail -20 "$log"
  exit 1
}
wineboot -i >"$log" 2>&1 || fail "wineboot failed"
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1 ||
  fail "wine reg add failed"
# Wine's own fonts (Tahoma with Cyrillic, Marlett for the caption buttons) are
# not found where Debian installs them; the prefix's font folder always works.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
if [ "${1:-}" = "--for-tests" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1 ||
    fail "wine reg add failed"
fi
wineserver -w
touch "$WINEPREFIX/.audienceprep-ready"
