#!/usr/bin/env python3
"""Checks a hashed result file against Python's hashlib, an implementation of
SHA-256 independent of ours: the hashed file must hold the phone and e-mail
columns of the plain file alone, in their order, headed "phone" and "email",
with every non-empty value replaced by the SHA-256 of its UTF-8 text in
lower-case hexadecimal.

    check_hashes.py PLAIN.csv HASHED.csv       exit 0 when it holds
    check_hashes.py --make PLAIN.csv HASHED.csv  writes HASHED.csv from PLAIN.csv
"""
import csv
import hashlib
import io
import sys

BOM = "\ufeff"


def read_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    assert text.startswith(BOM), f"{path}: no byte order mark"
    return list(csv.reader(io.StringIO(text[len(BOM):], newline="")))


def columns(header):
    """The value columns of a plain file, in their order: the rightmost cell of
    each name counts, as the converter reads a header; a kind may be missing."""
    lower = [cell.lower() for cell in header]
    found = []
    for name in ("phone", "email"):
        at = [i for i, cell in enumerate(lower) if cell == name]
        if at:
            found.append((at[-1], name))
    return sorted(found)


def hashed(rows):
    if not rows:
        return rows
    kept = columns(rows[0])
    out = [[name for _, name in kept]]
    for row in rows[1:]:
        out.append([hashlib.sha256(row[k].encode("utf-8")).hexdigest() if row[k] else "" for k, _ in kept])
    return out


def write(rows):
    def quote(cell):
        return '"' + cell.replace('"', '""') + '"'
    return BOM + "".join(",".join(quote(c) for c in row) + "\r\n" for row in rows)


def main():
    if sys.argv[1] == "--make":
        with open(sys.argv[3], "w", encoding="utf-8", newline="") as f:
            f.write(write(hashed(read_rows(sys.argv[2]))))
        return 0
    plain, actual = sys.argv[1], sys.argv[2]
    expected_text = write(hashed(read_rows(plain)))
    with open(actual, encoding="utf-8", newline="") as f:
        actual_text = f.read()
    if expected_text != actual_text:
        for n, (e, a) in enumerate(zip(expected_text.splitlines(), actual_text.splitlines())):
            if e != a:
                print(f"{actual}: line {n + 1} differs:\n  expected {e}\n  actual   {a}")
                return 1
        print(f"{actual}: {len(actual_text)} characters, {len(expected_text)} expected")
        return 1
    print(f"{actual}: {len(read_rows(actual)) - 1} rows, every digest as hashlib gives it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
