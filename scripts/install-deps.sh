#!/usr/bin/env bash
# Installs, with apt-get, what this machine lacks for the named parts of the
# work, then checks that every command those parts use is there. A missing one
# stops the caller with one line that names it and the Debian package that
# provides it.
#   scripts/install-deps.sh PART...
# The packages are named one by one, as apt-get installs nothing that is only
# recommended here: Wine's launcher and wineboot are in "wine", its fonts
# (Tahoma) in "fonts-wine", neither of which "wine64" pulls in.
# PARTs: native (the Linux build and its tests), windows (the cross build,
# Wine and an X server for the Windows programs and their tests), fuzz (the
# libFuzzer targets), screenshot (pictures of the window).
# apt-get needs root: run as root, or with sudo at hand.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: scripts/install-deps.sh native|windows|fuzz|screenshot..." >&2; exit 2; }

# Per part: the packages, and what must be there afterwards, each as
# COMMAND=PACKAGE (or /PATH=PACKAGE for a file that is no command).
declare -A packages=(
  [native]="cmake make g++ googletest libssl-dev"
  [windows]="cmake make googletest g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine xvfb xauth xdotool"
  [fuzz]="cmake make clang-14 libfuzzer-14-dev libclang-rt-14-dev libssl-dev"
  [screenshot]="imagemagick"
)
declare -A needs=(
  [native]="cmake=cmake make=make g++=g++ /usr/src/googletest/CMakeLists.txt=googletest
            /usr/include/openssl/sha.h=libssl-dev"
  [windows]="cmake=cmake make=make /usr/src/googletest/CMakeLists.txt=googletest
             x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-windres=binutils-mingw-w64-x86-64
             wine=wine wineboot=wine wineserver=wine /usr/share/wine/fonts/tahoma.ttf=fonts-wine
             xvfb-run=xvfb Xvfb=xvfb xauth=xauth xdotool=xdotool"
  [fuzz]="cmake=cmake clang++-14=clang-14 /usr/include/openssl/sha.h=libssl-dev"
  [screenshot]="import=imagemagick"
)

wanted=()
for part in "$@"; do
  [ -n "${packages[$part]+set}" ] || { echo "install-deps: unknown part '$part'" >&2; exit 2; }
  read -r -a list <<< "${packages[$part]}"
  wanted+=("${list[@]}")
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing with apt-get: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: apt-get needs root: run as root or install sudo" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

checks=()
for part in "$@"; do checks+=(${needs[$part]}); done
status=0
for need in $(printf '%s\n' "${checks[@]}" | sort -u); do
  thing=${need%%=*} package=${need#*=}
  if [[ $thing == /* ]]; then
    [ -e "$thing" ] && continue
    what="file"
  else
    command -v "$thing" >/dev/null && continue
    what="command"
  fi
  echo "missing $what $thing (Debian package $package): apt-get install --reinstall $package" >&2
  status=1
done
exit $status
