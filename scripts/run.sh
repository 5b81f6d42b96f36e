#!/usr/bin/env bash
# Sets everything up, builds, and opens the Jacketizer window on FOLDER, or,
# without one, on a freshly written demo album (build/demo-album).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
if [ $# -eq 0 ]; then
  set -- "$("$root/scripts/demo_album.sh")"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on; scripts/screenshot.sh shows it under Xvfb" >&2
  exit 1
fi
exec "$build/src/app/jacketizer" "$1"
