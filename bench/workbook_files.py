#!/usr/bin/env python3
"""Writes a tab-separated benchmark table as a workbook, the way spreadsheet programs save one.

    workbook_files.py TABLE.tsv OUTPUT.xlsx|OUTPUT.ods [--shown SHOWN.tsv]

Integers of up to 15 digits (ids, taxpayer numbers, phones written as digits
alone) become numbers, ISO dates (2026-05-12) dates in a ДД.ММ.ГГГГ format,
every other cell text: in .xlsx through shared strings, as Excel writes them.
A cell quoted as the clipboard quotes it loses its quotes. --shown writes the
table as the workbook shows it (dates as ДД.ММ.ГГГГ), to compare results with.
Written directly, a row at a time, with Python's zipfile: no spreadsheet
program is needed, and a million rows take about a minute.
"""
import argparse
import datetime
import re
import zipfile
from xml.sax.saxutils import escape

INTEGER = re.compile(r"[1-9][0-9]{0,14}\Z")
ISO_DATE = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})\Z")
EXCEL_EPOCH = datetime.date(1899, 12, 30)


def unquoted(cell):
    """A cell as the clipboard rule reads it: enclosing quotes dropped where the closing quote ends it."""
    if len(cell) >= 2 and cell[0] == '"' and cell[-1] == '"' and '"' not in cell[1:-1].replace('""', ""):
        return cell[1:-1].replace('""', '"')
    return cell


def cells_of(tsv):
    with open(tsv, encoding="utf-8", newline="") as f:
        for line in f:
            yield [unquoted(cell) for cell in line.rstrip("\r\n").split("\t")]


def kind_of(cell):
    """("number", value), ("date", date) or ("text", cell)."""
    if INTEGER.match(cell):
        return "number", cell
    match = ISO_DATE.match(cell)
    if match:
        return "date", datetime.date(*map(int, match.groups()))
    return "text", cell


def column_name(k):
    name = ""
    k += 1
    while k:
        k, rest = divmod(k - 1, 26)
        name = chr(65 + rest) + name
    return name


def attribute(text):
    return escape(text, {'"': "&quot;", "\n": "&#10;", "\r": "&#13;", "\t": "&#9;"})


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE = "http://schemas.openxmlformats.org/package/2006/relationships"


def write_xlsx(tsv, output):
    strings, order = {}, []
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/sharedStrings.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                   '<Override PartName="/xl/styles.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
        z.writestr("_rels/.rels",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PACKAGE}">'
                   f'<Relationship Id="rId1" Type="{RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/workbook.xml",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" '
                   f'xmlns:r="{RELATIONSHIPS}"><sheets><sheet name="Контакты" sheetId="1" r:id="rId1"/></sheets>'
                   '</workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PACKAGE}">'
                   f'<Relationship Id="rId1" Type="{RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{RELATIONSHIPS}/sharedStrings" Target="sharedStrings.xml"/>'
                   f'<Relationship Id="rId3" Type="{RELATIONSHIPS}/styles" Target="styles.xml"/></Relationships>')
        z.writestr("xl/styles.xml",
                   f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="{MAIN}">'
                   '<numFmts count="1"><numFmt numFmtId="164" formatCode="dd\\.mm\\.yyyy"/></numFmts>'
                   '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                   '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
                   '<borders count="1"><border/></borders>'
                   '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                   '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
                   '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
                   '</styleSheet>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            sheet.write(f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}" '
                        f'xmlns:r="{RELATIONSHIPS}"><sheetData>'.encode())
            for r, row in enumerate(cells_of(tsv), 1):
                xml = [f'<row r="{r}">']
                for k, cell in enumerate(row):
                    if not cell:
                        continue
                    ref = f"{column_name(k)}{r}"
                    kind, value = kind_of(cell)
                    if kind == "number":
                        xml.append(f'<c r="{ref}"><v>{value}</v></c>')
                    elif kind == "date":
                        xml.append(f'<c r="{ref}" s="1"><v>{(value - EXCEL_EPOCH).days}</v></c>')
                    else:
                        index = strings.get(value)
                        if index is None:
                            index = strings[value] = len(order)
                            order.append(value)
                        xml.append(f'<c r="{ref}" t="s"><v>{index}</v></c>')
                xml.append("</row>")
                sheet.write("".join(xml).encode())
            sheet.write(b"</sheetData></worksheet>")
        with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as shared:
            shared.write(f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="{MAIN}" '
                         f'uniqueCount="{len(order)}">'.encode())
            for start in range(0, len(order), 10000):
                shared.write("".join(f'<si><t xml:space="preserve">{escape(s)}</t></si>'
                                     for s in order[start:start + 10000]).encode())
            shared.write(b"</sst>")


ODS_NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                  'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.3"')


def write_ods(tsv, output):
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/manifest.xml",
                   '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
                   'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                   '<manifest:file-entry manifest:full-path="/" manifest:version="1.3" '
                   'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                   '</manifest:manifest>')
        with z.open("content.xml", "w", force_zip64=True) as content:
            content.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {ODS_NAMESPACES}>'
                          '<office:automatic-styles><number:date-style style:name="N1"><number:day number:style="long"/>'
                          '<number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text>'
                          '<number:year/></number:date-style><style:style style:name="ce1" style:family="table-cell" '
                          'style:parent-style-name="Default" style:data-style-name="N1"/></office:automatic-styles>'
                          '<office:body><office:spreadsheet><table:table table:name="Контакты">'.encode())
            for row in cells_of(tsv):
                xml = ["<table:table-row>"]
                for cell in row:
                    kind, value = kind_of(cell)
                    if not cell:
                        xml.append("<table:table-cell/>")
                    elif kind == "number":
                        xml.append(f'<table:table-cell office:value-type="float" office:value="{value}">'
                                   f"<text:p>{value}</text:p></table:table-cell>")
                    elif kind == "date":
                        xml.append(f'<table:table-cell table:style-name="ce1" office:value-type="date" '
                                   f'office:date-value="{value.isoformat()}"><text:p>{value:%d.%m.%Y}</text:p>'
                                   "</table:table-cell>")
                    else:
                        paragraphs = "".join(f"<text:p>{escape(line)}</text:p>" for line in value.split("\n"))
                        xml.append(f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>')
                xml.append("</table:table-row>")
                content.write("".join(xml).encode())
            content.write(b"</table:table></office:spreadsheet></office:body></office:document-content>")


def write_shown(tsv, output):
    """The table as the workbook shows it: dates as ДД.ММ.ГГГГ, every other cell as it was."""
    with open(tsv, encoding="utf-8", newline="") as src, open(output, "w", encoding="utf-8", newline="") as dst:
        for line in src:
            cells = line.rstrip("\r\n").split("\t")
            shown = [f"{value:%d.%m.%Y}" if kind == "date" else cell for cell in cells for kind, value in [kind_of(cell)]]
            dst.write("\t".join(shown) + "\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("output")
    parser.add_argument("--shown")
    args = parser.parse_args()
    if args.output.endswith(".xlsx"):
        write_xlsx(args.table, args.output)
    elif args.output.endswith(".ods"):
        write_ods(args.table, args.output)
    else:
        parser.error("the output must end in .xlsx or .ods")
    if args.shown:
        write_shown(args.table, args.shown)


if __name__ == "__main__":
    main()
