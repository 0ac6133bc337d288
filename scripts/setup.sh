#!/usr/bin/env bash
# The first command on a fresh Debian 12 machine. Installs what is missing, builds
# the plug-in and the project's host in Release, installs the bundle into ~/.vst3,
# then runs the main job: the installed bundle, loaded by kvhost, processes a
# generated sweep through the pattern-driven delay at 120 bpm and writes a WAV
# file, whose path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build   # the "release" preset's
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"

bundle="$HOME/.vst3/KOL-VEX.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$bundle"
cp -R "$build/KOLVEX_artefacts/Release/VST3/KOL-VEX.vst3" "$bundle"
echo "Installed $bundle"

# Factory program 3, "Stutter 1", holds the delay at zero for most of each
# 4-beat cycle, then throws it back in short steps: the rising sweep repeats
# lower notes and jumps back. Without that program, a fixed delay of one beat
# mixed with the dry sweep stands in.
kvhost="$build/tools/host/kvhost"
out="$PWD/$build/kolvex-main-job.wav"
job=(process "$bundle" --signal sweep --seconds 8 --rate 48000 --bpm 120 --block 512 --out "$out")

echo "Main job: 8 s of a sweep at 120 bpm through KOL-VEX"
if ! "$kvhost" "${job[@]}" --program 3; then
    echo "Falling back to a fixed delay of one beat"
    "$kvhost" "${job[@]}" --param min=0.25 --param mix=50%
fi
