#!/usr/bin/env bash
# Builds the Debian package build/package/korvel_<version>_amd64.deb: installs the packages the
# build needs, builds the installed targets (Release) and lets CPack package the install step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
targets=(KORVEL_VST3 KORVEL_LV2 KORVEL_Standalone korvel-render)
# CLAP only when the configure step found the wrapper kit.
grep -q '^KORVEL_CLAP_HEADERS:INTERNAL=.\+' build/CMakeCache.txt && targets+=(KORVEL_CLAP)
cmake --build build --parallel "$(nproc)" --target "${targets[@]}"
cpack --config build/CPackConfig.cmake -B build/package
ls build/package/korvel_*.deb
