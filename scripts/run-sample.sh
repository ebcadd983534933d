#!/usr/bin/env bash
# Installs what is missing, builds only the program this machine can show
# (the window with a display, cmbtool without one), and opens the bundled
# sample archive in it: the window, or the list of its entries.
# The test suite and the benchmarks are not built: scripts/run-tests.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run-sample: $*" >&2; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  target=cmbviewer program=build/release/viewer/cmbviewer
else
  target=cmbtool program=build/release/cli/cmbtool
fi
say "checking the packages the build needs"
scripts/install-deps.sh
if [ ! -f build/release/CMakeCache.txt ]; then
  say "configuring the release build in build/release"
  cmake --preset release >/dev/null
fi
if [ -x "$program" ]; then
  say "bringing $target up to date"
else
  say "building $target (a first build takes about a minute)"
fi
cmake --build --preset release --target "$target"
sample="$PWD/examples/sample.cmb"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  say "opening examples/sample.cmb in the window"
  exec "$program" "$sample"
fi
say "no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window" \
    "cannot open here; the entries of examples/sample.cmb are:"
exec "$program" list "$sample"
