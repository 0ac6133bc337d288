#!/usr/bin/env bash
# Writes the README's pictures of the plug-in window into docs/: kvhost opens the
# real bundle's editor on a virtual X display, clicks in it, lets the plug-in play a
# signal and writes what the window shows as a PNG.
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

# The paint strip: the "Paint" button of the tool row opens it above the view.
snapshot --out docs/window-paint.png --size 640x640 --scale 1 --program 3 --click 52,97 --signal sweep --seconds 3.5

# The sequencer: "Seq" opens it over an empty pattern, then each click in the view paints
# one step's cell at that height: flat cells first, then a start point and an end point
# (the third and fourth shapes of its tool bar); the last click, on an empty part of the
# tool bar, takes the pointer off the view.
snapshot --out docs/window-seq.png --size 640x640 --scale 1 --program 3 --click 137,97 \
         --click 34,240 --click 72,240 --click 148,330 --click 225,420 --click 301,510 \
         --click 491,300 --click 529,300 --click 606,450 \
         --click 232,132 --click 339,580 \
         --click 257,132 --click 453,250 \
         --click 330,167 --signal sweep --seconds 3.5

# The About overlay, from the settings menu. The menu is a window of its own; the clicks
# land on screen pixels, which are the picture's, as kvhost's window is at the screen's
# top left corner.
snapshot --out docs/window-about.png --size 640x640 --scale 1 --program 3 --click 612,27 --click 555,275

# The window at the settings menu's UI scale of 150 %, as the settings file keeps it; the
# size comes from the file too (640 x 640 at scale 1), so the picture is 960 x 960.
settings=$XDG_CONFIG_HOME/KOL-VEX/KOL-VEX.settings
mkdir -p "$(dirname "$settings")"
cat > "$settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="scale" val="1.5"/>
</PROPERTIES>
EOF
snapshot --out docs/window-scale.png --scale 1 --program 3 --signal sweep --seconds 3.5
rm "$settings"
