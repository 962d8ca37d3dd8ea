#!/usr/bin/env bash
# Installs what the tests need, builds everything (Release) and runs every test with ctest,
# then fuzzes the state loader for a short while in a separate clang build with sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --timeout 900 "$@"

fuzz_seconds="${KORVEL_FUZZ_SECONDS:-20}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DKORVEL_FUZZ=ON \
    -DKORVEL_FUZZ_SECONDS="$fuzz_seconds"
cmake --build build-fuzz --target korvel_state_fuzz --parallel "$(nproc)"
ctest --test-dir build-fuzz -L fuzz --output-on-failure
