#!/usr/bin/env bash
# Redraws the PNG icons from resources/cmbviewer.svg. The PNGs are committed,
# so a build needs no SVG renderer; run this after changing the SVG and commit
# the result. Needs rsvg-convert (scripts/install-deps.sh icons).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null ||
  { echo "render-icons: rsvg-convert is missing (scripts/install-deps.sh icons)" >&2; exit 1; }
for size in 48 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --format png \
               --output "resources/cmbviewer-$size.png" resources/cmbviewer.svg
done
