#!/bin/bash
# Times the program's PDF reader (bench/pdfread_tool) beside "pdftotext -raw"
# on the same files, each as a whole process, and reports the peak memory of
# both (the peak resident set of the finished process, from getrusage through
# GNU time):
# - invoice-like files (bench/pdfgen_tool: Flate, a Type0 font with a
#   ToUnicode map, about 2,000 runs per page) of 50, 100 and 200 pages;
# - a 2,400-page manual: R's reference manual as Debian ships it
#   (/usr/share/R/doc/manual/refman.pdf, package r-doc-pdf; pdfTeX, object
#   streams, tens of thousands of link annotations), or the file named by
#   QZ_PDF_BIG. When it is not there the script says so and skips that line.
#
#   bench/pdf_vs_pdftotext.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DQZ_BUILD_BENCH=ON and an optimised
# build type (default: build-bench next to this folder's parent), e.g.
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_BENCH=ON -DQZ_BUILD_TESTS=OFF
#   ninja -C build-bench pdfgen_tool pdfread_tool
# Needs pdftotext and pdfinfo (poppler-utils), hyperfine and jq; GNU time for peak memory.
# Targets: reader time <= pdftotext time on the invoice files and <= 0.5 x
# pdftotext time on the manual, time linear in the page count, reader peak
# memory < 2 x file size + 50 MB on every file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
gen="$build/bench/pdfgen_tool"
read="$build/bench/pdfread_tool"
for t in "$gen" "$read"; do
    [ -x "$t" ] || { echo "missing $t (build pdfgen_tool and pdfread_tool first)" >&2; exit 1; }
done
for t in pdftotext hyperfine jq /usr/bin/time; do
    command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak_kb() { # peak resident memory of a command, in kB
    /usr/bin/time -f '%M' -o "$work/mem" "$@" >/dev/null 2>&1
    cat "$work/mem"
}

printf '%-6s %8s %10s %10s %7s %10s %10s %10s %12s %10s\n' pages "file MB" "reader ms" "ptt ms" ratio "reader cpu" "ptt cpu" "reader MB" "pdftotext MB" "limit MB"
measure() { # FILE PAGES RUNS
    local f=$1 pages=$2 runs=$3 size ours theirs cpu_ours cpu_theirs mem_ours mem_theirs
    size=$(stat -c %s "$f")
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h.json" \
        "$read $f" "pdftotext -raw $f $work/out.txt" >/dev/null 2>&1 ||
        hyperfine --warmup 1 --runs "$runs" --export-json "$work/h.json" \
            "$read $f > /dev/null" "pdftotext -raw $f $work/out.txt" >/dev/null
    ours=$(jq '.results[0].mean * 1000' "$work/h.json")
    theirs=$(jq '.results[1].mean * 1000' "$work/h.json")
    cpu_ours=$(jq '(.results[0].user + .results[0].system) * 1000' "$work/h.json")
    cpu_theirs=$(jq '(.results[1].user + .results[1].system) * 1000' "$work/h.json")
    mem_ours=$(peak_kb "$read" "$f")
    mem_theirs=$(peak_kb pdftotext -raw "$f" "$work/out.txt")
    awk -v p="$pages" -v s="$size" -v a="$ours" -v b="$theirs" -v c="$cpu_ours" -v d="$cpu_theirs" \
        -v m="$mem_ours" -v n="$mem_theirs" 'BEGIN {
        printf "%-6d %8.2f %10.1f %10.1f %7.2f %10.1f %10.1f %10.1f %12.1f %10.1f\n",
            p, s / 1048576, a, b, a / b, c, d, m / 1024, n / 1024, (2 * s + 50 * 1048576) / 1048576 }'
}
for pages in 50 100 200; do
    f="$work/inv$pages.pdf"
    "$gen" "$f" "$pages" 2000 >/dev/null
    measure "$f" "$pages" 5
done
big="${QZ_PDF_BIG:-/usr/share/R/doc/manual/refman.pdf}"
if [ -r "$big" ] && command -v pdfinfo >/dev/null; then
    measure "$big" "$(pdfinfo "$big" | awk '/^Pages:/ {print $2}')" 3
    echo "last line: $big"
else
    echo "big manual: $big not present (Debian package r-doc-pdf, or set QZ_PDF_BIG); its line is skipped"
fi
echo "ms = mean wall time of the whole process (hyperfine, 5 runs; the manual 3); cpu = user + system ms; ptt = pdftotext -raw"
echo "ratio = reader wall time / pdftotext wall time (target <= 1, the manual <= 0.5); MB = peak resident memory (target < limit); limit = 2 x file size + 50 MB"
