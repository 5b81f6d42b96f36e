#!/usr/bin/env bash
# Opens the Jacketizer window under a virtual X server (Xvfb) on FOLDER, or on
# the demo album, and saves a picture of the window to OUT (default
# docs/screenshot.png). Needs xvfb, x11-utils (xwininfo) and imagemagick (import).
#   scripts/screenshot.sh [FOLDER [OUT]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
folder="${1:-}"
out="${2:-$root/docs/screenshot.png}"
JZ_SETUP_EXTRA="xvfb x11-utils imagemagick" "$root/scripts/setup.sh"
"$root/scripts/build.sh" --target jacketizer
[ -n "$folder" ] || folder="$("$root/scripts/demo_album.sh")"
mkdir -p "$(dirname "$out")"

# A free display number, the server, then the window.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
"$build/src/app/jacketizer" "$folder" &
app=$!
# The caption becomes the folder argument once the folder is loaded.
for _ in $(seq 100); do
  id="$(xwininfo -name "$folder" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)"
  if [ -n "$id" ]; then
    sleep 0.5  # let it paint
    import -window "$id" "$out"
    echo "$out"
    exit 0
  fi
  sleep 0.1
done
echo "screenshot.sh: the window did not appear" >&2
exit 1
