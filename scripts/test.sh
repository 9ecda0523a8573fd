#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite. Tests
# that need a D-Bus session bus start a private one of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
