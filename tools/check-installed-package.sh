#!/usr/bin/env bash
# Installs the Debian package with apt-get, runs the public validators on the installed VST3 and
# LV2 where hosts find them, checks the programs and the CLAP file, then purges the package and
# checks that nothing of it is left. CI runs it after ./test.sh; it changes the system, so it is
# not part of ./test.sh.
#   tools/check-installed-package.sh build/package/korvel_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "$1")
validators=$(realpath -m ../shared/validators/bin)
find_tool() { command -v "$validators/$1" || command -v "$1" || { echo "$1 not found" >&2; exit 1; }; }
vst3_validator=$(find_tool vst3-validator)
checker=$(find_tool pluginval)
lv2_uri=$(sed -n 's/^set(KORVEL_LV2_URI "\([^"]*\)".*/\1/p' source/Plugin.cmake)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
remove() { "${sudo_cmd[@]}" apt-get purge -y -q korvel >/dev/null; }
trap remove EXIT

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "$deb"
installed=(/usr/lib/vst3/KORVEL.vst3/Contents/x86_64-linux/KORVEL.so /usr/lib/lv2/KORVEL.lv2/manifest.ttl
    /usr/bin/korvel /usr/bin/korvel-render /usr/share/applications/korvel.desktop)
contents=$(dpkg-deb -c "$deb")
if [[ "$contents" == *"/usr/lib/clap/KORVEL.clap"* ]]; then
    installed+=(/usr/lib/clap/KORVEL.clap)
fi
for f in "${installed[@]}"; do
    dpkg -S "$f" >/dev/null
done
korvel-render --version

"$vst3_validator" /usr/lib/vst3/KORVEL.vst3
xvfb-run -a "$checker" --strictness-level 10 --vst3validator "$vst3_validator" --validate /usr/lib/vst3/KORVEL.vst3
# An empty home, so the framework's LV2 host finds the bundle in /usr/lib/lv2 and nowhere else.
home=$(mktemp -d)
HOME=$home xvfb-run -a "$checker" --strictness-level 10 --validate "$lv2_uri"
rm -rf "$home"

trap - EXIT
remove
for f in "${installed[@]}"; do
    if [ -e "$f" ]; then
        echo "left behind after removal: $f" >&2
        exit 1
    fi
done
echo "The package installed, validated and removed cleanly."
