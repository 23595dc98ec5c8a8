#!/bin/sh
# Creates the Wine prefix named by WINEPREFIX once, without Mono or Gecko and
# with the crash dialog off, so that a crashing test fails instead of waiting.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
if [ -f "$WINEPREFIX/.audienceprep-ready" ]; then exit 0; fi
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Windows without a window manager: Wine draws their frames, and showing or
# closing one does not wait for a manager that is not there.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
touch "$WINEPREFIX/.audienceprep-ready"
