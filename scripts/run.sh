#!/usr/bin/env bash
# Builds the converter and runs it. Without arguments it converts the sample
# table and shows the result; with arguments it passes them to audience-prep.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh native >/dev/null

if [ $# -gt 0 ]; then exec build/native/bin/audience-prep "$@"; fi

echo "== build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv"
status=0
build/native/bin/audience-prep samples/contacts.tsv -o build/contacts.csv || status=$?
echo "== build/contacts.csv (exit status $status)"
cat build/contacts.csv
exit $status
