#!/usr/bin/env bash
# Writes the README's pictures of the plug-in window into docs/: kvhost opens the
# real bundle's editor on a virtual X display, lets the plug-in play a signal and
# writes what the window shows as a PNG.
# Usage: scripts/pictures.sh [BUNDLE KVHOST]; without them it builds both in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ge 2 ]; then
    bundle=$1
    kvhost=$2
else
    bash scripts/install-deps.sh
    build=build
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" --parallel "$(nproc)" --target KOLVEX_VST3 kvhost
    bundle=$build/KOLVEX_artefacts/Release/VST3/KOL-VEX.vst3
    kvhost=$build/tools/host/kvhost
fi

# The window's size and scale also come from the per-user settings file: start without one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config"

snapshot() { xvfb-run -a -s "-screen 0 2560x2048x24" "$kvhost" snapshot "$bundle" "$@"; }
mkdir -p docs

# "Stutter 1" after 3.5 s of a sweep at 120 bpm: seven beats, so the cursor stands
# three quarters into its four-beat cycle, with the waveforms drawn behind it.
snapshot --out docs/window.png --size 640x640 --scale 1 --program 3 --signal sweep --seconds 3.5

# The audio trigger: the click opens the audio knobs (their button is at the end of the
# top row), then a click a beat in the signal restarts the pattern on every hit.
snapshot --out docs/window-audio.png --size 1000x800 --scale 1 --program 3 --param trigger=Audio \
         --click 477,27 --signal clicks --seconds 3.5
