#!/usr/bin/env python3
"""The same job in pandas, as close to AudiencePrep's rules as pandas goes.

    pandas_convert.py INPUT   (result on standard output)
"""
import csv
import sys

import pandas as pd


def main():
    df = pd.read_csv(sys.argv[1], sep="\t", dtype=str, keep_default_na=False, quoting=csv.QUOTE_MINIMAL)
    columns = {c.lower(): c for c in df.columns}
    phone, email = columns["phone"], columns["email"]
    for column in (phone, email):
        df[column] = df[column].str.strip().str.replace(";", ",", regex=False).str.split(",")
    df = df.explode(phone).explode(email)

    digits = df[phone].fillna("").str.replace(r"[^0-9]", "", regex=True)
    first = digits.str[0]
    df[phone] = ""
    ten = digits.str.len() == 10
    eleven = (digits.str.len() == 11) & first.isin(["7", "8"])
    df.loc[ten, phone] = "7" + digits[ten]
    df.loc[eleven, phone] = "7" + digits[eleven].str[1:]

    emails = df[email].fillna("").str.lower().str.strip()
    df[email] = emails.where(emails.str.contains("@", regex=False), "")
    df = df[(df[phone] != "") | (df[email] != "")]
    sys.stdout.buffer.write(b"\xef\xbb\xbf")
    df.to_csv(sys.stdout, index=False, quoting=csv.QUOTE_ALL, lineterminator="\r\n")


if __name__ == "__main__":
    main()
