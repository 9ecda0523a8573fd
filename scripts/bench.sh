#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs every import
# comparison, each in a process of its own, printing one line per benchmark:
#   name N ratio peak_MB growth=... [base_growth=...] [vs_<reference>=...]
# ratio: the import's median time over its baseline's at N (the same rows by
# prepared statements in one transaction through SQLite's C API, or the bare
# reader); growth: the import's median time at 4N over that at N; peak_MB:
# the benchmark process's peak resident size (getrusage).
# Options: --runs K (default 3), --only NAME, --n N, --scale K (each
# benchmark's own N divided by K, for a quick run), --no-growth (N only),
# --no-build, --build-dir DIR (an existing tree configured with
# -DQZ_BUILD_BENCH=ON, used as it is: nothing is built). Times of each run go
# to DIR/bench.log.
# Only the benchmark programs are built (not the test suite), with every core
# (QZ_BENCH_JOBS to use fewer). The timed runs are then pinned to one core
# (the last, or the list QZ_BENCH_CPUS names, as taskset takes it), so that
# the scheduler moving a run between cores does not move its times.
# The Falcon benchmark needs the PostgreSQL test cluster: it is started here
# when QZ_TEST_PGHOST is not set.
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
dir=build-bench
args=()
only=""
while [ $# -gt 0 ]; do
    case "$1" in
    --no-build) build=0 ;;
    --build-dir) dir="$2"; build=0; shift ;;
    --only) only="$2"; shift ;;
    --runs | --n | --scale) args+=("$1" "$2"); shift ;;
    --no-growth) args+=("$1") ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [ "$build" = 1 ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCH=ON -DQZ_BUILD_TESTS=OFF \
        -DQZ_DEBUG_INFO=OFF >/dev/null
    targets=()
    for src in bench/*_bench.cpp bench/*_tool.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
    cmake --build "$dir" -j"${QZ_BENCH_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
fi
pin=()
cpus="${QZ_BENCH_CPUS:-$(($(nproc) - 1))}"
if command -v taskset >/dev/null 2>&1; then
    pin=(taskset -c "$cpus")
else
    cpus="none (taskset missing)"
fi
if [ -z "${QZ_TEST_PGHOST:-}" ] && [ -f scripts/pg_test_cluster.sh ]; then
    if eval "$(bash scripts/pg_test_cluster.sh start 2>/dev/null)" && [ -n "${QZ_TEST_PGPID:-}" ]; then
        trap 'bash scripts/pg_test_cluster.sh stop "$QZ_TEST_PGPID" "$QZ_TEST_PGDIR" >/dev/null 2>&1 || true' EXIT
    fi
fi
log="$dir/bench.log"
: >"$log"
echo "# name N ratio peak_MB growth (machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), pinned to cores: $cpus)"
for prog in "$dir"/bench/*_bench; do
    [ -x "$prog" ] || continue
    for name in $("$prog" --list 2>/dev/null); do
        if [ -n "$only" ] && [ "$only" != "$name" ]; then
            continue
        fi
        if ! ${pin[@]+"${pin[@]}"} "$prog" --only "$name" ${args[@]+"${args[@]}"} 2>>"$log"; then
            echo "$name - failed (see $log)"
        fi
    done
done
