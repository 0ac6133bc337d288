#!/usr/bin/env bash
# Loads the built bundle in Ardour, headless on its dummy audio backend: a new
# session plays two seconds of audio through the plug-in on a stereo track with
# non-default parameters and a chosen pattern and is saved; a second run
# reopens it and checks they were restored.
# Usage: ardour-session-state.sh <bundle>. Exits 77 (skipped) without Ardour.
set -euo pipefail

bundle=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

lua_tool=$(command -v ardour7-lua || true)
if [ -z "$lua_tool" ]; then
    echo "Ardour's Lua session tool (ardour7-lua, package ardour) is not installed: skipped"
    exit 77
fi

# The wrapper script knows Ardour's library folder, where the VST3 scanner lives.
ardour_lib=$(sed -n 's/^export ARDOUR_DLL_PATH=//p' "$lua_tool")
scanner="$ardour_lib/ardour-vst3-scanner"

work=$(mktemp -d /tmp/kolvex-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Ardour's configuration, caches and plug-in folder, and the plug-in's own
# settings file, all live in the temporary home.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/KOL-VEX.vst3"

# Ardour finds VST3 plug-ins in ~/.vst3 through the cache its scanner writes.
LD_LIBRARY_PATH="$ardour_lib" timeout 60 "$scanner" -q -f "$HOME/.vst3/KOL-VEX.vst3"

status=0
for phase in save check; do
    log="$work/$phase.log"
    if ! timeout 120 "$lua_tool" "$here/session_state.lua" "$phase" "$work/session" > "$log" 2>&1; then
        echo "ardour7-lua $phase failed:"; cat "$log"; exit 1
    fi
    grep '^RESULT' "$log" || { echo "no results from $phase:"; cat "$log"; exit 1; }
    if grep -q '^RESULT FAIL' "$log"; then status=1; fi
done

# The plug-in's own state inside the session names the chosen pattern.
state=$(grep -o '<chunk>[^<]*' "$work/session/kolvex.ardour" | head -n 1 | sed 's/<chunk>//' | base64 -d | tr -d '\0')
if grep -q 'currpattern="5"' <<< "$state"; then
    echo "RESULT ok saved state holds currpattern 5"
else
    echo "RESULT FAIL saved state lacks currpattern 5"; status=1
fi

exit $status
