#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
cd "$build"
# As the test presets "dev" and "asan" run it; ctest --preset would always use
# the preset's own folder, and BUILD_DIR may name another.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${JZ_JOBS:-$(nproc)}" "$@"
