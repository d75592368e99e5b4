#!/usr/bin/env python3
"""Checks and times rkconv on the inputs of gen_inputs.py; prints the tables.

Usage: measure.py RKCONV BASELINE WORKDIR [ROMAJI_TXT]

Every case is first run once and its output compared with what it must be
(for the generated inputs: bytes written by gen_inputs.py; for the example
table: only the exit status), so that no figure is printed for a wrong run.
Section A takes the child's CPU seconds (user plus system, from wait4);
section B takes wall-clock seconds of the whole process, with
time.perf_counter around the child; peak memory comes from /usr/bin/time -v.
"""

import os
import statistics
import subprocess
import sys
import time

RUNS = 5          # the ordinary cases
LARGE_RUNS = 3    # the largest inputs (1,000,000 lines, the 100 MB table)
SMALL_RUNS = 21   # millisecond cases, where one run says little

REDEFINED = "項目が再定義されています".encode("cp932")
TOO_LARGE = "変換表のサイズが上限(32KB)を超えました".encode("cp932")
CONVERSION_HEADER = b"[Conversion]\r\n"

failures = []


def fail(message):
    failures.append(message)
    print("CHECK FAILED: " + message, flush=True)


def run(argv, stdout_path):
    """One run with standard output into a file; returns (seconds, status)."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        status = subprocess.call(argv, stdout=out, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start, status


def median_time(argv, stdout_path, runs):
    return statistics.median(run(argv, stdout_path)[0] for _ in range(runs))


def cpu_run(argv, stdout_path):
    """One run; the child's user plus system CPU seconds. Less moved by the
    machine's other work and by the kernel writing back files than the
    wall clock, so it is what the linearity ratios use."""
    with open(stdout_path, "wb") as out:
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
        child.returncode = 0  # wait4 has reaped it
        return usage.ru_utime + usage.ru_stime


def median_cpu(argv, stdout_path, runs):
    return statistics.median(cpu_run(argv, stdout_path) for _ in range(runs))


def floor_time(inputs, outputs, work, runs):
    """cat of each input to /dev/null plus cat of each expected output into a
    file: the least any program needs to read and write the same bytes."""
    def once():
        total = 0.0
        for path in inputs:
            total += run(["cat", path], os.devnull)[0]
        for k, path in enumerate(outputs):
            total += run(["cat", path], os.path.join(work, f"floor{k}.out"))[0]
        return total
    return statistics.median(once() for _ in range(runs))


def peak_rss(argv, stdout_path, work):
    report = os.path.join(work, "time-v.txt")
    run(["/usr/bin/time", "-v", "-o", report] + argv, stdout_path)
    with open(report, encoding="utf-8", errors="replace") as f:
        for line in f:
            if "Maximum resident set size" in line:
                return int(line.rsplit(":", 1)[1])
    return -1


def read(path):
    with open(path, "rb") as f:
        return f.read()


def same_file(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def conversion_part(path):
    """The bytes of a dump after its "[Conversion]" line."""
    data = read(path)
    at = data.find(CONVERSION_HEADER)
    return data[at + len(CONVERSION_HEADER):] if at >= 0 else None


def manifest(work):
    values = {}
    for line in read(os.path.join(work, "manifest.txt")).decode().split():
        name, value = line.split("=")
        values[name] = int(value)
    return values


class Case:
    """One program run with the files it reads and the files it writes."""

    def __init__(self, name, argv, inputs, stdout_path, outputs, runs, small):
        self.name, self.argv, self.inputs = name, argv, inputs
        self.stdout_path, self.outputs = stdout_path, outputs
        self.runs, self.small = runs, small


def fmt_int(n):
    return f"{n:,}"


def main():
    rkconv, baseline, work = sys.argv[1:4]
    romaji = sys.argv[4] if len(sys.argv) > 4 else ""
    m = manifest(work)
    w = lambda name: os.path.join(work, name)  # noqa: E731

    # ---- checks of the undump inputs: every repeated line is a
    # redefinition, the table never overflows, the output is exact.
    def check_undump(txt, table, expected_out):
        status = run([rkconv, "-ux", w(txt), w("check.bnt")], w("check.out"))[1]
        if status != 0:
            fail(f"rkconv -ux {txt}: status {status}")
        if expected_out is None:
            out_ok = os.path.getsize(w("check.out")) == 0
        else:
            out_ok = same_file(w("check.out"), w(expected_out))
        if not out_ok:
            fail(f"rkconv -ux {txt}: standard output differs from the expected lines")
        if not same_file(w("check.bnt"), w(table)):
            fail(f"rkconv -ux {txt}: table file differs from {table}")

    def check_verbose(txt, lines):
        run([rkconv, "-uvx", w(txt), w("check.bnt")], w("check.out"))
        out = read(w("check.out"))
        if out.count(REDEFINED) != lines or TOO_LARGE in out:
            fail(f"rkconv -uvx {txt}: {out.count(REDEFINED)} redefinitions, "
                 f"table-too-large {'seen' if TOO_LARGE in out else 'not seen'}")

    for table, n in (("full", 1000), ("full", 100000), ("full", 1000000), ("small", 1000000)):
        txt = f"rep_{table}_{n}.txt"
        check_undump(txt, "limit.bnt" if table == "full" else "small40.bnt",
                     f"rep_{table}_{n}.out")
        check_verbose(txt, n)
    check_undump("limit.txt", "limit.bnt", None)

    # Dumps: the [Conversion] lines must be the generated ones.
    run([rkconv, "-dx", w("limit.bnt")], w("limit.dump"))
    lines = sorted(read(w("limit.txt")).split(b"\n")[:-1])
    if conversion_part(w("limit.dump")) != b"".join(line + b"\r\n" for line in lines):
        fail("rkconv -dx limit.bnt: conversion lines differ")
    run([rkconv, "-dx", w("big.bnt")], w("big.dump"))
    with open(w("big.dump"), "rb") as f:
        head = f.read(1 << 16)
        at = head.find(CONVERSION_HEADER)
        ok = at >= 0
        if ok:
            f.seek(at + len(CONVERSION_HEADER))
            with open(w("big.conv"), "rb") as g:
                while ok:
                    x, y = f.read(1 << 20), g.read(1 << 20)
                    ok = x == y
                    if not x:
                        break
    if not ok:
        fail("rkconv -dx big.bnt: conversion lines differ")

    # ---- A. linearity and flat memory of undump.
    A = {}
    for table, n in (("full", 1000000), ("small", 1000000), ("full", 100000), ("full", 1000)):
        runs = RUNS if n >= 1000000 else 2 * RUNS + 1
        A[(table, n)] = median_cpu([rkconv, "-ux", w(f"rep_{table}_{n}.txt"), w("a.bnt")],
                                   w("a.out"), runs)
    rss_big = peak_rss([rkconv, "-ux", w("rep_full_1000000.txt"), w("a.bnt")], w("a.out"), work)
    rss_small = peak_rss([rkconv, "-ux", w("rep_full_1000.txt"), w("a.bnt")], w("a.out"), work)

    entries = fmt_int(m["limit_entries"])
    print()
    print("A. Undump linearity and memory (rkconv -ux, standard output into a file;")
    print("   CPU seconds, user plus system, median of several runs)")
    print(f"   table of {entries} entries = {fmt_int(m['limit_table_size'])} bytes; "
          f"every following line repeats one of its roma strings (a redefinition)")
    print()
    print(f"   {'case':<46}{'CPU s':>10}{'ratio':>9}  target")
    print(f"   {'(a) 1,000,000 lines after ' + entries + ' entries':<46}"
          f"{A[('full', 1000000)]:>10.3f}")
    print(f"   {'    1,000,000 lines after 40 entries':<46}{A[('small', 1000000)]:>10.3f}"
          f"{A[('full', 1000000)] / A[('small', 1000000)]:>9.2f}  <= 1.5")
    print(f"   {'(b)   100,000 lines after ' + entries + ' entries':<46}"
          f"{A[('full', 100000)]:>10.3f}")
    print(f"   {'    1,000,000 lines after ' + entries + ' entries':<46}"
          f"{A[('full', 1000000)]:>10.3f}{A[('full', 1000000)] / A[('full', 100000)]:>9.2f}"
          f"  about 10")
    # A run's fixed cost (start-up, the table, syncing the file) is part of
    # both times; without it, the cost of the lines themselves.
    fixed = A[('full', 1000)]
    print(f"   {'      1,000 lines (the fixed cost of a run)':<46}{fixed:>10.3f}")
    print(f"   {'    lines alone: (1,000,000 - 1,000) against':<46}")
    print(f"   {'      (100,000 - 1,000), less the fixed cost':<46}{'':>10}"
          f"{(A[('full', 1000000)] - fixed) / (A[('full', 100000)] - fixed):>9.2f}"
          f"  about {999000 / 99000:.1f}")
    print(f"   {'peak RSS, 1,000,000 lines (KiB)':<46}{rss_big:>10}")
    print(f"   {'peak RSS,     1,000 lines (KiB)':<46}{rss_small:>10}"
          f"{rss_big - rss_small:>9}  difference <= 1024")

    # ---- B. cases against the floor and the start-and-exit baseline.
    cases = []
    notes = []
    if romaji and os.path.exists(romaji):
        status = run([rkconv, "-ux", romaji, w("romaji.bnt")], w("romaji.uout"))[1]
        run([rkconv, "-dx", w("romaji.bnt")], w("romaji.dump"))
        if status != 0:
            fail(f"rkconv -ux examples/romaji.txt: status {status}")
        outs = [w("romaji.uout")] if os.path.getsize(w("romaji.uout")) else []
        cases.append(Case("undump examples/romaji.txt", [rkconv, "-ux", romaji, w("b.bnt")],
                          [romaji], w("b.out"), outs + [w("romaji.bnt")], SMALL_RUNS, True))
        cases.append(Case("dump examples/romaji.bnt", [rkconv, "-dx", w("romaji.bnt")],
                          [w("romaji.bnt")], w("b.out"), [w("romaji.dump")], SMALL_RUNS, True))
    else:
        notes.append("examples/romaji.txt is absent: its two cases are skipped.")
    cases.append(Case("undump table at 32,767 bytes", [rkconv, "-ux", w("limit.txt"), w("b.bnt")],
                      [w("limit.txt")], w("b.out"), [w("limit.bnt")], SMALL_RUNS, True))
    cases.append(Case("dump table at 32,767 bytes", [rkconv, "-dx", w("limit.bnt")],
                      [w("limit.bnt")], w("b.out"), [w("limit.dump")], SMALL_RUNS, True))
    for n in (100000, 1000000):
        cases.append(Case(f"undump {fmt_int(n)} lines", [rkconv, "-ux", w(f"rep_full_{n}.txt"),
                                                          w("b.bnt")],
                          [w(f"rep_full_{n}.txt")], w("b.out"),
                          [w(f"rep_full_{n}.out"), w("limit.bnt")],
                          LARGE_RUNS if n >= 1000000 else RUNS, False))
    cases.append(Case(f"dump {m['big_bytes'] / 1e6:.0f} MB table", [rkconv, "-dx", w("big.bnt")],
                      [w("big.bnt")], w("b.out"), [w("big.dump")], LARGE_RUNS, False))

    base = median_time([baseline], w("b.out"), SMALL_RUNS)

    print()
    print("B. Cases against the floor (cat of the input to /dev/null plus cat of the")
    print("   expected output into a file) and the baseline (a C++ program built the")
    print("   same way that only starts and exits)")
    print()
    print(f"   {'case':<30}{'in bytes':>12}{'out bytes':>12}{'runs':>5}{'median s':>10}"
          f"{'floor s':>10}{'x floor':>8}{'x base':>8}{'RSS KiB':>9}  target")
    for c in cases:
        t = median_time(c.argv, c.stdout_path, c.runs)
        fl = floor_time(c.inputs, c.outputs, work, c.runs)
        rss = peak_rss(c.argv, c.stdout_path, work)
        size_in = sum(os.path.getsize(p) for p in c.inputs)
        size_out = sum(os.path.getsize(p) for p in c.outputs)
        x_base = f"{t / base:>8.2f}" if c.small else f"{'':>8}"
        target = "x base <= 1.2" if c.small else "x floor <= 4"
        print(f"   {c.name:<30}{fmt_int(size_in):>12}{fmt_int(size_out):>12}{c.runs:>5}"
              f"{t:>10.4f}{fl:>10.4f}{t / fl:>8.2f}{x_base}{rss:>9}  {target}", flush=True)
    base_rss = peak_rss([baseline], w("b.out"), work)
    print(f"   {'baseline (start and exit)':<30}{'':>12}{'':>12}{SMALL_RUNS:>5}{base:>10.4f}"
          f"{'':>10}{'':>8}{'':>8}{base_rss:>9}")
    for note in notes:
        print("   Note: " + note)
    if failures:
        print()
        print(f"{len(failures)} check(s) failed; the figures above are not to be trusted.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
