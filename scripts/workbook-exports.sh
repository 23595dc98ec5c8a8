#!/usr/bin/env bash
# Saves the sample workbook as spreadsheet programs save one: LibreOffice
# Calc writes samples/contacts-workbook.fods as .xlsx, .ods and HTML (the
# fixtures of the tests of workbooks, kept in samples/). Then the files that
# are refused and that no program here writes: a workbook cut short in
# transfer, one whose sheet is damaged past its first rows (a shared string
# that is not there), a ZIP archive of other files, and an Excel binary workbook's
# package (.xlsb, whose parts are not XML), in cli/tests/data/. Needs
# LibreOffice Calc.
#   scripts/workbook-exports.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v soffice >/dev/null || { echo "missing command soffice (Debian package libreoffice-calc)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for format in xlsx ods html; do
  HOME="$scratch" soffice --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
    --convert-to "$format" --outdir "$scratch/out" samples/contacts-workbook.fods >/dev/null 2>&1
  cp "$scratch/out/contacts-workbook.$format" samples/
done
head -c 4000 samples/contacts-workbook.xlsx >cli/tests/data/contacts-workbook-cut.xlsx
/usr/bin/python3 - cli/tests/data <<'PYTHON'
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(f"{folder}/photos.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("readme.txt", "Фотографии с выставки\n")
    z.writestr("photo-1.jpg", b"\xff\xd8\xff\xe0" + bytes(200))
relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
with zipfile.ZipFile(f"{folder}/contacts-binary.xlsb", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{relationships}" Target="xl/workbook.bin"/></Relationships>')
    z.writestr("xl/workbook.bin", bytes([0x83, 0x01, 0x00, 0x84, 0x01, 0x00]))
with zipfile.ZipFile("samples/contacts-workbook.xlsx") as source, \
     zipfile.ZipFile(f"{folder}/contacts-workbook-damaged-late.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for entry in source.infolist():
        data = source.read(entry)
        if entry.filename == "xl/worksheets/sheet2.xml":
            rows = "".join(f'<row r="{n}"><c r="B{n}" t="n"><v>{79160000000 + n}</v></c></row>' for n in range(10, 30))
            rows += '<row r="30"><c r="A30" t="s"><v>999</v></c></row>'
            data = data.replace(b"</sheetData>", rows.encode() + b"</sheetData>")
        z.writestr(entry.filename, data)
PYTHON
