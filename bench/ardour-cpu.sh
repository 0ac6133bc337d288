#!/usr/bin/env bash
# CPU of Ardour (utime + stime from /proc, in % of one core) with the transport
# playing a stereo track through the plug-in, in one run: the session started
# with the plug-in's window never opened, and started again with the window
# opened and closed (Ardour hides a closed plug-in window and keeps the editor),
# each ROUNDS times in turn. For each run it prints the whole process and the
# threads that serve the plug-in's messages and timers (Ardour's GUI thread and
# JUCE's own: its timer thread, and the message thread it runs until a window
# opens), which a loaded machine disturbs less; then the medians and their
# differences.
# Ardour 7.3 on a virtual X display of its own with openbox, the Dummy backend,
# a private home. Run it by hand; it is no test.
# Usage: bench/ardour-cpu.sh BUNDLE [ROUNDS] [SECONDS]
set -euo pipefail

if [ $# -lt 1 ]; then
    sed -n '2,13p' "$0"
    exit 2
fi

bundle=$(realpath "$1") rounds=${2:-3} seconds=${3:-15}
here=$(dirname "$(realpath "$0")")
lua_tool=$(command -v ardour7-lua) || { echo "needs ardour7-lua (package ardour)" >&2; exit 1; }
ardour_lib=$(sed -n 's/^export ARDOUR_DLL_PATH=//p' "$lua_tool")

work=$(mktemp -d /tmp/kolvex-ardour-cpu-XXXXXX)
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, which Xvfb picks, with openbox as the window manager.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox > /dev/null 2>&1 &
pids+=($!)

# The home of every run, kept as a template: the bundle, Ardour's scan of it
# (found by the bundle's path, so each run has its home where this one was
# made), the Dummy backend playing a sine, no first-run dialogs, and a session
# with a stereo track through the plug-in.
run=$work/run template=$work/template
export HOME=$run/home XDG_CONFIG_HOME=$run/home/.config XDG_CACHE_HOME=$run/home/.cache
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7"
ln -s "$bundle" "$HOME/.vst3/KOL-VEX.vst3"
LD_LIBRARY_PATH="$ardour_lib" timeout 60 "$ardour_lib/ardour-vst3-scanner" -q -f "$HOME/.vst3/KOL-VEX.vst3"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Wave" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
timeout 120 "$lua_tool" "$here/ardour-cpu-session.lua" "$run/session" > "$work/session.log" 2>&1 \
    || { cat "$work/session.log" >&2; exit 1; }
mv "$run" "$template"

# Says what went wrong, with a picture of the screen and Ardour's log.
fail()
{
    echo "$1: see /tmp/kolvex-ardour-cpu-failed.png and .log" >&2
    import -window root /tmp/kolvex-ardour-cpu-failed.png 2> /dev/null || true
    cp "$work/run/ardour.log" /tmp/kolvex-ardour-cpu-failed.log 2> /dev/null || true
}

# One run: a fresh copy of the template; prints the CPU figure.
measure()
{
    local scenario=$1
    rm -rf "$run"
    cp -a "$template" "$run"
    (cd "$run" && exec ardour -n -a session/cpu.ardour > "$run/ardour.log" 2>&1) &
    local pid=$! main="" plug=""

    for _ in $(seq 120); do
        main=$(xdotool search --name "^cpu - Ardour" 2> /dev/null | head -n 1) && [ -n "$main" ] && break
        sleep 0.5
    done
    [ -n "$main" ] || { fail "Ardour showed no window"; kill $pid 2> /dev/null; return 1; }
    sleep 6

    # Any dialog left (a note that the engine's device changed): OK.
    for w in $(xdotool search --onlyvisible --pid $pid 2> /dev/null); do
        [ -z "$(xdotool getwindowname "$w" 2> /dev/null)" ] && xdotool key --window "$w" Return 2> /dev/null || true
    done
    sleep 1

    # The mixer, where a double click on the plug-in's slot opens its window;
    # its window manager's close button closes it again.
    xdotool mousemove 1611 323 click 1
    sleep 3
    if [ "$scenario" = closed ]; then
        xdotool mousemove 616 466 click --repeat 2 --delay 80 1
        for _ in $(seq 40); do
            plug=$(xdotool search --onlyvisible --name "^KOL-VEX: KOL-VEX" 2> /dev/null | head -n 1) && [ -n "$plug" ] && break
            sleep 0.25
        done
        [ -n "$plug" ] || { fail "the plug-in's window did not open"; kill $pid 2> /dev/null; return 1; }
        sleep 4
        eval "$(xdotool getwindowgeometry --shell "$plug")"
        xdotool mousemove $((X + WIDTH - 12)) $((Y - 31)) click 1
        sleep 1
        xwininfo -id "$plug" 2> /dev/null | grep -q IsUnMapped || { fail "the plug-in's window did not close"; kill $pid 2> /dev/null; return 1; }
    fi

    xdotool mousemove 1900 1190
    xdotool key --window "$main" space   # play
    sleep 6

    # The GUI thread is the first; JUCE's threads carry its name.
    local threads=(/proc/$pid/task/$pid/stat) task
    for task in /proc/$pid/task/*; do
        case "$(cat "$task/comm" 2> /dev/null)" in JUCE*) threads+=("$task/stat") ;; esac
    done
    ticks() { cat "$@" 2> /dev/null | awk '{ sum += $14 + $15 } END { print sum }'; }

    local t0 g0 t1 g1 s0 s1
    t0=$(ticks /proc/$pid/stat); g0=$(ticks "${threads[@]}"); s0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks /proc/$pid/stat); g1=$(ticks "${threads[@]}"); s1=$(date +%s.%N)
    kill -0 $pid 2> /dev/null || { fail "Ardour ended while it was measured"; return 1; }

    xdotool key --window "$main" ctrl+q
    for _ in $(seq 20); do kill -0 $pid 2> /dev/null || break; sleep 0.5; done
    kill $pid 2> /dev/null || true
    wait $pid 2> /dev/null || true

    awk -v t=$((t1 - t0)) -v g=$((g1 - g0)) -v hz="$(getconf CLK_TCK)" -v a="$s0" -v b="$s1" \
        'BEGIN { printf "%.2f %.2f\n", 100 * t / hz / (b - a), 100 * g / hz / (b - a) }'
}

# A run again when one failed (a window that did not show in time on a loaded
# machine, or Ardour ending): at most three tries, each failure said on stderr.
measureAgain()
{
    local figure
    for try in 1 2 3; do
        figure=$(measure "$1") && { echo "$figure"; return 0; }
        echo "run $try of \"$1\" failed" >&2
    done
    return 1
}

never=() closed=() never_gui=() closed_gui=()
for round in $(seq "$rounds"); do
    read -r p g <<< "$(measureAgain never)"
    never+=("$p") never_gui+=("$g")
    read -r p g <<< "$(measureAgain closed)"
    closed+=("$p") closed_gui+=("$g")
    echo "round $round: never opened ${never[-1]} % (GUI and JUCE threads ${never_gui[-1]} %)," \
         "opened and closed ${closed[-1]} % (${closed_gui[-1]} %)"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
summary()
{
    awk -v what="$1" -v n="$2" -v c="$3" -v s="$seconds" 'BEGIN {
        printf "Ardour, transport playing, %s, median of %d s runs: never opened %.2f %%, closed %.2f %% of a core (closed - never %+.2f points)\n",
               what, s, n, c, c - n }'
}
summary "the whole process" "$(median "${never[@]}")" "$(median "${closed[@]}")"
summary "GUI and JUCE threads" "$(median "${never_gui[@]}")" "$(median "${closed_gui[@]}")"
