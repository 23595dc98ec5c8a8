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
# Debian has no MinGW build of expat, so for "windows" its Debian source
# package (with Debian's patches) is unpacked into /usr/local/src/expat, which
# the Windows build compiles with expat's own CMake.
# apt-get needs root: run as root, or with sudo at hand.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: scripts/install-deps.sh native|windows|fuzz|screenshot..." >&2; exit 2; }

# Per part: the packages, and what must be there afterwards, each as
# COMMAND=PACKAGE (or /PATH=PACKAGE for a file that is no command).
declare -A packages=(
  [native]="cmake make g++ googletest libssl-dev zlib1g-dev libexpat1-dev"
  [windows]="cmake make googletest g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev dpkg-dev wine wine64 fonts-wine xvfb xauth xdotool"
  [fuzz]="cmake make clang-14 libfuzzer-14-dev libclang-rt-14-dev libssl-dev zlib1g-dev libexpat1-dev"
  [screenshot]="imagemagick"
)
declare -A needs=(
  [native]="cmake=cmake make=make g++=g++ /usr/src/googletest/CMakeLists.txt=googletest
            /usr/include/openssl/sha.h=libssl-dev /usr/include/zlib.h=zlib1g-dev /usr/include/expat.h=libexpat1-dev"
  [windows]="cmake=cmake make=make /usr/src/googletest/CMakeLists.txt=googletest
             x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-windres=binutils-mingw-w64-x86-64
             /usr/x86_64-w64-mingw32/lib/libz.a=libz-mingw-w64-dev /usr/local/src/expat/CMakeLists.txt=expat
             wine=wine wineboot=wine wineserver=wine /usr/share/wine/fonts/tahoma.ttf=fonts-wine
             xvfb-run=xvfb Xvfb=xvfb xauth=xauth xdotool=xdotool"
  [fuzz]="cmake=cmake clang++-14=clang-14 /usr/include/openssl/sha.h=libssl-dev /usr/include/zlib.h=zlib1g-dev
          /usr/include/expat.h=libexpat1-dev"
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

# expat's source for the Windows build: Debian's source package, reached
# through deb-src entries that mirror this machine's deb ones.
expat_source=/usr/local/src/expat
if [[ " $* " == *" windows "* ]] && [ ! -e "$expat_source/CMakeLists.txt" ]; then
  echo "Fetching expat's Debian source into $expat_source"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if ! apt-get source --print-uris expat >/dev/null 2>&1; then
    deb_src=/etc/apt/sources.list.d/audienceprep-deb-src
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/*.sources | "${sudo_cmd[@]}" tee "$deb_src.sources" >/dev/null
    fi
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee "$deb_src.list" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  scratch=$(mktemp -d)
  (cd "$scratch" && apt-get source -qq expat >/dev/null 2>&1) || { rm -rf "$scratch"; echo "install-deps: apt-get source expat failed" >&2; exit 1; }
  "${sudo_cmd[@]}" mkdir -p "$(dirname "$expat_source")"
  "${sudo_cmd[@]}" rm -rf "$expat_source"
  "${sudo_cmd[@]}" cp -r "$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name 'expat-*')/expat" "$expat_source"
  rm -rf "$scratch"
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
