#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite. Tests
# that need a D-Bus session bus start a private one of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# PostgreSQL for the tests that read a Falcon database: a private cluster,
# stopped by its pid when this script ends.
pg_cluster="$PWD/scripts/pg_test_cluster.sh"
eval "$(bash "$pg_cluster" start)"
trap 'bash "$pg_cluster" stop "$QZ_TEST_PGPID" "$QZ_TEST_PGDIR"' EXIT
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
