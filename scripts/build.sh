#!/usr/bin/env bash
# Configures (once) and builds incrementally: the CMakePresets.json preset
# "dev", or "asan" when JZ_SANITIZE=ON, in BUILD_DIR (default build/, as
# before the presets: .ci/run names build-sanitize/ itself). JZ_WERROR=ON
# treats warnings as errors.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
preset=dev
case "${JZ_SANITIZE:-OFF}" in ON|on|On|1|TRUE|true|True|YES|yes|Yes|Y|y) preset=asan ;; esac
args=(-S "$root" -B "$build" --preset "$preset" -DJZ_WERROR="${JZ_WERROR:-OFF}")
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake "${args[@]}" >&2
else
  cmake "${args[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${JZ_JOBS:-$(nproc)}" "$@" >&2
