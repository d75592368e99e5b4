#!/usr/bin/env python3
"""Checks rkconv's output on the inputs of gen_inputs.py, then times it
against its floors and prints the figures beside their targets.

Usage: measure.py RKCONV FLOOR BARE LEAST_DUMP RUNNER WORKDIR

The runner (runner.c) starts every program as a whole process (posix_spawn,
then wait4 for its status and resource use), with the default signal
dispositions, standard input from /dev/null and standard output into a regular
file that is truncated before the clock starts. Each case runs rkconv and its
floors round-robin, in an order shuffled every round, after one round that is
not counted; a figure is the median of the per-round ratios, with the
quartiles, in CPU time (user plus system) and in wall time.

A check that fails is printed and ends the script with status 1 before
anything is timed; a missed target is printed as MISSED and is no failure.
"""

import json
import os
import random
import subprocess
import statistics
import sys
import time

SMALL_ROUNDS = 41
LARGE_ROUNDS = 21
KEPT_ROUNDS = 21


# ---- running processes -------------------------------------------------------

class Run:
    def __init__(self, status, cpu, wall, rss, user, system):
        self.status, self.cpu, self.wall, self.rss = status, cpu, wall, rss
        self.user, self.system = user, system


RUNNER = None  # the path of runner.c's program, set by main


def run_round_robin(progs, rounds, seed, stderr_path=os.devnull):
    """Runs progs round-robin through the runner; the runs of each program,
    by label, in round order."""
    argv = [RUNNER, str(rounds), str(seed)]
    for p in progs:
        argv += ["--", p.stdout_path] + p.argv
    with open(stderr_path, "wb") as err:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=err, check=False)
    if done.returncode != 0:
        with open(stderr_path, "rb") as f:
            raise SystemExit(f"runner failed (status {done.returncode}): {f.read()[:400]!r}")
    runs = {p.label: [] for p in progs}
    for line in done.stdout.decode().splitlines():
        _, index, status, cpu_us, wall_us, rss, user_us, sys_us = (int(x) for x in line.split())
        runs[progs[index].label].append(
            Run(status, cpu_us / 1e6, wall_us / 1e6, rss, user_us / 1e6, sys_us / 1e6))
    return runs


# ---- what is measured --------------------------------------------------------

class Program:
    """One of the programs of a case: its command, where its standard output
    goes, and the table file it replaces (if any)."""

    def __init__(self, label, argv, stdout_path, target=None, io=True, lines_of=None):
        self.label, self.argv, self.stdout_path, self.target = label, argv, stdout_path, target
        self.io = io  # does the case's reads and writes
        # For the least-work dump: the dump whose [Conversion] lines it prints.
        self.lines_of = lines_of


class Case:
    def __init__(self, name, kind, args, input_path, expected_stdout, expected_table,
                 target, rounds, least=False):
        self.name, self.kind, self.args, self.input = name, kind, args, input_path
        self.expected_stdout, self.expected_table = expected_stdout, expected_table
        self.target, self.rounds = target, rounds
        self.least = least  # measure the least-work dump beside it


def size(path):
    return os.path.getsize(path) if path else 0


def programs_of(case, rkconv, floor, bare, least):
    """rkconv and the floors it is measured against, first the one its target
    names, then the least-work dump where the case has one. The floors get
    the byte counts of what rkconv must write."""
    out_bytes = str(size(case.expected_stdout))
    io = [case.input, out_bytes]
    if case.expected_table:
        io += [str(size(case.expected_table)), "floor.bnt"]
    progs = [Program("rkconv", [rkconv] + case.args, "rkconv.out",
                     "rkconv.bnt" if case.expected_table else None)]
    if case.kind == "large":
        progs.append(Program("interleaved", [floor, "interleaved"] + io, "floor.out",
                             "floor.bnt" if case.expected_table else None))
        progs.append(Program("read-write", [floor, "read-write"] + io, "floor.out",
                             "floor.bnt" if case.expected_table else None))
        progs.append(Program("bare+I/O", [bare, "interleaved"] + io, "floor.out",
                             "floor.bnt" if case.expected_table else None))
    else:
        progs.append(Program("bare+I/O", [bare, "interleaved"] + io, "floor.out",
                             "floor.bnt" if case.expected_table else None))
        progs.append(Program("bare", [bare], "floor.out", io=False))
    if case.least:
        progs.append(Program("least work", [least, case.input], "least.out", io=False,
                             lines_of=case.expected_stdout))
    return progs


# ---- checks ------------------------------------------------------------------

failures = []


def fail(message):
    failures.append(message)
    print("CHECK FAILED: " + message, flush=True)


def same_file(path, expected, skip=0):
    """True when the file at path holds the expected bytes (expected: a
    path, or None for an empty file), those after the first skip bytes."""
    if expected is None:
        return os.path.exists(path) and os.path.getsize(path) == 0
    if not os.path.exists(path) or os.path.getsize(path) != os.path.getsize(expected) - skip:
        return False
    with open(path, "rb") as a, open(expected, "rb") as b:
        b.seek(skip)
        while True:
            x, y = a.read(1 << 20), b.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


CONVERSION_HEADING = b"\r\n[Conversion]\r\n"


def same_as_lines_of(path, dump):
    """True when the file at path holds exactly the lines of dump's
    [Conversion] section."""
    with open(dump, "rb") as f:
        start = f.read(1 << 16).find(CONVERSION_HEADING)
    return start >= 0 and same_file(path, dump, start + len(CONVERSION_HEADING))


def check_exact(case, prog, what):
    if not same_file(prog.stdout_path, case.expected_stdout):
        fail(f"{what}: standard output differs from {case.expected_stdout or 'nothing'}")
    if case.expected_table and not same_file(prog.target, case.expected_table):
        fail(f"{what}: the table it wrote differs from {case.expected_table}")


def check_program(case, prog, exact):
    """Runs prog once. rkconv must print and write exactly the expected
    bytes; a floor must write as many bytes as rkconv does."""
    run = run_round_robin([prog], 1, 0, "check.err")[prog.label][0]
    what = f"{case.name}: {prog.label} ({' '.join(os.path.basename(a) for a in prog.argv)})"
    if run.status != 0:
        with open("check.err", "rb") as f:
            fail(f"{what}: status {run.status}; {f.read()[:400]!r}")
        return
    if exact:
        check_exact(case, prog, what)
    elif prog.lines_of:
        if not same_as_lines_of(prog.stdout_path, prog.lines_of):
            fail(f"{what}: its lines differ from the [Conversion] section of {prog.lines_of}")
    elif prog.io:
        if size(prog.stdout_path) != size(case.expected_stdout):
            fail(f"{what}: wrote {size(prog.stdout_path)} bytes, not {size(case.expected_stdout)}")
        if prog.target and size(prog.target) != size(case.expected_table):
            fail(f"{what}: its table has {size(prog.target)} bytes")


# ---- rounds ------------------------------------------------------------------

def measure(progs, rounds, rng, case=None):
    """Round-robin runs of progs after one round that warms the caches and is
    not counted; the runs of each program, by label, in round order. With a
    case, the output of rkconv's last run (progs[0]) is checked again."""
    runs = run_round_robin(progs, rounds + 1, rng.randrange(1 << 30))
    for label, lst in runs.items():
        for run in lst:
            if run.status != 0:
                fail(f"{label}: status {run.status} in a timed run")
        runs[label] = lst[1:]
    if case is not None:
        check_exact(case, progs[0], f"{case.name}: rkconv's last timed run")
    # What the last round wrote is not written back during the next case.
    for p in progs:
        os.truncate(p.stdout_path, 0)
    return runs


def quartiles(values):
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def ratio(a_runs, b_runs, field):
    return quartiles([getattr(a, field) / getattr(b, field) for a, b in zip(a_runs, b_runs)])


def ms(runs, field="cpu"):
    return 1000 * statistics.median(getattr(r, field) for r in runs)


def fmt_q(q):
    return f"{q[1]:5.2f} [{q[0]:.2f}-{q[2]:.2f}]"


W = 57  # the width of section B's first column

results = []  # (what, figure, limit, met)


def verdict(what, figure, limit):
    """A target: figure at most limit."""
    met = figure <= limit
    results.append((what, figure, limit, met))
    return "met" if met else "MISSED"


# ---- the report --------------------------------------------------------------

def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    u = os.uname()
    return f"{len(os.sched_getaffinity(0))} CPUs (nproc), {model}, {u.sysname} {u.release}"


def main():
    global RUNNER
    rkconv, floor, bare, least, RUNNER, work = sys.argv[1:7]
    os.chdir(work)
    with open("manifest.json") as f:
        m = json.load(f)
    seed = int(os.environ.get("BENCH_SEED", time.time_ns() % 1000000))
    rng = random.Random(seed)

    big = m["big_esc"]
    ux, dx = ["-ux"], ["-dx"]
    cases = [
        Case(f"dump {big['bytes'] / 1e6:.0f} MB table, escapes", "large", dx + ["big_esc.bnt"],
             "big_esc.bnt", "big_esc.dump", None, 2.0, LARGE_ROUNDS),
        Case(f"dump {m['big_plain']['bytes'] / 1e6:.0f} MB table, plain", "large",
             dx + ["big_plain.bnt"],
             "big_plain.bnt", "big_plain.dump", None, 2.0, LARGE_ROUNDS, least=True),
        Case("undump 1,000,000 redefinitions", "large",
             ux + ["rep_full_1000000.txt", "rkconv.bnt"], "rep_full_1000000.txt",
             "rep_full_1000000.out", "limit.bnt", 2.0, LARGE_ROUNDS),
        Case("undump 1,000,000 comment lines", "large", ux + ["comments.txt", "rkconv.bnt"],
             "comments.txt", None, "limit.bnt", 3.0, LARGE_ROUNDS),
    ]
    notes = []
    if "romaji" in m:
        cases += [
            Case("undump examples/romaji.txt", "small", ux + ["romaji.txt", "rkconv.bnt"],
                 "romaji.txt", "romaji.out" if size("romaji.out") else None, "romaji.bnt",
                 1.2, SMALL_ROUNDS),
            Case("dump the example's table", "small", dx + ["romaji.bnt"], "romaji.bnt",
                 "romaji.dump", None, 1.2, SMALL_ROUNDS),
        ]
    else:
        notes.append("examples/romaji.txt is absent: its two cases are skipped.")
    cases += [
        Case("undump 32,767-byte table", "small", ux + ["limit.txt", "rkconv.bnt"],
             "limit.txt", None, "limit.bnt", 1.2, SMALL_ROUNDS),
        Case("dump 32,767-byte table", "small", dx + ["limit.bnt"], "limit.bnt", "limit.dump",
             None, 1.2, SMALL_ROUNDS),
    ]

    # The kept measurements: rkconv against itself on related inputs.
    def undump(name, txt, expected_out, table, target):
        return Case(name, "kept", ux + [txt, target], txt, expected_out, table, None, KEPT_ROUNDS)

    dup = [undump("after 2,723 entries", "rep_full_1000000.txt", "rep_full_1000000.out",
                  "limit.bnt", "a.bnt"),
           undump("after 40 entries", "rep_small_1000000.txt", "rep_small_1000000.out",
                  "small40.bnt", "b.bnt")]
    lin = [undump(f"{n:,} lines", f"rep_full_{n}.txt", f"rep_full_{n}.out", "limit.bnt", t)
           for n, t in ((1000, "c.bnt"), (100000, "d.bnt"), (1000000, "e.bnt"))]

    print(f"Machine: {machine()}")
    print(f"Shuffle seed {seed} (BENCH_SEED repeats the order)")
    print()

    # ---- checks, before anything is timed.
    print("Checking every output against the bytes worked out by gen_inputs.py ...", flush=True)
    for case in cases:
        for k, prog in enumerate(programs_of(case, rkconv, floor, bare, least)):
            check_program(case, prog, exact=(k == 0))
    for case in dup + lin:
        prog = Program(case.name, [rkconv] + case.args, f"{case.args[-1]}.out", case.args[-1])
        check_program(case, prog, exact=True)
    if failures:
        print(f"\n{len(failures)} check(s) failed: nothing is timed.")
        return 1
    print("All outputs are exact.")

    # Settle: everything written is on disk, every input is in the page cache.
    os.sync()
    for name in sorted(os.listdir(".")):
        with open(name, "rb") as f:
            while f.read(1 << 20):
                pass

    # ---- against the floors.
    esc = m["big_esc"]
    print()
    print("Inputs: the 100 MB tables hold %s entries in %s groups; in the one with"
          % (f"{esc['entries']:,}", f"{esc['groups']:,}"))
    print("   escapes %.1f %% of the entries need a backslash somewhere (%.2f %% of the"
          % (100 * esc["escaped_entry_share"], 100 * esc["escape_share"]))
    print("   bytes of the dump are added backslashes), %.1f %% hold a character whose"
          % (esc["second_5c_per_mille"] / 10))
    print("   second byte is 0x5C and %.1f %% a lone lead byte at a candidate's end."
          % (esc["lone_lead_per_mille"] / 10))
    print(f"   The full table: {m['limit_entries']:,} entries, {m['limit_table_size']:,} bytes; "
          f"comment lines: {m['comments_bytes'] / 1e6:.1f} MB.")
    print()
    print("A. rkconv against its floors: CPU time (user + system) and wall time of")
    print("   rkconv / floor, median of the per-round ratios [quartiles]. Large cases:")
    print("   the C floor, reads and writes interleaved (the target's), the same read")
    print("   then write, and the bare C++ program doing the interleaved I/O (what")
    print("   starting a C++ program adds); small cases: the bare C++ program doing the")
    print("   same I/O (the target's) and the bare program alone.")
    print()
    print(f"   {'case':<35}{'rounds':>6}{'rkconv':>8}{'floor':>8}   {'CPU ratio':<21}"
          f"{'wall ratio':<21}{'RSS KiB':>7}  target (CPU)")
    print(f"   {'':<35}{'':>6}{'CPU ms':>8}{'CPU ms':>8}")
    dump_rss = []
    for case in cases:
        progs = programs_of(case, rkconv, floor, bare, least)
        runs = measure(progs, case.rounds, rng, case)
        mine, main_floor = runs[progs[0].label], runs[progs[1].label]
        cpu_q = ratio(mine, main_floor, "cpu")
        wall_q = ratio(mine, main_floor, "wall")
        rss = max(r.rss for r in mine)
        v = verdict(f"{case.name}, CPU against {progs[1].label}", cpu_q[1], case.target)
        print(f"   {case.name:<35}{case.rounds:>6}{ms(mine):>8.1f}{ms(main_floor):>8.1f}   "
              f"{fmt_q(cpu_q):<21}{fmt_q(wall_q):<21}{rss:>7}  <= {case.target:g}: {v}")
        for p in progs[2:]:
            if p.lines_of:
                continue
            other = runs[p.label]
            print(f"   {'  against ' + p.label:<35}{'':>6}{'':>8}{ms(other):>8.1f}   "
                  f"{fmt_q(ratio(mine, other, 'cpu')):<21}{fmt_q(ratio(mine, other, 'wall')):<21}",
                  flush=True)
        if case.kind == "large" and case.name.startswith("dump"):
            # Where the difference lies. The kernel splits a process's CPU
            # time into user and system by its clock ticks (1 to 10 ms apart):
            # a fair estimate for runs of tens of milliseconds, as the dumps
            # are, and none for the undumps' few.
            print(f"   {'  user / system CPU ms':<41}rkconv {ms(mine, 'user'):.1f} / "
                  f"{ms(mine, 'system'):.1f}, floor {ms(main_floor, 'user'):.1f} / "
                  f"{ms(main_floor, 'system'):.1f}")
            dump_rss.append((case.name, rss))
        for p in progs:
            if not p.lines_of:
                continue
            # Not rkconv's figure: how near the floor a dump can get here at
            # all, with no byte checked.
            least_runs = runs[p.label]
            print(f"   {'  least work, nothing checked':<35}{'':>6}{ms(least_runs):>8.1f}{'':>8}   "
                  f"{fmt_q(ratio(least_runs, main_floor, 'cpu')):<21}"
                  f"{fmt_q(ratio(least_runs, main_floor, 'wall')):<21}  (least work / floor)")
    for note in notes:
        print("   Note: " + note)

    # ---- kept measurements.
    print()
    print("B. Kept: undump against itself (rkconv -ux, CPU time, median of the per-round")
    print(f"   ratios [quartiles], {KEPT_ROUNDS} rounds; peak RSS the largest of the rounds)")
    print()
    runs = measure([Program(c.name, [rkconv] + c.args, "kept.out") for c in dup],
                   KEPT_ROUNDS, rng)
    a, b = runs[dup[0].name], runs[dup[1].name]
    q = ratio(a, b, "cpu")
    v = verdict("duplicate test, 1,000,000 redefinitions after 2,723 / after 40 entries",
                q[1], 1.2)
    print("   duplicate test: 1,000,000 redefinitions")
    print(f"   {f'  after 2,723 entries {ms(a):.1f} ms / after 40 {ms(b):.1f} ms':<{W}}"
          f"{fmt_q(q):<21}<= 1.2: {v}")

    runs = measure([Program(c.name, [rkconv] + c.args, "kept.out") for c in lin],
                   KEPT_ROUNDS, rng)
    t1k, t100k, t1m = (runs[c.name] for c in lin)
    # A run's fixed cost (start, the table, its write) is the 1,000-line run;
    # what is left is the cost of the lines themselves.
    line_q = quartiles([(c.cpu - f.cpu) / (b.cpu - f.cpu) for f, b, c in zip(t1k, t100k, t1m)])
    ideal = 999000 / 99000
    limit = round(1.1 * ideal, 1)
    v = verdict("linearity, lines of 1,000,000 / 100,000, the fixed cost set apart",
                line_q[1], limit)
    print(f"   linearity: 1,000 lines {ms(t1k):.1f} ms (the fixed cost), "
          f"100,000 {ms(t100k):.1f} ms, 1,000,000 {ms(t1m):.1f} ms")
    print(f"   {'  (1,000,000 - fixed) / (100,000 - fixed), ideal %.1f' % ideal:<{W}}"
          f"{fmt_q(line_q):<21}<= {limit:g}: {v}")

    rss_small = max(r.rss for r in t1k)
    rss_big = max(r.rss for r in t1m)
    grow = rss_big - rss_small
    v = verdict("peak RSS, 1,000,000 lines less 1,000 lines, KiB", grow, 1024)
    print(f"   peak RSS: 1,000 lines {rss_small} KiB, 1,000,000 lines {rss_big} KiB")
    print(f"   {'  difference (KiB)':<{W}}{grow:<21}<= 1024: {v}")
    for name, rss in dump_rss:
        v = verdict(f"peak RSS, {name}, KiB", rss, 8191)
        print(f"   {f'peak RSS (KiB): {name}':<{W}}{rss:<21}< 8192: {v}")

    # ---- summary.
    missed = [r for r in results if not r[3]]
    print()
    print(f"Targets: {len(results) - len(missed)} met, {len(missed)} missed.")
    for what, figure, limit, _ in missed:
        print(f"   MISSED  {what}: {figure:.2f}, target {limit:g} "
              f"({figure / limit:.1f} times the target)")
    if failures:
        print(f"\n{len(failures)} check(s) failed; the figures above are not to be trusted.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
