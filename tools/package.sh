#!/usr/bin/env bash
# Builds the Debian package build/package/korvel_<version>_amd64.deb: installs the packages the
# build needs, builds the installed targets (Release) and lets CPack package the install step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target korvel-installable
cpack --config build/CPackConfig.cmake -B build/package
ls build/package/korvel_*.deb
