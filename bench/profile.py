#!/usr/bin/env python3
"""The import comparisons of the benchmarks under callgrind, with its cache
and branch simulation: for each comparison one run of the import and one of
its baseline (and of its reference import, where it has one), each counted
alone (the timed part of a run, qzbench::TimedPart), at the comparison's N.

Prints per comparison and side: the instructions, callgrind's estimate of
the cycles (instructions + 10 per first-level miss and per mispredicted
branch + 100 per last-level miss), first-level instruction and data cache
misses and mispredicted branches per thousand instructions, and where the
instructions are: SQLite, the C library (allocation, copies), Qt, the
program itself (with the C++ library).

usage: bench/profile.py [--build DIR] [-j JOBS] [--scale K] [NAME...]
   (NAME: a comparison's name as `--list` gives it; all of them without)
Needs valgrind and a build with QZ_BUILD_BENCH=ON (debug information helps
only the function names). Takes some minutes: callgrind runs each program
about fifty times slower.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = "qzbench::TimedPart(std::function<void ()> const&)"
EVENTS = ["Ir", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw", "Bc", "Bcm", "Bi", "Bim"]


def comparisons(build):
    out = []
    for prog in sorted(glob.glob(os.path.join(build, "bench", "*_bench"))):
        r = subprocess.run([prog, "--list"], capture_output=True, text=True, timeout=120)
        for line in r.stdout.split():
            out.append((line.strip(), prog))
    return out


def parse(path):
    """Totals of the events and the instructions by object file."""
    totals = dict.fromkeys(EVENTS, 0)
    by_obj = {}
    with open(path) as f:
        events = None
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("totals:") or line.startswith("summary:"):
                vals = [int(v) for v in line.split()[1:]]
                for e, v in zip(events, vals):
                    if e in totals:
                        totals[e] = v
    r = subprocess.run(["callgrind_annotate", "--threshold=100", "--show=Ir", path],
                       capture_output=True, text=True)
    for line in r.stdout.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([\s\d.]+%\)\s+(.*)\[(.*)\]\s*$", line)
        if not m or "PROGRAM TOTALS" in line:
            continue
        ir = int(m.group(1).replace(",", ""))
        # A dump taken between two runs lists the functions still on the
        # stack (main, the harness) with the whole run as their own cost.
        if ir >= totals["Ir"]:
            continue
        obj = os.path.basename(m.group(3))
        by_obj[obj] = by_obj.get(obj, 0) + ir
    return totals, by_obj


def group(by_obj):
    g = {"sqlite": 0, "libc": 0, "qt": 0, "own": 0}
    for obj, ir in by_obj.items():
        if "sqlite" in obj:
            g["sqlite"] += ir
        elif obj.startswith("libc.") or obj.startswith("libm.") or obj.startswith("ld-linux"):
            g["libc"] += ir
        elif obj.startswith("libQt"):
            g["qt"] += ir
        else:
            g["own"] += ir
    return g


def run(name, prog, scale):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cg")
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--cache-sim=yes",
               "--branch-sim=yes", "--compress-strings=no", "--compress-pos=no", "--toggle-collect=" + ROOT, "--dump-after=" + ROOT,
               prog, "--only", name, "--runs", "1", "--no-growth", "--scale", str(scale)]
        subprocess.run(cmd, capture_output=True, text=True, timeout=3600)
        sides = []
        for k in (1, 2, 3):
            p = "%s.%d" % (out, k)
            if os.path.exists(p):
                sides.append(parse(p))
        return name, sides


def row(label, totals, by_obj):
    ir = totals["Ir"]
    l1 = totals["I1mr"] + totals["D1mr"] + totals["D1mw"]
    ll = totals["ILmr"] + totals["DLmr"] + totals["DLmw"]
    bm = totals["Bcm"] + totals["Bim"]
    cest = ir + 10 * (l1 + bm) + 100 * ll
    g = group(by_obj)
    per = lambda v: 1000.0 * v / max(ir, 1)
    share = lambda k: 100.0 * g[k] / max(sum(g.values()), 1)
    print("  %-9s %8.1fM Ir %8.1fM CEst  I1 %5.1f  D1 %5.1f  Bm %5.1f /1000 Ir   sqlite %4.1f%%  libc %4.1f%%"
          "  qt %4.1f%%  own %4.1f%%" % (label, ir / 1e6, cest / 1e6, per(totals["I1mr"]),
                                          per(totals["D1mr"] + totals["D1mw"]), per(bm), share("sqlite"),
                                          share("libc"), share("qt"), share("own")))
    return ir, cest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build-bench")
    ap.add_argument("-j", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("names", nargs="*")
    a = ap.parse_args()
    todo = [(n, p) for n, p in comparisons(a.build) if not a.names or n in a.names]
    if not todo:
        sys.exit("no comparison found in %s/bench" % a.build)
    with concurrent.futures.ThreadPoolExecutor(a.j) as ex:
        results = dict(ex.map(lambda t: run(t[0], t[1], a.scale), todo))
    for name, _ in todo:
        sides = results[name]
        print(name)
        if len(sides) < 2:
            print("  (no profile: the program failed under callgrind)")
            continue
        labels = ["import", "baseline", "reference"]
        vals = [row(labels[i], *s) for i, s in enumerate(sides)]
        (ii, ic), (bi, bc) = vals[0], vals[1]
        line = "  ratio     %8.2f  Ir %8.2f  CEst" % (ii / max(bi, 1), ic / max(bc, 1))
        if len(vals) > 2:
            line += "   vs reference %.2f Ir %.2f CEst" % (ii / max(vals[2][0], 1), ic / max(vals[2][1], 1))
        print(line)


if __name__ == "__main__":
    main()
