#!/usr/bin/env bash
# The longer campaign of generated files: every import's generator over N
# seeds more than the suite's fixed ones (from QZ_GEN_FIRST, default 1000).
# A failing seed is printed with its faults and the smallest failing file it
# could find (kept under build/generated-failures/). Usage:
#   bash scripts/generated.sh [N] [FILTER]
# FILTER narrows the tests (a gtest filter, default every "Generated*").
# Needs the build of scripts/build.sh (and the PostgreSQL test cluster for
# Falcon, started here).
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-200}"
filter="${2:-Generated*}"
pg_cluster="$PWD/scripts/pg_test_cluster.sh"
eval "$(bash "$pg_cluster" start)"
trap 'bash "$pg_cluster" stop "$QZ_TEST_PGPID" "$QZ_TEST_PGDIR"' EXIT
status=0
for t in $(find build/tests -maxdepth 3 -type f -name 'test_*' -perm -u+x | sort); do
  # Only the programs that hold generated tests.
  if ! "$t" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null | grep -q '^  '; then
    continue
  fi
  echo "--- $(basename "$t")"
  QT_QPA_PLATFORM=offscreen QZ_GEN_SEEDS="$n" "$t" --gtest_filter="$filter" --gtest_brief=1 || status=1
done
exit "$status"
