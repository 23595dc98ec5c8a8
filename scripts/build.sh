#!/usr/bin/env bash
# Configures and builds one of the build trees: native (Release, the programs
# users run), native-asan (with AddressSanitizer and UBSan, for the tests) or
# windows (cross-compiled with MinGW-w64, run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

tree=${1:?usage: scripts/build.sh native|native-asan|windows}
case "$tree" in
  native) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  native-asan) options=(-DCMAKE_BUILD_TYPE=Debug -DAP_SANITIZE=ON) ;;
  windows) options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake) ;;
  *) echo "unknown build tree: $tree" >&2; exit 2 ;;
esac
cmake -S . -B "build/$tree" --no-warn-unused-cli "${options[@]}" >/dev/null
cmake --build "build/$tree" -j"$(nproc)"
