#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite. Tests
# that need a D-Bus session bus start a private one of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The independent MT940 reader the bank statement tests compare against,
# pinned by its lock file (the tests skip the comparison without it).
if command -v npm >/dev/null; then
  npm ci --prefix tests/oracle/mt940js --no-audit --no-fund >/dev/null ||
    echo "mt940js nie zainstalowany: porównanie z nim zostanie pominięte" >&2
fi
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
