#!/usr/bin/env bash
# CPU the Standalone costs with no audio: utime + stime from /proc over a number of
# seconds, in % of one core, with its window at a given size, shown or unmapped, or in
# the Paint mode with the stamp following the pointer (moved by real X events about 35
# times a second over the pattern view), on a virtual X display of its own. Run it by
# hand; it is no test.
# Usage: bench/standalone-cpu.sh STANDALONE WIDTH HEIGHT [shown|unmapped|stamp] [SECONDS]
set -euo pipefail

if [ $# -lt 3 ]; then
    sed -n '2,5p' "$0"
    exit 2
fi

standalone=$1 width=$2 height=$3 state=${4:-shown} seconds=${5:-20}

if [ -z "${DISPLAY:-}" ] || [ -z "${KOLVEX_CPU_ON_DISPLAY:-}" ]; then
    KOLVEX_CPU_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 2560x2048x24" "$0" "$@"
fi

# The window's size comes from the per-user settings file.
work=$(mktemp -d)
export HOME="$work" XDG_CONFIG_HOME="$work/.config"
mkdir -p "$XDG_CONFIG_HOME/KOL-VEX"
cat > "$XDG_CONFIG_HOME/KOL-VEX/KOL-VEX.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="scale" val="1"/>
  <VALUE name="width" val="$width"/>
  <VALUE name="height" val="$height"/>
</PROPERTIES>
EOF

"$standalone" > /dev/null 2>&1 &
pid=$!
trap 'kill $pid 2> /dev/null; wait $pid 2> /dev/null; rm -rf "$work"' EXIT

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
sleep 2   # start-up work is not counted

if [ "$state" = unmapped ]; then
    xdotool windowunmap --sync "$window"
    sleep 1
fi

mover=
if [ "$state" = stamp ]; then
    # In window pixels: the editor lies 3 px right and 62 px down of the window's
    # corner (JUCE's title bar and its muted-input notice), its Paint button at
    # (15, 85, 75, 25) in it; the moves keep inside the pattern view.
    xdotool mousemove --window "$window" 56 157 click 1
    sleep 1
    # one xdotool for all the moves: starting one per move takes longer than a move
    moves=()
    span=$(( (width < height ? width : height) / 2 ))
    for ((i = 0; i < 36 * (seconds + 4); ++i)); do
        step=$((i % 200))
        moves+=(mousemove --window "$window" $((200 + span * step / 200)) $((300 + span * step / 400)) sleep 0.027)
    done
    xdotool "${moves[@]}" &
    mover=$!
    trap 'kill $mover $pid 2> /dev/null; wait $pid 2> /dev/null; rm -rf "$work"' EXIT
    sleep 1
fi

geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Map State:/ { m = $3 } END { print w " x " h ", " m }')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

before=$(ticks)
sleep "$seconds"
after=$(ticks)

awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v g="$geometry" \
    'BEGIN { printf "Standalone window %s: %.1f %% of a core over %d s\n", g, 100 * t / hz / s, s }'
