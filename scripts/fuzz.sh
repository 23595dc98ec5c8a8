#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) and runs each
# for a bounded time, starting from the committed seed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   (30 seconds each by default)
# New inputs go to build/fuzz/corpus/TARGET; a failing input is saved as
# build/fuzz/crash-*, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(split_fuzzer phone_fuzzer table_fuzzer decode_fuzzer table_file_fuzzer
                                     zip_fuzzer xlsx_fuzzer ods_fuzzer html_fuzzer vcard_fuzzer xml_pieces_fuzzer)

scripts/install-deps.sh fuzz

CXX=clang++-14 CC=clang-14 cmake -S . -B build/fuzz -DAP_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}" | grep -v -E '^\[ *[0-9]+%\]' || true

status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  log="build/fuzz/$target.log"
  if (cd build/fuzz && "bin/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "corpus/$target" "../../core/fuzz/corpus/${target%_fuzzer}" >"$target.log" 2>&1); then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs in ${seconds} s, no failure"
  else
    echo "$target: FAILED"; tail -30 "$log"; status=1
  fi
done
exit $status
