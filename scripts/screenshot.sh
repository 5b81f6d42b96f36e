#!/usr/bin/env bash
# Opens the Jacketizer window under a virtual X server (Xvfb) on FOLDER, or on
# the demo album, and saves a picture of the window to OUT (default
# docs/screenshot.png). Then it runs "Jacketize !" at original size over 100
# files with a large cover and saves the window with its progress dialog to
# PROGRESS_OUT (default docs/screenshot-progress.png). Needs xvfb, x11-utils
# (xwininfo), imagemagick (import, convert) and xdotool.
#   scripts/screenshot.sh [FOLDER [OUT [PROGRESS_OUT]]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
folder="${1:-}"
out="${2:-$root/docs/screenshot.png}"
progress_out="${3:-$root/docs/screenshot-progress.png}"
JZ_SETUP_EXTRA="xvfb x11-utils imagemagick xdotool" "$root/scripts/setup.sh"
"$root/scripts/build.sh" --target jacketizer
[ -n "$folder" ] || folder="$("$root/scripts/demo_album.sh")"
mkdir -p "$(dirname "$out")"

# A free display number, the server, then the window.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
long="$build/progress-album"
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$long"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

# The id of the window with this caption, once it is there.
window_named() {
  for _ in $(seq 100); do
    id="$(xwininfo -name "$1" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)"
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The caption becomes the folder argument once the folder is loaded.
"$build/src/app/jacketizer" "$folder" &
app=$!
id="$(window_named "$folder")" || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5  # let it paint
import -window "$id" "$out"
echo "$out"
kill "$app"
wait "$app" 2>/dev/null || true
app=""

# A long job: 100 copies of the demo tracks and a cover of noise (which PNG
# cannot compress), embedded at original size.
rm -rf "$long"
mkdir -p "$long"
demo="$("$root/scripts/demo_album.sh")"
n=0
for round in $(seq 25); do
  for track in "$demo"/0[1-4]*.mp3; do
    n=$((n + 1))
    cp "$track" "$long/$(printf '%03d' "$n") - $(basename "$track" | cut -c6-)"
  done
done
convert -size 1500x1500 xc:gray +noise Random "$long/front.png"
"$build/src/app/jacketizer" "$long" &
app=$!
id="$(window_named "$long")" || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5
# Alt+G picks the size box, Home its first item ("Originalgröße"), Alt+J is "Jacketize !".
xdotool windowfocus --sync "$id" key alt+g Home alt+j
# The progress dialog is the shown window captioned "Jacketizer" (the main
# window shows the folder; Qt's hidden leader window is 1x1).
dialog=""
for _ in $(seq 100); do
  dialog="$(xwininfo -root -tree | awk '/"Jacketizer": / && $0 !~ / 1x1\+/ { print $1; exit }')"
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "screenshot.sh: no progress dialog" >&2; exit 1; }
sleep 0.3  # let it paint
geometry="$(xwininfo -id "$id")"
x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")"
y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")"
w="$(sed -n 's/.*Width: *//p' <<<"$geometry")"
h="$(sed -n 's/.*Height: *//p' <<<"$geometry")"
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$progress_out"
echo "$progress_out"
