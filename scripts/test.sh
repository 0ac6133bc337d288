#!/usr/bin/env bash
# Builds everything and runs every test, then the checking builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# ardour: the DAW test of tests/daw; locales: a decimal-comma C locale for the point-text tests
bash scripts/install-deps.sh ardour locales
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null \
    || echo "no de_DE.UTF-8 locale: the C-locale point-text test skips"

# The house style first: it fails at once, naming the files that do not follow it.
bash scripts/check-format.sh

jobs=$(nproc)

# The window tests need an X display; every test binary runs on one Xvfb server.
on_display() { xvfb-run -a -s "-screen 0 2560x2048x24" "$@"; }
# One preset of CMakePresets.json a build: configure, build, run its tests.
build_and_test() {
    cmake --preset "$1"
    cmake --build --preset "$1" --parallel "$jobs"
    on_display ctest --preset "$1" --parallel "$jobs"
}

# Everything: unit, window, bundle and DAW tests.
build_and_test test

# Checking builds of the model, the processor and the window, without the plug-in:
# memory errors and undefined behaviour, then data races (the stress test among
# them; the suppressions cover JUCE's own internals only).
build_and_test asan
build_and_test tsan
