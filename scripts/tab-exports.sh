#!/usr/bin/env bash
# Saves a spreadsheet as the tab-separated text that spreadsheets write, in
# UTF-16 (Excel's and LibreOffice's "Unicode text") and in Windows-1251: the
# fixtures for tests of real exports. Needs LibreOffice Calc.
#   scripts/tab-exports.sh SPREADSHEET OUTPUT-PREFIX
# writes OUTPUT-PREFIX-utf16.txt and OUTPUT-PREFIX-cp1251.txt.
set -euo pipefail
sheet=$(realpath "$1") prefix=$2
command -v soffice >/dev/null || { echo "missing command soffice (Debian package libreoffice-calc)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
name=$(basename "${sheet%.*}")
# The filter's options: the delimiter's code (9, a tab), the quote's (34), the encoding's.
for encoding in 65535:utf16 34:cp1251; do
  HOME="$scratch" soffice --headless --convert-to "txt:Text - txt - csv (StarCalc):9,34,${encoding%%:*}" \
    --outdir "$scratch/${encoding##*:}" "$sheet" >/dev/null
  cp "$scratch/${encoding##*:}/$name.txt" "$prefix-${encoding##*:}.txt"
done
