#!/usr/bin/env bash
# Remakes the workbook fixtures from workbook.fods with LibreOffice Calc, as
# a user's spreadsheet program saves them; run once, the results are kept.
# Needs libreoffice-calc and python3-uno (for the password, which only the
# office's own API takes).
#   core/tests/data/make-fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
convert() {  # FILTER OUTPUT
  soffice --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
    --convert-to "$1" --outdir "$scratch/out" workbook.fods >/dev/null 2>&1
  mv "$scratch/out/"* "$2"
}
convert xlsx workbook.xlsx
convert ods workbook.ods
convert html workbook.html
convert 'xls:MS Excel 97' workbook.xls
convert 'xml:MS Excel 2003 XML' workbook-2003.xml
/usr/bin/python3 - "$PWD/workbook.fods" "$PWD" "$scratch/uno-profile" <<'PYTHON'
# Saved with the password "secret": .xlsx (an encrypted package in a compound
# file) and .ods (encrypted parts in the ZIP).
import subprocess, sys, time, uno
from com.sun.star.beans import NamedValue, PropertyValue

source, folder, profile = sys.argv[1:4]

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

office = subprocess.Popen(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}",
                           "--accept=pipe,name=fixtures;urp;"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(150):
    try:
        context = resolver.resolve("uno:pipe,name=fixtures;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.2)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0, (prop("Hidden", True),))
ooxml = prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue",
                                       (NamedValue("OOXPassword", "secret"), NamedValue("CryptoType", "Standard"))))
for name, properties in [("workbook-protected.xlsx", (prop("FilterName", "Calc MS Excel 2007 XML"), ooxml)),
                         ("workbook-protected.ods", (prop("FilterName", "calc8"), prop("Password", "secret")))]:
    uno.invoke(document, "storeToURL", (uno.systemPathToFileUrl(f"{folder}/{name}"),
                                        uno.Any("[]com.sun.star.beans.PropertyValue", properties)))
document.close(True)
try:
    desktop.terminate()
except Exception:
    pass  # the office is gone before it answers
office.wait(timeout=60)
PYTHON
# An .ods without its "mimetype" entry, as some programs write packages:
# LibreOffice's own file with that entry taken out (needs zip).
cp workbook.ods workbook-no-mimetype.ods
zip -q -d workbook-no-mimetype.ods mimetype
