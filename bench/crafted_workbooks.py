#!/usr/bin/env python3
"""Times the converter on small crafted workbooks that cost a naive reader
far more than their size: its time and peak memory on each.

    bench/crafted_workbooks.py [--only NAME] [--binary PATH]

Each file is a few kilobytes: styles with tens of thousands of number
formats and cell formats; one row whose cells repeat a cell of a million
characters (.ods), or share one string of a million characters (.xlsx);
rows that each hold the same shared string of 10,000 characters;
rows whose only cells are the first and the last column of the sheet
(.xlsx, .ods), with every cell between empty. Written under
build/bench/crafted/; each run's result goes to a file beside it. Prints per
file: its size, the exit status, the wall time and the peak memory (RSS)
that /usr/bin/time tells, and the log's last line (or the refusal). Needs
build/native (scripts/build.sh native).
"""
import argparse
import os
import subprocess
import zipfile

from workbook_files import column_name

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WORK = os.path.join(ROOT, "build", "bench", "crafted")
OURS = os.path.join(ROOT, "build", "native", "bin", "audience-prep")

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
PACKAGE = "http://schemas.openxmlformats.org/package/2006/"
OFFICE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data, deflate in parts:
            archive.writestr(zipfile.ZipInfo(name), data, zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED)


def write_xlsx(path, sheet_data, strings=(), styles=""):
    def part(root, body):
        return f'<?xml version="1.0" encoding="UTF-8"?><{root} xmlns="{MAIN}" xmlns:r="{OFFICE}">{body}</{root}>'

    relationships = (
        f'<Relationship Id="rId1" Type="{OFFICE}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{OFFICE}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{OFFICE}/styles" Target="styles.xml"/>'
    )
    write_zip(path, [
        ("[Content_Types].xml", f'<Types xmlns="{PACKAGE}content-types"/>', True),
        ("_rels/.rels", f'<Relationships xmlns="{PACKAGE}relationships"><Relationship Id="rId1" '
                        f'Type="{OFFICE}/officeDocument" Target="xl/workbook.xml"/></Relationships>', True),
        ("xl/workbook.xml", part("workbook", '<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets>'), True),
        ("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PACKAGE}relationships">{relationships}</Relationships>', True),
        ("xl/worksheets/sheet1.xml", part("worksheet", f"<sheetData>{sheet_data}</sheetData>"), True),
        ("xl/sharedStrings.xml", part("sst", "".join(f"<si><t>{s}</t></si>" for s in strings)), True),
        ("xl/styles.xml", part("styleSheet", styles), True),
    ])


def write_ods(path, rows):
    content = (
        '<?xml version="1.0" encoding="UTF-8"?><office:document-content'
        ' xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
        ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">'
        f'<office:body><office:spreadsheet><table:table table:name="Лист1">{rows}</table:table>'
        "</office:spreadsheet></office:body></office:document-content>"
    )
    write_zip(path, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet", False),
                     ("content.xml", content, True)])


def inline(reference, text):
    return f'<c r="{reference}" t="inlineStr"><is><t>{text}</t></is></c>'


def styles_file(path, count):
    """`count` custom number formats and as many cell formats, each cell format naming one of them."""
    formats = "".join(f'<numFmt numFmtId="{164 + k}" formatCode="0.{"0" * (k % 7)}"/>' for k in range(count))
    xfs = "".join(f'<xf numFmtId="{164 + (k * 7919) % count}"/>' for k in range(count))
    styles = f'<numFmts count="{count}">{formats}</numFmts><cellXfs count="{count}">{xfs}</cellXfs>'
    write_xlsx(path, '<row r="1">' + inline("A1", "phone") + '</row><row r="2"><c r="A2" s="5"><v>79161234567</v></c></row>',
               styles=styles)


def shared_string_file(path, cells):
    """One row of `cells` cells, each the same shared string of a million characters."""
    row = "".join(f'<c r="{column_name(k)}2" t="s"><v>0</v></c>' for k in range(cells))
    write_xlsx(path, '<row r="1">' + inline("A1", "phone") + f'</row><row r="2">{row}</row>', strings=["x" * 1_000_000])


def shared_string_rows_file(path, rows):
    """`rows` rows below a header, each a phone and the same shared string of 10,000 characters."""
    data = '<row r="1">' + inline("A1", "phone") + "</row>"
    for r in range(2, rows + 2):
        data += f'<row r="{r}"><c r="A{r}"><v>{79000000000 + r}</v></c><c r="B{r}" t="s"><v>0</v></c></row>'
    write_xlsx(path, data, strings=["x" * 10_000])


def ods_repeat_file(path, paragraph, repeats):
    """One row of one cell holding `paragraph`, repeated `repeats` times."""
    cell = f'<table:table-cell table:number-columns-repeated="{repeats}"><text:p>{paragraph}</text:p></table:table-cell>'
    write_ods(path, '<table:table-row><table:table-cell><text:p>phone</text:p></table:table-cell></table:table-row>'
                    f"<table:table-row>{cell}</table:table-row>")


def xlsx_gaps_file(path, rows):
    """`rows` rows below a header, each with only its first and last column filled."""
    last = column_name(16383)
    data = '<row r="1">' + inline("A1", "phone") + inline(f"{last}1", "email") + "</row>"
    for r in range(2, rows + 2):
        data += f'<row r="{r}"><c r="A{r}"><v>{79000000000 + r}</v></c>' + inline(f"{last}{r}", f"a{r}@mail.ru") + "</row>"
    write_xlsx(path, data)


def ods_gaps_file(path, rows):
    """The same as an .ods, the empty cells between as one repeated cell."""
    def row(first, last):
        return (f"<table:table-row><table:table-cell><text:p>{first}</text:p></table:table-cell>"
                '<table:table-cell table:number-columns-repeated="16382"/>'
                f"<table:table-cell><text:p>{last}</text:p></table:table-cell></table:table-row>")

    write_ods(path, row("phone", "email") + "".join(row(79000000000 + r, f"a{r}@mail.ru") for r in range(rows)))


CASES = [
    ("styles-40000.xlsx", lambda p: styles_file(p, 40_000)),
    ("styles-160000.xlsx", lambda p: styles_file(p, 160_000)),
    ("shared-string-300-cells.xlsx", lambda p: shared_string_file(p, 300)),
    ("shared-string-in-30000-rows.xlsx", lambda p: shared_string_rows_file(p, 30_000)),
    ("long-cell-repeated-500.ods", lambda p: ods_repeat_file(p, "x" * 1_000_000, 500)),
    ("blanks-cell-repeated-500.ods", lambda p: ods_repeat_file(p, '<text:s text:c="1000000"/>', 500)),
    ("gaps-1000-rows.xlsx", lambda p: xlsx_gaps_file(p, 1000)),
    ("gaps-8000-rows.xlsx", lambda p: xlsx_gaps_file(p, 8000)),
    ("gaps-8000-rows.ods", lambda p: ods_gaps_file(p, 8000)),
]


def run(binary, path):
    """Exit status, wall seconds, peak RSS in KB and the log's last line of one run, as /usr/bin/time tells them."""
    result = path + ".result.csv"
    process = subprocess.run(["/usr/bin/time", "-f", "%e %M", binary, "-o", result, path],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = process.stderr.decode("utf-8", "replace").strip().splitlines()
    seconds, peak = lines.pop().split()
    log = [line for line in lines if not line.startswith("Command exited with non-zero status")]
    return process.returncode, float(seconds), int(peak), log[-1] if log else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", help="the one file to run")
    parser.add_argument("--binary", default=OURS)
    args = parser.parse_args()
    os.makedirs(WORK, exist_ok=True)
    for name, write in CASES:
        if args.only and name != args.only:
            continue
        path = os.path.join(WORK, name)
        if not os.path.exists(path):
            write(path)
        status, seconds, peak, last = run(args.binary, path)
        print(f"{name}: {os.path.getsize(path) / 1024:.1f} KB, exit {status}, {seconds:.2f} s, {peak / 1024:.0f} MB; {last[:160]}",
              flush=True)


if __name__ == "__main__":
    main()
