#!/usr/bin/env bash
# Configures (once) and builds incrementally. BUILD_DIR, JZ_SANITIZE, JZ_WERROR tune it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
args=(-G Ninja -DJZ_SANITIZE="${JZ_SANITIZE:-OFF}" -DJZ_WERROR="${JZ_WERROR:-OFF}")
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${args[@]}" >&2
else
  cmake -S "$root" -B "$build" "${args[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${JZ_JOBS:-$(nproc)}" "$@" >&2
