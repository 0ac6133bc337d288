#!/usr/bin/env bash
# Builds everything and runs every test, then the checking builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# ardour: the DAW test of tests/daw; locales: a decimal-comma C locale for the point-text tests
bash scripts/install-deps.sh ardour locales
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null \
    || echo "no de_DE.UTF-8 locale: the C-locale point-text test skips"

jobs=$(nproc)

# The window tests need an X display; every test binary runs on one Xvfb server.
on_display() { xvfb-run -a -s "-screen 0 2560x2048x24" "$@"; }
build=build-tests

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVEX_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"
on_display ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

# Checking builds of the model and the processor, without the plug-in. Release
# like the build above, so the JUCE objects come from ccache.
checking_build() {
    local dir=$1 sanitizers=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVEX_BUILD_TESTS=ON \
          -DKOLVEX_BUILD_PLUGIN=OFF -DKOLVEX_SANITIZE="$sanitizers"
    cmake --build "$dir" --parallel "$jobs"
}

# Memory errors and undefined behaviour: every model, processor and window test.
checking_build build-asan address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    on_display ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

# Data races: every model, processor and window test, the stress test among them. The
# suppressions cover JUCE's own internals only.
checking_build build-tsan thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-juce.supp" \
    on_display ctest --test-dir build-tsan --output-on-failure --parallel "$jobs"
