#!/usr/bin/env bash
# Installs what is missing, builds only what the window needs (and cmbtool,
# for a machine without a display), and opens the bundled sample archive in
# the window. Without a display it says so and lists the sample's entries.
# The test suite and the benchmarks are not built: scripts/run-tests.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run-sample: $*" >&2; }

say "checking the packages the build needs"
scripts/install-deps.sh
if [ ! -f build/release/CMakeCache.txt ]; then
  say "configuring the release build in build/release"
  cmake --preset release >/dev/null
fi
if [ -x build/release/viewer/cmbviewer ] && [ -x build/release/cli/cmbtool ]; then
  say "bringing cmbviewer and cmbtool up to date"
else
  say "building cmbviewer and cmbtool (a first build takes a few minutes)"
fi
cmake --build --preset release --target cmbviewer cmbtool
sample="$PWD/examples/sample.cmb"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  say "opening examples/sample.cmb in the window"
  exec build/release/viewer/cmbviewer "$sample"
fi
say "no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window" \
    "cannot open here; the entries of examples/sample.cmb are:"
build/release/cli/cmbtool list "$sample"
