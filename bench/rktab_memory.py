#!/usr/bin/env python3
"""rktab on texts and tab-separated tables of 1, 10 and 100 MB, beside
rkconv on the same texts and a floor that reads them: peak resident size and
CPU time of each command, and how the time grows with the size.

Usage: rktab_memory.py RKTAB RKCONV FLOOR RUNNER WORKDIR [EXAMPLE_TEXT]

Every size is one case run round-robin through the runner, as measure.py runs
its cases: rktab check, build, export and import, rkconv -u, and the
interleaved floor (floor_io.h) reading the text and writing nothing. A text is
the example table (Shift-JIS, as rkconv reads it) followed by comment lines;
a tab-separated table is a few rules followed by comment lines (lines without
a tab). rktab reads a text twice (once to tell its encoding, once for its
lines) and a tab-separated table twice (once for the rules that win, once for
the warnings in line order); the floor reads once.

Checked before anything is timed: every run ends with status 0, rktab build
--builtins writes the very table rkconv -u writes, and no line has an
error. Figures, not targets: the script fails only on a failed check.
"""

import os
import random
import statistics
import sys
import time

import measure

SIZES_MB = (1, 10, 100)
ROUNDS = 11

TSV_HEAD = "ka\tか\nki\tき\nku\tく\nkk\tっ\tk\nnn\tん\nxa\tぁ\n".encode("utf-8")
TSV_FILLER = b"# a comment line: no tab in it, so it holds no rule at all\n"
TEXT_FILLER = "; 説明の行 a comment line that no table ever holds\r\n".encode("cp932")


def write_sized(path, head, filler, mib):
    block = filler * (65536 // len(filler) + 1)
    with open(path, "wb") as f:
        f.write(head)
        written = len(head)
        while written < mib << 20:
            f.write(block)
            written += len(block)
        f.flush()
        os.fsync(f.fileno())


def fail(message):
    print(f"CHECK FAILED: {message}")
    sys.exit(1)


def main():
    rktab, rkconv, floor, runner, work = sys.argv[1:6]
    example = sys.argv[6] if len(sys.argv) > 6 else ""
    measure.RUNNER = runner
    os.chdir(work)
    head = b"[Conversion]\r\nka = \x82\xa9\r\nki = \x82\xab\r\n"
    if example and os.path.exists(example):
        with open(example, "rb") as f:
            head = f.read()
    seed = int(os.environ.get("BENCH_SEED", time.time_ns() % 1000000))
    rng = random.Random(seed)
    print(f"rktab beside rkconv, {ROUNDS} rounds a size, shuffle seed {seed}")
    print()
    print(f"{'size':>6} {'program':<22} {'CPU ms':>9} {'wall ms':>9} {'peak KiB':>9} {'x floor':>8}")
    cpu_of = {}
    for mib in SIZES_MB:
        text, tsv = f"t{mib}.txt", f"t{mib}.tsv"
        write_sized(text, head, TEXT_FILLER, mib)
        write_sized(tsv, TSV_HEAD, TSV_FILLER, mib)
        progs = [
            measure.Program("rktab check", [rktab, "check", text], "check.out"),
            measure.Program("rktab build --builtins", [rktab, "build", "--builtins", "-o", "rktab.bnt", text],
                            "build.out"),
            measure.Program("rktab export", [rktab, "export", "-o", "rktab.tsv", text], "export.out"),
            measure.Program("rktab import", [rktab, "import", "-o", "rktab.txt", tsv], "import.out"),
            measure.Program("rkconv -u", [rkconv, "-u", text, "rkconv.bnt"], "rkconv.out"),
            measure.Program("floor (reads the text)", [floor, "interleaved", text, "0"], "floor.out"),
        ]
        # One round to check (and warm the caches), not counted.
        first = measure.run_round_robin(progs, 1, rng.randrange(1 << 30), "check.err")
        for label, runs in first.items():
            if runs[0].status != 0:
                fail(f"{label} on {mib} MB ended with status {runs[0].status}")
        with open("check.err", "rb") as f:
            said = f.read()
        # export and import print their summaries (export also what the
        # tab-separated form cannot hold); no line may have an error.
        if b": error:" in said:
            fail(f"errors on {mib} MB: {said[:400]!r}")
        with open("rktab.bnt", "rb") as a, open("rkconv.bnt", "rb") as b:
            if a.read() != b.read():
                fail(f"rktab build --builtins and rkconv -u wrote different tables on {mib} MB")
        runs = measure.run_round_robin(progs, ROUNDS, rng.randrange(1 << 30))
        for p in progs:
            rs = runs[p.label]
            cpu = statistics.median(r.cpu for r in rs)
            wall = statistics.median(r.wall for r in rs)
            rss = max(r.rss for r in rs)
            ratios = [r.cpu / f.cpu for r, f in zip(rs, runs[progs[-1].label]) if f.cpu > 0]
            cpu_of[(p.label, mib)] = cpu
            shown = f"{statistics.median(ratios):8.2f}" if ratios and p is not progs[-1] else f"{'':>8}"
            print(f"{mib:>4}MB {p.label:<22} {cpu * 1e3:9.1f} {wall * 1e3:9.1f} {rss:9d} {shown}")
        for name in (text, tsv):
            os.remove(name)
    print()
    print("Growth of CPU time, (100 MB - 1 MB) / (10 MB - 1 MB); linear: 11.0")
    for p in ("rktab check", "rktab build --builtins", "rktab export", "rktab import", "rkconv -u"):
        a, b, c = (cpu_of[(p, m)] for m in SIZES_MB)
        growth = (c - a) / (b - a) if b > a else float("nan")
        print(f"  {p:<22} {growth:6.1f}")


if __name__ == "__main__":
    main()
