#!/usr/bin/env bash
# Configures and builds QZ into build/ (Release with debug information), the
# test suite included (the demo may have made build/ with the programs only).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_TESTS=ON "$@" >/dev/null
cmake --build build -j"$(nproc)"
