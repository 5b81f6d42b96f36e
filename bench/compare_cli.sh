#!/usr/bin/env bash
# Whole-process figures: jacketizer-cli next to small TagLib programs doing
# the same job, as a user pays for them (process start included).
#
#   bench/compare_cli.sh            # BUILD_DIR (default build-bench) must hold the bench targets
#
# - list: `jacketizer-cli list ALBUM` vs `taglib_list ALBUM` (tags and
#   playing time of the 101 files), target ours >= 2x faster; and both on
#   an empty folder, which is what starting the process costs;
# - embed of a prepared 300 x 300 JPEG into every file of a fresh copy:
#   `jacketizer-cli embed COPY --cover prepared-300.jpg --size original` vs
#   `taglib_embed COPY prepared-300.jpg`; and ours preparing the cover itself
#   from the 1500 x 1500 JPEG (--size 300), figure only;
# - peak RSS of `jacketizer-cli embed` on the album (3000 x 3000 PNG and
#   1500 x 1500 JPEG covers scaled to 300), target < 64 MiB.
# The album (the mixed layout: tags with and without room) is generated once
# into $JZ_BENCH_WORK (default $TMPDIR/jz-bench), never into the source tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
work="${JZ_BENCH_WORK:-${TMPDIR:-/tmp}/jz-bench}"
runs="${JZ_BENCH_RUNS:-5}"
cli="$build/src/cli/jacketizer-cli"
for tool in "$cli" "$build/bench/make_album" "$build/bench/taglib_list" "$build/bench/taglib_embed"; do
  [ -x "$tool" ] || { echo "compare_cli.sh: $tool missing (build the bench targets)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "compare_cli.sh: needs hyperfine (Debian package hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare_cli.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

album="$work/cli-album"
copy="$work/cli-run"
version="$("$build/bench/make_album" --generator-version)"
if [ "$(cat "$album/generator-version" 2>/dev/null)" != "$version" ]; then
  echo "generating $album ..." >&2
  rm -rf "$album"
  "$build/bench/make_album" "$album"
  echo "$version" >"$album/generator-version"
fi
mkdir -p "$work/results"
# Ours keeps the covers it prepared in its cache folder: one in the work
# folder, emptied with every fresh copy, never the user's.
# A home of the run's own: nothing of the run lands in the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
export XDG_CACHE_HOME="$work/xdg-cache"
fresh="rm -rf '$copy' '$XDG_CACHE_HOME' && cp -r '$album' '$copy' && sync -f '$copy'"

# The same on an empty folder: what starting the process costs.
mkdir -p "$work/empty"
hyperfine -N --style basic --warmup 3 --runs 20 --export-json "$work/results/list.json" \
  -n ours "$cli list $album" -n taglib "$build/bench/taglib_list $album" \
  -n ours-start "$cli list $work/empty" -n taglib-start "$build/bench/taglib_list $work/empty" >&2

hyperfine --style basic --runs "$runs" --prepare "$fresh" --export-json "$work/results/embed.json" \
  -n ours "'$cli' embed '$copy' --cover '$album/prepared-300.jpg' --size original" \
  -n taglib "'$build/bench/taglib_embed' '$copy' '$album/prepared-300.jpg'" \
  -n ours-preparing "'$cli' embed '$copy' --cover '$album/cover.jpg' --size 300" >&2

rss() {
  eval "$fresh"
  /usr/bin/time -v "$cli" embed "$copy" --cover "$1" --size 300 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}'
}
rss_png="$(rss "$album/cover.png")"
rss_jpg="$(rss "$album/cover.jpg")"
rm -rf "$copy"

python3 - "$work/results" "$rss_png" "$rss_jpg" <<'PY'
import json, sys
results, rss_png, rss_jpg = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def means(name):
    with open(f"{results}/{name}.json") as f:
        return {r["command"]: (r["mean"] * 1000, r["stddev"] * 1000) for r in json.load(f)["results"]}
def row(job, ours, peer, target, goal):
    ratio = peer[0] / ours[0]
    print(f"{job:<22} ours {ours[0]:8.1f} ms ± {ours[1]:5.1f}   TagLib {peer[0]:8.1f} ms ± {peer[1]:5.1f}   "
          f"ratio {ratio:5.2f}   target {target:<18} {'' if goal is None else 'met' if ratio >= goal else 'NOT MET'}")
l, e = means("list"), means("embed")
print()
row("list (process)", l["ours"], l["taglib"], "ours >= 2x", 2)
row("start (empty folder)", l["ours-start"], l["taglib-start"], "(figure only)", None)
row("embed (process)", e["ours"], e["taglib"], "(figure only)", None)
print(f"{'embed + preparing':<22} ours {e['ours-preparing'][0]:8.1f} ms ± {e['ours-preparing'][1]:5.1f}")
for label, kib in (("3000x3000 PNG", rss_png), ("1500x1500 JPEG", rss_jpg)):
    print(f"peak RSS embed, {label}: {kib / 1024:6.1f} MiB   target < 64 MiB   {'met' if kib < 64 * 1024 else 'NOT MET'}")
PY
