#!/usr/bin/env bash
# Installs what the tests need, builds everything (Release) and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --timeout 900 "$@"
