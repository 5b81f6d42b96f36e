#!/usr/bin/env bash
# Writes the demo album (a few short MP3 files with tags, one without any tag,
# and a folder.jpg) into FOLDER, default build/demo-album, and prints its path.
# Existing demo files there are written afresh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
folder="${1:-$build/demo-album}"
"$root/scripts/build.sh" --target jacketizer-demo-album
"$build/src/app/jacketizer-demo-album" "$folder"
