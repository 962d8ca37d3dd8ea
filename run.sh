#!/usr/bin/env bash
# Sets KORVEL up on Debian 12: installs packages, builds Release, installs the VST3 and LV2
# bundles (and the CLAP plug-in, when the wrapper kit was found) for the current user and renders
# the demo clip through the plug-in into build/demo/.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what is installed and rendered; ./test.sh builds the tests and the benchmark.
cmake --build build --parallel "$(nproc)" --target korvel-installable

artefacts=build/source/KORVEL_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/KORVEL.vst3" "$HOME/.lv2/KORVEL.lv2"
cp -R "$artefacts/VST3/KORVEL.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/KORVEL.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/KORVEL.vst3 and $HOME/.lv2/KORVEL.lv2"
# Built only when the configure step found the CLAP wrapper kit.
if [ -f "$artefacts/CLAP/KORVEL.clap" ]; then
    mkdir -p "$HOME/.clap"
    cp "$artefacts/CLAP/KORVEL.clap" "$HOME/.clap/"
    echo "Installed $HOME/.clap/KORVEL.clap"
fi

mkdir -p build/demo
build/tools/korvel-render tools/demo/demo-clip.wav build/demo/demo-default.wav
build/tools/korvel-render tools/demo/demo-clip.wav build/demo/demo-shaped.wav \
    --set l_low_cut="80 Hz" --set l_lf_freq="60 Hz" --set l_lf_boost=4 --set l_hf_boost=3 \
    --set l_in_fet=On --set l_fet_input=-30 --set out_db=-1
echo "Rendered build/demo/demo-default.wav and build/demo/demo-shaped.wav"
