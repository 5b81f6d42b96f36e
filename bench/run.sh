#!/usr/bin/env bash
# Builds the benchmarks (Release, in $BUILD_DIR, default build-bench) and runs
# them all: the tag library jobs next to TagLib (library_bench, and once more
# without disk syncs as a diagnostic), cover
# preparation next to Pillow (jz_cover_bench), the whole-process figures
# (compare_cli.sh) and the whole library next to beets, eyeD3 and kid3-cli
# (library_compare.sh, pinned to two cores). Generated albums and the reports
# go into $JZ_BENCH_WORK (default $TMPDIR/jz-bench, about 4 GB at the peak),
# never into the source tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
work="${JZ_BENCH_WORK:-${TMPDIR:-/tmp}/jz-bench}"
JZ_SETUP_EXTRA="libbenchmark-dev python3-pil hyperfine time strace beets python3-requests eyed3 python3-pylast kid3-cli python3-mutagen" "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DJZ_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "${JZ_JOBS:-$(nproc)}" \
  --target library_bench jz_cover_bench make_album make_library taglib_list qt_start taglib_embed jacketizer-cli jz_bench_nosync >&2
mkdir -p "$work"
"$build/bench/library_bench" --work="$work" --benchmark_color=false | tee "$work/library_bench.txt"
# Diagnostic: the writing jobs once more with fsync turned into a no-op
# (both sides), which shows what they cost besides the disk syncs.
LD_PRELOAD="$build/bench/libjz_bench_nosync.so" "$build/bench/library_bench" --work="$work" --benchmark_color=false \
  --benchmark_filter='Embed|Remove' | tee "$work/library_bench_nosync.txt"
"$build/bench/jz_cover_bench" --benchmark_color=false | tee "$work/cover_bench.txt"
BUILD_DIR="$build" JZ_BENCH_WORK="$work" "$root/bench/compare_cli.sh" | tee "$work/compare_cli.txt"
BUILD_DIR="$build" JZ_BENCH_WORK="$work" "$root/bench/library_compare.sh" | tee "$work/library_compare.txt"
