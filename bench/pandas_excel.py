#!/usr/bin/env python3
"""A workbook's first sheet to a CSV file in pandas, as a script would do it
before any conversion: read_excel with openpyxl, then to_csv.

    pandas_excel.py WORKBOOK.xlsx   (the CSV on standard output)
"""
import sys

import pandas as pd


def main():
    df = pd.read_excel(sys.argv[1], engine="openpyxl", dtype=str, keep_default_na=False)
    df.to_csv(sys.stdout, index=False, lineterminator="\r\n")


if __name__ == "__main__":
    main()
