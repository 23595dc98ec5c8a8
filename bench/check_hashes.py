#!/usr/bin/env python3
"""Checks a hashed result file against Python's hashlib, an implementation of
SHA-256 independent of ours: the hashed file must be the plain file with every
non-empty phone and e-mail field replaced by the SHA-256 of its UTF-8 text in
lower-case hexadecimal, and nothing else changed.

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
    lower = [cell.lower() for cell in header]
    # The rightmost cell of each name counts, as the converter reads the header.
    phone = max(i for i, cell in enumerate(lower) if cell == "phone")
    email = max(i for i, cell in enumerate(lower) if cell == "email")
    return phone, email


def hashed(rows):
    if not rows:
        return rows
    phone, email = columns(rows[0])
    out = [rows[0]]
    for row in rows[1:]:
        row = list(row)
        for k in (phone, email):
            if row[k]:
                row[k] = hashlib.sha256(row[k].encode("utf-8")).hexdigest()
        out.append(row)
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
