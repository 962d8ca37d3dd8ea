#!/usr/bin/env bash
# Installs the Debian 12 packages KORVEL needs to build, test and render (skips what is present).
# The last line is what the prebuilt plug-in validators load.
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config python3
    juce-modules-source libeigen3-dev libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
    lv2-dev liblilv-dev lilv-utils
    libsndfile1-dev libjack-jackd2-dev libcli11-dev
    dpkg-dev file
    xvfb xauth
    jalv jackd2 imagemagick x11-utils xdotool openbox
    clang libclang-rt-14-dev clang-format
    libpng16-16 libjpeg62-turbo libasound2 libfreetype6
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
