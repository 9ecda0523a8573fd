#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite twice:
# as built for use (build/) and built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), where any sanitizer report fails
# the test that caused it. Tests that need a D-Bus session bus start a private
# one of their own. With QZ_CI=1 (set by .ci/run) the objects carry no debug
# information, which CI never reads (the sanitizer build keeps line tables for
# its reports), and a warning of our own code fails the build (-Werror).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
extra=()
if [ -n "${QZ_CI:-}" ]; then extra+=(-DQZ_DEBUG_INFO=OFF -DQZ_WERROR=ON); fi
# Both builds first, then both runs: the compiler keeps every core busy, and
# a failure in either build is known before the long runs start.
bash scripts/build.sh "${extra[@]}"
# The sanitizer build uses clang: it compiles this code in little more than
# half the time g++ takes, and its programs run the suite faster.
# It also builds the libFuzzer targets (fuzz/), so that they keep building
# with the code they read.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${extra[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"
# The independent MT940 reader the bank statement tests compare against,
# pinned by its lock file (the tests skip the comparison without it).
if command -v npm >/dev/null; then
  npm ci --prefix tests/oracle/mt940js --no-audit --no-fund >/dev/null ||
    echo "mt940js nie zainstalowany: porównanie z nim zostanie pominięte" >&2
fi
# PostgreSQL for the tests that read a Falcon database: a private cluster,
# stopped by its pid when this script ends.
pg_cluster="$PWD/scripts/pg_test_cluster.sh"
eval "$(bash "$pg_cluster" start)"
trap 'bash "$pg_cluster" stop "$QZ_TEST_PGPID" "$QZ_TEST_PGDIR"' EXIT
# CUPS for the label-printing test: a private cupsd with a raw queue whose
# device is an IPP printer that keeps what it receives; stopped by its pids.
cups_sink="$PWD/scripts/cups_test_sink.sh"
eval "$(bash "$cups_sink" start)"
trap 'bash "$pg_cluster" stop "$QZ_TEST_PGPID" "$QZ_TEST_PGDIR"; bash "$cups_sink" stop "$QZ_TEST_CUPS_PIDS" "$QZ_TEST_CUPS_DIR"' EXIT
status=0
failed=()
# ctest keeps the list of a run's failed tests after later runs that pass.
rm -f build/Testing/Temporary/LastTestsFailed.log build-asan/Testing/Temporary/LastTestsFailed.log
# One test more than there are cores: many of them wait part of the time on a
# child program, a server or a file, and the next one fills that core.
jobs=$(($(nproc) + 1))
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300) || { status=1; failed+=(build); }
echo "--- the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 600) || { status=1; failed+=(build-asan); }
# Only the end of a long log may be kept: name what failed in either build
# there, and run it once more alone, so that its output and whether it fails
# again on an idle machine are read in the same place. A rerun that passes
# leaves the status failed.
for b in "${failed[@]}"; do
  echo "--- failed in $b:"
  cat "$b/Testing/Temporary/LastTestsFailed.log" || true
  (cd "$b" && ctest --rerun-failed --output-on-failure --timeout 600 2>&1 | tail -n 150) || true
done
exit "$status"
