#!/usr/bin/env bash
# Runs the window on the sample archive under a virtual X server with a window
# manager, turns on the details view and types a filter as a person would
# (keyboard and mouse through xdotool), and saves a picture of it to
# docs/screenshot.png (or the path given). Then it clears the filter, opens
# the preview pane on the sample's picture and saves that as
# docs/screenshot-preview.png (or the second path given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
preview_out=${2:-docs/screenshot-preview.png}
scripts/install-deps.sh screenshot
scripts/build.sh release >/dev/null

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display number and reports it once the server is up.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work"
# A first start: no settings of the user's, none left behind.
export XDG_CONFIG_HOME="$work/config"
chmod 700 "$work"

openbox >"$work/wm.log" 2>&1 &
wm_pid=$!
sleep 0.5

LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb build/release/viewer/cmbviewer "$PWD/examples/sample.cmb" &
app_pid=$!

# Wait until the window is mapped, then give it a moment to paint.
win=""
for _ in $(seq 100); do
  win=$(xwininfo -root -tree 2>/dev/null | awk '/sample\.cmb/ && !w {w = $1} END {print w}')
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 1

# Focus first: Qt takes keys from the focused window only.
xdotool windowactivate --sync "$win"
xdotool windowsize --sync "$win" 460 250
xdotool windowmove --sync "$win" 20 20
sleep 0.3
xdotool key alt+v d          # 表示 → 詳細表示
sleep 0.3
xdotool key ctrl+f           # フィルタ
xdotool type --delay 60 txt
sleep 0.3
# Into the list and down to the second entry shown, so the status bar tells
# what is selected; then a click on the size header sorts by size.
xdotool key Down Down
sleep 0.3
xdotool mousemove --window "$win" 330 55 click 1
xdotool mousemove --window "$win" 450 240
sleep 0.5

mkdir -p "$(dirname "$out")"
import -window "$win" "$out"
echo "screenshot: saved $out"

# The preview: filter gone, back to index order, the pane on the picture.
xdotool windowsize --sync "$win" 600 300
xdotool key ctrl+f
sleep 0.2
xdotool key Escape           # clears and hides the filter
sleep 0.3
xdotool key alt+v i          # 表示 → インデックス順
sleep 0.3
xdotool key F3               # 表示 → プレビュー
sleep 0.3
xdotool key Home Down        # the second entry, the sample's picture
sleep 1
xdotool mousemove --window "$win" 590 290
sleep 0.3
mkdir -p "$(dirname "$preview_out")"
import -window "$win" "$preview_out"
echo "screenshot: saved $preview_out"
