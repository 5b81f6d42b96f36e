#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan+UBSan+libFuzzer) and runs each one
# deterministically: fixed seed, bounded number of runs, seeds from tests/data and fuzz/seeds.
#   FUZZ_RUNS   runs per target (default: the table below)
#   FUZZ_SCALE  multiplies the table's runs (default 1)
#   FUZZ_JOBS   targets run at once (default: number of cores)
#   FUZZ_EXTRA  further libFuzzer flags, e.g. "-max_total_time=3600" for long runs by hand
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
JZ_SETUP_EXTRA="clang libclang-rt-14-dev" "$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build-fuzz}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The CMakePresets.json preset "fuzz": clang, RelWithDebInfo, ASan+UBSan, no tests, no window.
  cmake -S "$root" -B "$build" --preset fuzz >&2
fi
cmake --build "$build" --parallel "$(nproc)" >&2

scale="${FUZZ_SCALE:-1}"
jobs="${FUZZ_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seed_dir() {  # target -> folder of seed inputs (a copy: libFuzzer adds to it)
  local target="$1" dir="$work/corpus-$1"
  mkdir -p "$dir"
  case "$target" in
    fuzz_jpeg) cp "$root"/fuzz/seeds/jpeg/* "$dir/" ;;
    fuzz_png) cp "$root"/fuzz/seeds/png/* "$dir/" ;;
    fuzz_bmp) cp "$root"/fuzz/seeds/bmp/* "$dir/" ;;
    fuzz_cover_url) cp "$root"/fuzz/seeds/cover_url/* "$dir/" ;;
    fuzz_verified_files) cp "$root"/fuzz/seeds/verified_files/* "$dir/" ;;
    *) find "$root/tests/data" \( -iname '*.mp3' -o -iname '*.id3' \) -size -200k -exec cp {} "$dir/" \; ;;
  esac
  echo "$dir"
}

# Runs per target, about a minute each on one core; FUZZ_SCALE multiplies them.
declare -A RUNS=(
  [fuzz_id3v2_read]=1000000 [fuzz_id3v2_short_reads]=1000000 [fuzz_id3v2_rewrite]=800000
  [fuzz_id3v1]=1500000 [fuzz_mpeg]=500000 [fuzz_jpeg]=4000000 [fuzz_png]=8000000
  [fuzz_bmp]=250000 [fuzz_cover_url]=1200000 [fuzz_verified_files]=100000)

targets=(fuzz_id3v2_read fuzz_id3v2_short_reads fuzz_id3v2_rewrite fuzz_id3v1 fuzz_mpeg fuzz_jpeg fuzz_png fuzz_bmp fuzz_cover_url fuzz_verified_files)
run_one() {
  local t="$1" corpus
  corpus="$(seed_dir "$t")"
  if "$build/fuzz/$t" -seed=1 -runs="${FUZZ_RUNS:-$(( ${RUNS[$t]} * scale ))}" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
      -dict="$root/fuzz/id3.dict" -artifact_prefix="$work/$t-" ${FUZZ_EXTRA:-} "$corpus" >"$work/$t.log" 2>&1; then
    echo "fuzz: $t passed ($(grep -o 'Done [0-9]* runs' "$work/$t.log" | tail -1))"
    touch "$work/$t.ok"
  else
    echo "fuzz: $t FAILED"; tail -40 "$work/$t.log"
  fi
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$t" &
done
wait
status=0
for t in "${targets[@]}"; do [ -f "$work/$t.ok" ] || status=1; done
exit $status
