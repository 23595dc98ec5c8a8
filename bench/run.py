#!/usr/bin/env python3
"""Times AudiencePrep's converter against DuckDB, Miller, pandas and the copy limit.

    bench/run.py [--runs N] [--sizes 10000,100000,1000000] [--files] [--write-workbooks]

Generates deterministic tables (bench/generate.py, fixed seed) under
build/bench/, then runs each tool once to warm up and N more times (default 5)
on each table, every result going to a file. Prints, per table: rows, input
and output MB, the median wall time and the peak memory of each tool, our
speed in MB of input per second, and the ratios; then the growth from 100k to
1M rows, and the largest table once more with --hash sha256 (each digest
checked against Python's hashlib); then the same rows under a CRM's own
headers, three phone and two e-mail columns, against one column of each;
then the largest table as a ";"-separated Windows-1251 CSV file with quoted
fields, as Excel on Russian Windows saves it, against the same table as UTF-8
tab-separated text (--files: this comparison alone, without Miller and pandas).

    bench/run.py --multiline [--runs N]
        the largest table with a tenth of its records holding a quoted note over
        two lines, against the same table with those line breaks written as
        blanks (the same result file), run in turns
    bench/run.py --forms [--runs N]
        a table whose every row holds one of the forms exports write (an
        extension, " ::: ", "Name <address>", a no-break space) against the
        same values written plainly (the same result file), run in turns;
        then one phone cell and one e-mail cell of a million units of blanks
        and markers against ones of 100,000
    bench/run.py --against OTHER-BINARY [--table TABLE] [--runs N]
        this build against another build of the converter on the largest
        table (or TABLE), run in turns (the same result file)
    bench/run.py --workbooks [--sizes N] [--runs N]
        the largest table of the CRM profile as an .xlsx workbook (shared
        strings, phones as numbers, dates) against the same table as the UTF-8
        tab-separated text it shows, run in turns (the same result file); its
        peak memory against 2 x (the inflated sheet + its shared strings) +
        100 MB; pandas' read_excel (openpyxl) of the same .xlsx to a CSV file,
        once; the .ods of the table, reported
    bench/run.py --write-workbooks
        only writes the largest table of the CRM profile as .xlsx and .ods
        (bench/workbook_files.py) and the text they show

Needs build/native (scripts/build.sh native), miller and python3-pandas; DuckDB
(the npm package @duckdb/node-api, run by node) is installed into build/bench
when it is missing, or left out with a word why.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WORK = os.path.join(ROOT, "build", "bench")
OURS = os.path.join(ROOT, "build", "native", "bin", "audience-prep")


DUCKDB_MODULES = os.path.join(WORK, "node_modules")


def duckdb_ready():
    """Whether DuckDB's node package is at hand, installing it when it is missing."""
    if os.path.isdir(os.path.join(DUCKDB_MODULES, "@duckdb", "node-api")):
        return True
    try:
        subprocess.run(["npm", "install", "--prefix", WORK, "--no-audit", "--no-fund", "--silent", "@duckdb/node-api"],
                       check=True, stdout=subprocess.DEVNULL)
        print("installed @duckdb/node-api into build/bench for the DuckDB version of the job")
        return True
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"DuckDB left out: @duckdb/node-api could not be installed ({error})")
        return False


def tools(output_size, duckdb):
    found = {
        "ours": lambda src: [OURS, src],
        "miller": lambda src: ["sh", os.path.join(HERE, "miller.sh"), src],
        "pandas": lambda src: ["/usr/bin/python3", os.path.join(HERE, "pandas_convert.py"), src],
        # Read the input, write as many bytes as our result has: no converter can do less.
        "copy": lambda src: ["sh", "-c", 'cat "$1" >/dev/null && head -c "$2" /dev/zero', "copy", src, str(output_size)],
    }
    if duckdb:
        # DuckDB writes its file itself: to standard output, through /dev/stdout.
        found["duckdb"] = lambda src: ["node", os.path.join(HERE, "duckdb_convert.cjs"), src, "/dev/stdout"]
    return found


def run_once(command, output):
    """Wall seconds and peak resident memory (MB) of one run."""
    with open(output, "wb") as out:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 3):
        sys.exit(f"{command[0]} failed: {os.waitstatus_to_exitcode(status)}")
    return wall, usage.ru_maxrss / 1024


def measure(command, output, runs):
    run_once(command, output)  # warm-up: files in the page cache, code loaded
    results = [run_once(command, output) for _ in range(runs)]
    return statistics.median(w for w, _ in results), max(m for _, m in results)


def table_of(rows):
    table = os.path.join(WORK, f"table-{rows}.tsv")
    if not os.path.exists(table):
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), str(rows), table], check=True)
    return table


def unquoted(cell):
    """A cell as the clipboard rule reads it: enclosing quotes dropped where the closing quote ends it."""
    if len(cell) >= 2 and cell[0] == '"' and cell[-1] == '"' and '"' not in cell[1:-1].replace('""', ""):
        return cell[1:-1].replace('""', '"')
    return cell


def write_semicolon_cp1251(tsv, csv):
    """The tab-separated table as Excel on Russian Windows saves a CSV file: ";" between the cells,
    Windows-1251, a cell in quotes (its quotes doubled) where it holds ";" or a quote."""
    def field(cell):
        return '"' + cell.replace('"', '""') + '"' if ";" in cell or '"' in cell else cell
    with open(tsv, encoding="utf-8", newline="") as src, open(csv, "w", encoding="cp1251", newline="") as dst:
        for line in src:
            dst.write(";".join(field(unquoted(cell)) for cell in line.rstrip("\r\n").split("\t")) + "\r\n")


def measure_in_turns(commands, runs):
    """Median wall seconds and peak memory of each command, the commands run one after another in each round."""
    for command, output in commands.values():
        run_once(command, output)  # warm-up
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, (command, output) in commands.items():
            results[name].append(run_once(command, output))
    return {name: (statistics.median(w for w, _ in r), max(m for _, m in r)) for name, r in results.items()}


def same_files(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def compare_multiline(rows, runs):
    """A tenth of the records with a quoted note over two lines, against the same notes on one line."""
    tsv = table_of(rows)
    quoted = os.path.join(WORK, f"table-{rows}-multiline.tsv")
    blanks = os.path.join(WORK, f"table-{rows}-multiline-blanks.tsv")
    if not os.path.exists(quoted) or not os.path.exists(blanks):
        with open(tsv, encoding="utf-8", newline="") as src, \
                open(quoted, "w", encoding="utf-8", newline="") as q, open(blanks, "w", encoding="utf-8", newline="") as b:
            for n, line in enumerate(src):
                cells = line.rstrip("\r\n").split("\t")
                if n > 0 and n % 10 == 0:
                    q.write("\t".join(cells[:-1] + ['"звонить после 14:00\nне звонить в выходные"']) + "\r\n")
                    b.write("\t".join(cells[:-1] + ["звонить после 14:00 не звонить в выходные"]) + "\r\n")
                else:
                    q.write(line)
                    b.write(line)
    outputs = {name: os.path.join(WORK, f"ours-{name}-{rows}.csv") for name in ("multiline", "blanks")}
    results = measure_in_turns({"multiline": ([OURS, quoted], outputs["multiline"]),
                                "blanks": ([OURS, blanks], outputs["blanks"])}, runs)
    (m, mm), (b, bm) = results["multiline"], results["blanks"]
    print(f"{rows} rows, a tenth with a quoted note over two lines: {m:.3f} s, {mm:.0f} MB; the same notes on one "
          f"line: {b:.3f} s, {bm:.0f} MB; {m / b:.3f}x; "
          f"{'the same' if same_files(*outputs.values()) else 'DIFFERENT'} result files "
          f"(medians of {runs} runs in turns)")


def compare_forms(rows, runs):
    """Every row with one of the forms exports write, against the same values written plainly."""
    forms = os.path.join(WORK, f"forms-{rows}.tsv")
    plain = os.path.join(WORK, f"forms-{rows}-plain.tsv")
    if not os.path.exists(forms) or not os.path.exists(plain):
        with open(forms, "w", encoding="utf-8", newline="") as f, open(plain, "w", encoding="utf-8", newline="") as p:
            header = "id\tИмя\tТелефон\tE-mail\tГород\r\n"
            f.write(header)
            p.write(header)
            for n in range(rows):
                a, b = 9000000000 + n, 9100000000 + n
                phone, second = f"+7 ({str(a)[:3]}) {str(a)[3:6]}-{str(a)[6:8]}-{str(a)[8:]}", f"8 {b}"
                mail, other = f"Client.{n}@Example.ru", f"c{n}@x.org"
                kind = n % 4
                if kind == 0:
                    cells = (f"{phone} доб. {n % 1000}, {second}", f"{mail}, {other}")
                elif kind == 1:
                    cells = (f"{phone} ::: {second}", f"{mail} ::: {other}")
                elif kind == 2:
                    cells = (f"{phone}, {second}", f"Клиент {n} <{mail}>, \"Клиент, {n}\" <{other}>")
                else:
                    cells = (f"{phone},\u00a0{second}", f"\u00a0{mail}\u00a0,\u2003{other}")
                f.write(f"{n}\tКлиент {n}\t{cells[0]}\t{cells[1]}\tМосква\r\n")
                p.write(f"{n}\tКлиент {n}\t{phone}, {second}\t{mail.lower()}, {other}\tМосква\r\n")
    outputs = {name: os.path.join(WORK, f"ours-{name}-{rows}.csv") for name in ("forms", "plain")}
    results = measure_in_turns({"forms": ([OURS, forms], outputs["forms"]), "plain": ([OURS, plain], outputs["plain"])}, runs)
    (f, fm), (p, pm) = results["forms"], results["plain"]
    print(f"{rows} rows with a form of exports each: {f:.3f} s, {fm:.0f} MB; the same values written plainly: "
          f"{p:.3f} s, {pm:.0f} MB; {f / p:.3f}x; {'the same' if same_files(*outputs.values()) else 'DIFFERENT'} "
          f"result files (medians of {runs} runs in turns)")
    # One cell of a million units against one of 100,000, of each kind.
    for kind, header, filler in (("phone", "phone\temail", " доб. ( ) # ::: / или x "), ("e-mail", "email\tphone", " <mailto: , \u00a0\" ")):
        times = {}
        for units in (100000, 1000000):
            table = os.path.join(WORK, f"long-{kind}-{units}.tsv")
            with open(table, "w", encoding="utf-8", newline="") as t:
                t.write(f"{header}\r\n{(filler * (units // len(filler) + 1))[:units]}\t89001234567\r\n")
            times[units] = measure([OURS, table], os.path.join(WORK, f"ours-long-{kind}-{units}.csv"), runs)[0]
        print(f"one {kind} cell of 1,000,000 units of blanks and markers: {times[1000000]:.3f} s; of 100,000: "
              f"{times[100000]:.3f} s; {times[1000000] / times[100000]:.1f}x")


def compare_builds(other, rows, runs, table=None):
    """This build against another one on the same table, in turns."""
    table = table or table_of(rows)
    outputs = {name: os.path.join(WORK, f"{name}-build-{rows}.csv") for name in ("this", "other")}
    results = measure_in_turns({"this": ([OURS, table], outputs["this"]), "other": ([other, table], outputs["other"])},
                               runs)
    (t, tm), (o, om) = results["this"], results["other"]
    print(f"{rows} rows: this build {t:.3f} s, {tm:.0f} MB; {other}: {o:.3f} s, {om:.0f} MB; {t / o:.3f}x; "
          f"{'the same' if same_files(*outputs.values()) else 'DIFFERENT'} result files "
          f"(medians of {runs} runs in turns)")


def compare_files(rows, runs):
    """The table as a ";" Windows-1251 CSV file against the same table as UTF-8 tab-separated text."""
    tsv = table_of(rows)
    csv = os.path.join(WORK, f"table-{rows}-semicolon-cp1251.csv")
    if not os.path.exists(csv):
        write_semicolon_cp1251(tsv, csv)
    results = {}
    for name, table in (("tsv", tsv), ("csv", csv)):
        results[name] = measure([OURS, table], os.path.join(WORK, f"ours-{name}-{rows}.csv"), runs)
    same = subprocess.run(["cmp", "-s", os.path.join(WORK, f"ours-tsv-{rows}.csv"),
                           os.path.join(WORK, f"ours-csv-{rows}.csv")]).returncode == 0
    (t, tm), (c, cm) = results["tsv"], results["csv"]
    print(f"{rows} rows as UTF-8 tab-separated text ({os.path.getsize(tsv) / 1e6:.1f} MB): {t:.3f} s, {tm:.0f} MB; "
          f"as a \";\" Windows-1251 CSV file with quoted fields ({os.path.getsize(csv) / 1e6:.1f} MB): {c:.3f} s, "
          f"{cm:.0f} MB; {c / t:.2f}x; {'the same' if same else 'DIFFERENT'} result files")


def workbooks_of(rows):
    """The CRM-profile table of `rows` rows as .xlsx and .ods (bench/workbook_files.py), and as the
    tab-separated text they show, written once under build/bench/."""
    table = os.path.join(WORK, f"crm-{rows}.tsv")
    if not os.path.exists(table):
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), str(rows), table, "--profile", "crm"], check=True)
    shown = os.path.join(WORK, f"crm-{rows}-shown.tsv")
    books = {ext: os.path.join(WORK, f"crm-{rows}.{ext}") for ext in ("xlsx", "ods")}
    for ext, book in books.items():
        if not os.path.exists(book) or not os.path.exists(shown):
            subprocess.run([sys.executable, os.path.join(HERE, "workbook_files.py"), table, book, "--shown", shown],
                           check=True)
    return shown, books


def compare_workbooks(rows, runs):
    """The .xlsx of the CRM table against the text it shows, its memory, pandas' read_excel; the .ods."""
    shown, books = workbooks_of(rows)
    outputs = {name: os.path.join(WORK, f"ours-{name}-{rows}.csv") for name in ("xlsx", "shown", "ods")}
    results = measure_in_turns({"xlsx": ([OURS, books["xlsx"]], outputs["xlsx"]),
                                "shown": ([OURS, shown], outputs["shown"])}, runs)
    (x, xm), (t, tm) = results["xlsx"], results["shown"]
    with zipfile.ZipFile(books["xlsx"]) as z:
        sizes = {i.filename: i.file_size for i in z.infolist()}
    inflated = sizes["xl/worksheets/sheet1.xml"] + sizes["xl/sharedStrings.xml"]
    bound = 2 * inflated / 2**20 + 100
    print(f"{rows} rows as .xlsx ({os.path.getsize(books['xlsx']) / 1e6:.1f} MB; sheet and shared strings inflated "
          f"{inflated / 1e6:.1f} MB): {x:.3f} s, {xm:.0f} MB; as the UTF-8 tab-separated text it shows "
          f"({os.path.getsize(shown) / 1e6:.1f} MB): {t:.3f} s, {tm:.0f} MB; {x / t:.2f}x (target 2.5x: "
          f"{'met' if x <= 2.5 * t else 'missed'}); memory {xm:.0f} MB against {bound:.0f} MB "
          f"({'met' if xm <= bound else 'missed'}); {'the same' if same_files(outputs['xlsx'], outputs['shown']) else 'DIFFERENT'} "
          f"result files (medians of {runs} runs in turns)")
    o, om = measure([OURS, books["ods"]], outputs["ods"], runs)
    print(f"{rows} rows as .ods ({os.path.getsize(books['ods']) / 1e6:.1f} MB): {o:.3f} s, {om:.0f} MB; {o / t:.2f}x "
          f"the text; {'the same' if same_files(outputs['ods'], outputs['shown']) else 'DIFFERENT'} result file "
          f"(median of {runs} runs)")
    p, pm = run_once(["/usr/bin/python3", os.path.join(HERE, "pandas_excel.py"), books["xlsx"]],
                     os.path.join(WORK, f"pandas-excel-{rows}.csv"))
    print(f"pandas read_excel (openpyxl) of the .xlsx to a CSV file: {p:.1f} s, {pm:.0f} MB, once; ours {x / p:.4f} of "
          f"it (target 1/20 = 0.05: {'met' if x <= p / 20 else 'missed'})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--files", action="store_true", help="only the CSV file against the tab-separated text")
    parser.add_argument("--workbooks", action="store_true",
                        help="only the .xlsx against the text it shows and pandas' read_excel; the .ods")
    parser.add_argument("--write-workbooks", action="store_true",
                        help="only write the largest table as .xlsx and .ods (and the text they show)")
    parser.add_argument("--multiline", action="store_true", help="only quoted notes over two lines against one line")
    parser.add_argument("--against", help="only this build against another build of the converter")
    parser.add_argument("--table", help="with --against: this table instead of the generated one")
    parser.add_argument("--forms", action="store_true", help="only the forms exports write against plain values")
    args = parser.parse_args()
    if args.write_workbooks:
        os.makedirs(WORK, exist_ok=True)
        shown, books = workbooks_of(max(int(s) for s in args.sizes.split(",")))
        for path in [shown, *books.values()]:
            print(f"{path}: {os.path.getsize(path) / 1e6:.1f} MB")
        return
    if not os.access(OURS, os.X_OK):
        sys.exit("build the converter first: scripts/build.sh native")
    os.makedirs(WORK, exist_ok=True)
    largest = max(int(s) for s in args.sizes.split(","))
    if args.files:
        compare_files(largest, args.runs)
        return
    if args.workbooks:
        compare_workbooks(largest, args.runs)
        return
    if args.multiline:
        compare_multiline(largest, args.runs)
        return
    if args.against:
        compare_builds(os.path.abspath(args.against), largest, args.runs, args.table)
        return
    if args.forms:
        compare_forms(largest, args.runs)
        return

    duckdb = duckdb_ready()
    if duckdb:
        os.environ["NODE_PATH"] = DUCKDB_MODULES
    header = (f"{'rows':>9} {'in MB':>7} {'out MB':>7} | {'ours s':>7} {'MB':>5} | {'duckdb s':>8} {'MB':>5} | "
              f"{'miller s':>8} {'MB':>5} | {'pandas s':>8} {'MB':>5} | {'copy s':>6} | {'ours MB/s':>9} | "
              f"{'duckdb/ours':>11} {'miller/ours':>11} {'pandas/ours':>11} {'ours/copy':>9}")
    print(header)
    print("-" * len(header))
    ours_time = {}
    for rows in (int(s) for s in args.sizes.split(",")):
        table = table_of(rows)
        ours_out = os.path.join(WORK, f"ours-{rows}.csv")
        subprocess.run([OURS, table], stdout=open(ours_out, "wb"), stderr=subprocess.DEVNULL)
        in_mb, out_mb = os.path.getsize(table) / 1e6, os.path.getsize(ours_out) / 1e6
        result = {}
        for name, command in tools(os.path.getsize(ours_out), duckdb).items():
            result[name] = measure(command(table), os.path.join(WORK, f"{name}-{rows}.csv"), args.runs)
        ours_time[rows] = result["ours"][0]
        (o, om), (m, mm), (p, pm), (c, _) = result["ours"], result["miller"], result["pandas"], result["copy"]
        d, dm = result.get("duckdb", (float("nan"), float("nan")))
        print(f"{rows:>9} {in_mb:>7.1f} {out_mb:>7.1f} | {o:>7.3f} {om:>5.0f} | {d:>8.2f} {dm:>5.0f} | "
              f"{m:>8.2f} {mm:>5.0f} | {p:>8.2f} {pm:>5.0f} | {c:>6.3f} | {in_mb / o:>9.0f} | {d / o:>11.1f} "
              f"{m / o:>11.1f} {p / o:>11.1f} {o / c:>9.1f}")
    if 100000 in ours_time and 1000000 in ours_time:
        print(f"growth, ours, 1M rows / 100k rows: {ours_time[1000000] / ours_time[100000]:.1f}x")

    rows = max(ours_time)
    table = os.path.join(WORK, f"table-{rows}.tsv")
    hashed_out = os.path.join(WORK, f"ours-hashed-{rows}.csv")
    hashed, hashed_mb = measure([OURS, "--hash", "sha256", table], hashed_out, args.runs)
    print(f"{rows} rows with --hash sha256: {hashed:.3f} s, {hashed_mb:.0f} MB; "
          f"{hashed / ours_time[rows]:.2f}x the time without")
    subprocess.run([sys.executable, os.path.join(HERE, "check_hashes.py"), os.path.join(WORK, f"ours-{rows}.csv"),
                    hashed_out], check=True)

    times = {}
    for profile in ("joined", "spread"):
        table = os.path.join(WORK, f"{profile}-{rows}.tsv")
        if not os.path.exists(table):
            subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), str(rows), table, "--profile", profile],
                           check=True)
        times[profile] = measure([OURS, table], os.path.join(WORK, f"ours-{profile}-{rows}.csv"), args.runs)
    same = subprocess.run(["cmp", "-s", os.path.join(WORK, f"ours-joined-{rows}.csv"),
                           os.path.join(WORK, f"ours-spread-{rows}.csv")]).returncode == 0
    print(f"{rows} rows, phones and e-mails in one column each: {times['joined'][0]:.3f} s, {times['joined'][1]:.0f} MB; "
          f"in three and two listed columns: {times['spread'][0]:.3f} s, {times['spread'][1]:.0f} MB; "
          f"{times['spread'][0] / times['joined'][0]:.2f}x; {'the same' if same else 'DIFFERENT'} result files")
    compare_files(rows, args.runs)
    print(f"medians of {args.runs} runs after a warm-up; peak memory is the largest resident set of the runs")


if __name__ == "__main__":
    main()
