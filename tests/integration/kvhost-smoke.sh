#!/usr/bin/env bash
# kvhost end to end: "info" describes the bundle, "process" writes a 32-bit float
# WAV of the right length and prints its path, and bad arguments fail.
# Usage: kvhost-smoke.sh KVHOST BUNDLE
set -euo pipefail

kvhost=$1
bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config"   # the plug-in's settings file stays in here

fail() { echo "FAIL: $*" >&2; exit 1; }

info=$("$kvhost" info "$bundle")
for expected in "name:         KOL-VEX" "manufacturer: Qorb" "version:      1.1.8" "category:     Fx" \
                "parameters:   25 " "Audio Offset" "programs:     79" \
                "Mix                  0.0 %       100.0 %     100.0 %" "Grid                 4           48          16" \
                "Audio HighCut        20 Hz       20000 Hz    20000 Hz"; do
    grep -qF -- "$expected" <<<"$info" || fail "info lacks \"$expected\""
done

printed=$("$kvhost" process "$bundle" --signal clicks --seconds 0.5 --rate 44100 --bpm 90 --loop 0 0.5 \
          --block random:3 --double --param mix=75% --state-out "$work/state" --out "$work/out.wav")
[ "$printed" = "$work/out.wav" ] || fail "process printed \"$printed\" instead of the WAV path"
[ -s "$work/state" ] || fail "no state written"

# Checks a WAV file's header and length: IEEE float (format 3) at 32 bits.
check_wav() { # FILE CHANNELS RATE FRAMES
    local file=$1 fmt data
    fmt=$(grep -obUa 'fmt ' "$file" | head -1 | cut -d: -f1)
    data=$(grep -obUa 'data' "$file" | head -1 | cut -d: -f1)
    [ -n "$fmt" ] && [ -n "$data" ] || fail "$file has no fmt or data chunk"
    read -r format channels < <(od -An -t u2 -j $((fmt + 8)) -N 4 "$file")
    read -r rate < <(od -An -t u4 -j $((fmt + 12)) -N 4 "$file")
    read -r bits < <(od -An -t u2 -j $((fmt + 22)) -N 2 "$file")
    read -r bytes < <(od -An -t u4 -j $((data + 4)) -N 4 "$file")
    [ "$format $channels $rate $bits $bytes" = "3 $2 $3 32 $(($4 * $2 * 4))" ] \
        || fail "$file: format $format, $channels channels, $rate Hz, $bits bits, $bytes bytes"
}
check_wav "$work/out.wav" 2 44100 22050

# The saved state loads back, and a mono run writes one channel.
"$kvhost" process "$bundle" --state-in "$work/state" --mono --seconds 0.1 --out "$work/mono.wav" >/dev/null
check_wav "$work/mono.wav" 1 48000 4800

if "$kvhost" process "$bundle" --param nosuch=1 --out "$work/bad.wav" 2>/dev/null; then
    fail "an unknown parameter was accepted"
fi
[ ! -e "$work/bad.wav" ] || fail "a failed run wrote a WAV file"

# Each command takes its own options only; "snapshot" itself is tested by EditorTest.
for bad in "process --scale 2 --out $work/bad.wav" "snapshot --mono --out $work/bad.png" \
           "snapshot --size 640 --out $work/bad.png" "snapshot --host-resize 640x0 --out $work/bad.png" \
           "snapshot --click 3 --out $work/bad.png"; do
    read -r command options <<<"$bad"
    # shellcheck disable=SC2086
    if "$kvhost" "$command" "$bundle" $options 2>/dev/null; then
        fail "kvhost $bad was accepted"
    fi
done

echo "kvhost smoke test passed"
