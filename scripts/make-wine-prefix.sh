#!/bin/sh
# Creates the Wine prefix named by WINEPREFIX once, without Mono or Gecko and
# with the crash dialog off, so that a crashing program fails instead of waiting.
#   --for-tests: windows go without a window manager (Wine draws their frames,
#   and showing or closing one does not wait for a manager that is not there)
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
if [ -f "$WINEPREFIX/.audienceprep-ready" ]; then exit 0; fi
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Wine's own fonts (Tahoma with Cyrillic, Marlett for the caption buttons) are
# not found where Debian installs them; the prefix's font folder always works.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
if [ "${1:-}" = "--for-tests" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
fi
wineserver -w
touch "$WINEPREFIX/.audienceprep-ready"
