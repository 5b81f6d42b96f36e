#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on a sample file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
if [ $# -eq 0 ]; then
  set -- "$root/tests/data/sample.mp3"
fi
exec "$build/src/cli/jacketizer-cli" info "$@"
