#!/usr/bin/env bash
# The converter where the platform fails it: a full device, a full disk, too
# little memory. Each must end with exit status 1, one clear message as the
# last line, no partial file, and an existing output left as it was; where
# the table could be read, the log before that message is whole, totals and
# all. And a result larger than the service takes: written whole, with a
# warning at the log's end.
#   platform_faults.sh CONVERTER WORK_DIR
set -euo pipefail
exe=$1 work=$2
rm -rf "$work"; mkdir -p "$work"
failures=0
check() {  # check NAME EXPECTED_STATUS ACTUAL_STATUS STDERR_FILE PATTERN [LOG_LINES]
  if [ "$3" != "$2" ] || ! tail -1 "$4" | grep -q -- "$5" || [ "$(wc -l < "$4")" -ne "${6:-1}" ] ||
     { [ "${6:-1}" -gt 1 ] && ! grep -q '^Всего строк в новой таблице: 1000$' "$4"; }; then
    echo "FAILED: $1 (exit $3)"; cat "$4"; failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
table="$work/table.tsv"
{ printf 'phone\temail\n'; for i in $(seq 1000 1999); do printf '8900000%s\tuser%s@example.ru\n' "$i" "$i"; done; } > "$table"

# The log of the table, and the one line more that a failure adds.
log_lines=$(( $("$exe" "$table" -o /dev/null 2>&1 | wc -l) + 1 ))

# A device that is always full.
status=0; "$exe" "$table" -o /dev/full 2>"$work/err" || status=$?
check "output to /dev/full" 1 $status "$work/err" 'cannot write "/dev/full": No space left on device' "$log_lines"

# Too little memory for the input: a 60 MB table under a 150 MB address-space limit.
head -c 60000000 /dev/zero | tr '\0' '7' > "$work/big.tsv"
echo precious > "$work/kept.csv"
status=0; (ulimit -v 150000; exec "$exe" "$work/big.tsv" -o "$work/kept.csv") 2>"$work/err" || status=$?
# The file is told by its start, named in the log's first line; the conversion runs out.
head -1 "$work/err" | grep -q '^Файл: ' || { echo "FAILED: the log does not name the file"; failures=$((failures + 1)); }
grep -v '^Файл: ' "$work/err" > "$work/err-message" || true
check "input too large for the memory" 1 $status "$work/err-message" 'out of memory'
[ "$(cat "$work/kept.csv")" = precious ] || { echo "FAILED: the existing output was touched"; failures=$((failures + 1)); }
rm -f "$work/big.tsv"

# A disk that fills up during the write, where this machine lets us mount one.
disk="$work/disk"
mkdir -p "$disk"
if mount -t tmpfs -o size=16k tmpfs "$disk" 2>/dev/null; then
  echo precious > "$disk/out.csv"
  status=0; "$exe" "$table" -o "$disk/out.csv" 2>"$work/err" || status=$?
  check "a full disk" 1 $status "$work/err" "No space left on device" "$log_lines"
  leftovers=$(find "$disk" -name '~audienceprep-*' | wc -l)
  [ "$(cat "$disk/out.csv")" = precious ] && [ "$leftovers" -eq 0 ] ||
    { echo "FAILED: partial file left or output touched"; failures=$((failures + 1)); }
  umount "$disk"
else
  echo "skipped: a full disk (mounting is not allowed here)"
fi

# One row of 6,000 phones by 6,000 addresses: 36 million rows, 1.3 GB.
{
  printf 'phone\temail\n'
  seq 9000000000 9000005999 | paste -sd';' | tr -d '\n'
  printf '\t'
  seq -f 'user%04g@example.ru' 1 6000 | paste -sd,
} > "$work/huge.tsv"
status=0; "$exe" "$work/huge.tsv" -o /dev/null 2>"$work/err" || status=$?
last=$(tail -1 "$work/err")
if [ $status -eq 0 ] && [ "$last" = "ВНИМАНИЕ: Файл больше 1 ГБ - Яндекс Аудитории принимает файлы не больше 1 ГБ" ] &&
   grep -q '^Всего строк в новой таблице: 36000000$' "$work/err"; then
  echo "ok: a result larger than the service takes"
else
  echo "FAILED: a result larger than the service takes (exit $status)"; tail -3 "$work/err"; failures=$((failures + 1))
fi

[ $failures -eq 0 ]
