#!/usr/bin/env bash
# Whole-library figures: `jacketizer-cli embed -r LIB` next to the peers a
# user of a real library would reach for, side by side in one run, each on an
# identical fresh copy of the generated library (make_library: 200 albums,
# 2,200 files, a front.jpg or folder.jpg in every album folder), every timed
# command pinned with `taskset -c $JZ_BENCH_CORES` (default 2,3: two cores).
#
#   bench/library_compare.sh        # BUILD_DIR (default build-bench) must hold the bench targets
#
# Timed (hyperfine, $JZ_LIB_RUNS runs each, default 3, and $JZ_LIB_RERUNS,
# default 10, for the re-run and the dry runs, which need no fresh copy; the
# fresh copy is made and synced outside the timed part):
# - ours: `jacketizer-cli embed -r COPY` (default -j), and as figures only
#   `-j 2` and `--size original` (the picture files' bytes as they are, as
#   the peers embed them; by default ours scales covers above 300 px);
# - beets 1.6: `beet -c CFG embedart -y` on a library database in a temp
#   folder filled beforehand (untimed) by `beet -c CFG import -A -C -q
#   --noincremental COPY` with the fetchart plugin finding each folder's
#   picture (filesystem source only); only the embed step is timed;
# - eyeD3 0.9: its art plugin over the library, `eyeD3 -r -P art
#   --update-tags COPY` (one process; it takes front.jpg and folder.jpg as
#   front covers);
# - kid3-cli 3.9: one process per album, `kid3-cli -c 'set
#   picture:"front.jpg" ""' *.mp3` in the album's folder (kid3_library.sh);
# - the re-run: `jacketizer-cli embed -r` again on our embedded copy, once
#   right after the embed (it verifies what the embed wrote) and then the
#   re-runs after it (time and the number of files written, by mtime and
#   size, over both), and as diagnostics
#   a dry run there (`-n`, default and original size) and `list -r`;
# - `list` of one album as whole processes: ours against taglib_list, on the
#   101-file bench album (make_album) and on one album of the library (11
#   files), both on an empty folder and qt_start (the start-up floor of a Qt
#   program), and the system calls per file of both (strace -c, album minus
#   empty folder).
# After each tool, library_check.py compares every file with the pristine
# library: exactly one front cover, every other frame kept, version, ID3v1,
# audio bytes. Copies and reports go into $JZ_BENCH_WORK (default
# $TMPDIR/jz-bench, about 2.5 GB at the peak), never into the source tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
work="${JZ_BENCH_WORK:-${TMPDIR:-/tmp}/jz-bench}"
runs="${JZ_LIB_RUNS:-3}"
cores="${JZ_BENCH_CORES:-2,3}"
py=/usr/bin/python3  # Debian's, where python3-mutagen lives
cli="$build/src/cli/jacketizer-cli"
for tool in "$cli" "$build/bench/make_library" "$build/bench/make_album" "$build/bench/taglib_list" "$build/bench/qt_start"; do
  [ -x "$tool" ] || { echo "library_compare.sh: $tool missing (build the bench targets)" >&2; exit 1; }
done
for tool in hyperfine beet eyeD3 kid3-cli taskset strace; do
  command -v "$tool" >/dev/null || { echo "library_compare.sh: needs $tool (see bench/run.sh)" >&2; exit 1; }
done
"$py" -c 'import mutagen, requests, pylast, PIL' 2>/dev/null ||
  { echo "library_compare.sh: needs python3-mutagen, python3-requests, python3-pylast, python3-pil" >&2; exit 1; }

# Every tool runs with a home of the run's own: beets keeps its library
# database and kid3-cli and eyeD3 their settings there, never in the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_STATE_HOME="$work/home/.local/state" BEETSDIR="$work/beets"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$BEETSDIR"
pin="taskset -c $cores"
lib="$work/library"
out="$work/library-results"
copy="$work/library-run"
check() { "$py" "$root/bench/library_check.py" "$@"; }
mkdir -p "$work" "$out"
version="$("$build/bench/make_library" --generator-version)"
if [ "$(cat "$work/library.version" 2>/dev/null)" != "$version" ]; then
  echo "generating $lib ..." >&2
  rm -rf "$lib"
  "$build/bench/make_library" "$lib" >&2
  echo "$version" >"$work/library.version"
fi
check snapshot "$lib" "$out/before.json"
# Ours remembers prepared covers in its cache folder: one of the run's own,
# emptied with every fresh copy, so that a first run never finds a cover of
# an earlier one and the re-run finds those of the first.
export XDG_CACHE_HOME="$work/xdg-cache"
fresh="rm -rf '$copy' '$XDG_CACHE_HOME' && cp -a '$lib' '$copy' && sync -f '$copy'"
hf() { hyperfine --style basic --runs "$runs" "$@" >&2; }
# The runs that need no fresh copy are cheap: more of them (JZ_LIB_RERUNS,
# default 10), since a re-run is short and its noise large beside it.
reruns="${JZ_LIB_RERUNS:-10}"
hf_more() { hyperfine --style basic --runs "$reruns" "$@" >&2; }

{
  echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), pinned to $cores"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "beets $(beet version 2>/dev/null | sed -n 1p | awk '{print $3}'), eyeD3 $(eyeD3 --version 2>&1 | sed -n 1p)," \
    "kid3-cli $(kid3-cli --help 2>&1 | sed -n 1p | awk '{print $2}'), hyperfine $(hyperfine --version | awk '{print $2}')"
  echo "library: $(find "$lib" -name '*.mp3' | wc -l) files in $(find "$lib" -name '*.mp3' -printf '%h\n' | sort -u | wc -l) folders, $(du -sh "$lib" | cut -f1)"
} | tee "$out/machine.txt" >&2

# Ours. The copy of the last run stays for the check and the re-run.
hf --prepare "$fresh" --export-json "$out/ours.json" -n ours "$pin '$cli' embed -r '$copy'"
check compare "$out/before.json" "$copy" ours --json "$out/check-ours.json" | tee "$out/check-ours.txt" >&2
check snapshot "$copy" "$out/embedded.json"
# The first re-run reads every file once more: what the embed wrote is
# verified by the next run, which keeps what it found for the runs after it
# (the cache folder was emptied with the fresh copy). Those read no MP3 file
# that nobody changed since.
hyperfine --style basic --runs 1 --export-json "$out/rerun-verify.json" -n rerun-verify "$pin '$cli' embed -r '$copy'" >&2
hf_more --export-json "$out/rerun.json" -n rerun "$pin '$cli' embed -r '$copy'"
check compare "$out/embedded.json" "$copy" ours-rerun --json "$out/check-rerun.json" | tee "$out/check-rerun.txt" >&2
# What the re-run costs besides writing: a dry run on the embedded copy
# (covers prepared, every tag read and compared, nothing written), at the
# default size and at original size (the cover only decoded), and the
# recursive listing (tags read, no cover).
hf_more --export-json "$out/dry.json" -n dry "$pin '$cli' embed -r -n '$copy'" \
  -n dry-original "$pin '$cli' embed -r -n --size original '$copy'" -n list-r "$pin '$cli' list -r '$copy'"
hf --prepare "$fresh" --export-json "$out/ours-j2.json" -n ours-j2 "$pin '$cli' embed -r -j 2 '$copy'"
hf --prepare "$fresh" --export-json "$out/ours-original.json" -n ours-original "$pin '$cli' embed -r --size original '$copy'"
check compare "$out/before.json" "$copy" ours-original --json "$out/check-ours-original.json" | tee "$out/check-ours-original.txt" >&2

# beets: library database and state in a temp folder; import untimed.
beets="$work/beets"
rm -rf "$beets" && mkdir -p "$beets"
cat >"$beets/config.yaml" <<EOF
directory: $copy
library: $beets/library.db
plugins: fetchart embedart
import:
  copy: no
  move: no
  write: no
  autotag: no
  incremental: no
  quiet: yes
  resume: no
fetchart:
  auto: yes
  sources: filesystem
embedart:
  auto: no
  ifempty: no
  maxwidth: 0
  compare_threshold: 0
  remove_art_file: no
EOF
beet_import="rm -f '$beets/library.db' && beet -c '$beets/config.yaml' import -A -C -q --noincremental '$copy' >/dev/null 2>&1"
hf --prepare "$fresh && $beet_import" --export-json "$out/beets.json" -n beets \
  "$pin beet -c '$beets/config.yaml' embedart -y"
check compare "$out/before.json" "$copy" beets --json "$out/check-beets.json" | tee "$out/check-beets.txt" >&2

hf --prepare "$fresh" --export-json "$out/eyed3.json" -n eyed3 "$pin eyeD3 -r -P art --update-tags '$copy'"
check compare "$out/before.json" "$copy" eyed3 --json "$out/check-eyed3.json" | tee "$out/check-eyed3.txt" >&2

hf --prepare "$fresh" --export-json "$out/kid3.json" -n kid3 "$pin '$root/bench/kid3_library.sh' '$copy'"
check compare "$out/before.json" "$copy" kid3 --json "$out/check-kid3.json" | tee "$out/check-kid3.txt" >&2
rm -rf "$copy"

# list of one album, whole processes: the 101-file bench album (as in
# compare_cli.sh) and the library's first album by name.
album="$work/cli-album"
if [ "$(cat "$album/generator-version" 2>/dev/null)" != "$("$build/bench/make_album" --generator-version)" ]; then
  rm -rf "$album" && "$build/bench/make_album" "$album" && "$build/bench/make_album" --generator-version >"$album/generator-version"
fi
small="$(find "$lib" -name '*.mp3' -printf '%h\n' | sort | sed -n 1p)"
mkdir -p "$work/empty"
# hyperfine itself pinned (its children inherit the cores), so that no
# taskset start is timed; qt_start is the start-up floor of a Qt program.
$pin hyperfine -N --style basic --warmup 5 --runs "${JZ_LIST_RUNS:-60}" --export-json "$out/list.json" \
  -n ours-101 "$cli list $album" -n taglib-101 "$build/bench/taglib_list $album" \
  -n ours-small "$cli list '$small'" -n taglib-small "$build/bench/taglib_list '$small'" \
  -n ours-start "$cli list $work/empty" -n taglib-start "$build/bench/taglib_list $work/empty" \
  -n qt-start "$build/bench/qt_start" >&2
strace -f -c -o "$out/strace-ours-album.txt" "$cli" list "$album" >/dev/null
strace -f -c -o "$out/strace-ours-empty.txt" "$cli" list "$work/empty" >/dev/null
strace -f -c -o "$out/strace-taglib-album.txt" "$build/bench/taglib_list" "$album" >/dev/null
strace -f -c -o "$out/strace-taglib-empty.txt" "$build/bench/taglib_list" "$work/empty" >/dev/null
files101="$(find "$album" -maxdepth 1 -name '*.mp3' | wc -l)"

"$py" - "$out" "$files101" <<'PY' | tee "$out/summary.txt"
import json, re, statistics, sys
out, files101 = sys.argv[1], int(sys.argv[2])
def load(name):
    with open(f"{out}/{name}.json") as f:
        return {r["command"]: r for r in json.load(f)["results"]}
def t(r):  # median seconds, and the range
    return statistics.median(r["times"]), min(r["times"]), max(r["times"])
def fmt(s):
    return f"{s * 1000:7.1f} ms" if s < 1 else f"{s:7.2f} s "
rows = {}
for n in ("ours", "rerun-verify", "rerun", "ours-j2", "ours-original", "beets", "eyed3", "kid3"):
    rows[n] = t(load(n)[n])
for n in ("dry", "dry-original", "list-r"):
    rows[n] = t(load("dry")[n])
checks = {n: json.load(open(f"{out}/check-{n}.json")) for n in ("ours", "rerun", "ours-original", "beets", "eyed3", "kid3")}
print()
print("whole library (median of the runs, min-max):")
ours = rows["ours"][0]
for n, label in (("ours", "jacketizer-cli embed -r"), ("ours-j2", "  the same, -j 2"),
                 ("ours-original", "  the same, --size original"),
                 ("beets", "beet embedart"), ("eyed3", "eyeD3 -P art"), ("kid3", "kid3-cli loop")):
    m, lo, hi = rows[n]
    ratio = "" if n.startswith("ours") else f"   ours {m / ours:5.2f}x faster"
    print(f"  {label:<30} {fmt(m)}  ({fmt(lo).strip()} - {fmt(hi).strip()}){ratio}")
fastest = min(("beets", "eyed3", "kid3"), key=lambda n: rows[n][0])
r = rows[fastest][0] / ours
print(f"  target: >= 3x faster than the fastest peer ({fastest}): {r:.2f}x  {'met' if r >= 3 else 'NOT MET'}")
m = rows["rerun"][0]
w = checks["rerun"]["written"]
print(f"  re-run on the embedded library {fmt(m)}: {ours / m:.1f}x faster than the first run "
      f"{'met' if ours / m >= 20 else 'NOT MET'} (>= 20x); files written {w} {'met' if w == 0 else 'NOT MET'} (0)")
m = rows["rerun-verify"][0]
print(f"  the first re-run after the embed {fmt(m)}: {ours / m:.1f}x (it reads every file once more to verify "
      f"what the embed wrote)")
for n, label in (("dry", "dry run (-n), embedded library"), ("dry-original", "dry run, --size original"),
                 ("list-r", "list -r, embedded library")):
    m, lo, hi = rows[n]
    print(f"  {label:<32} {fmt(m)}  ({fmt(lo).strip()} - {fmt(hi).strip()})  {ours / m:5.1f}x faster than the first run")
print()
print("checks (2,200 files each):")
for n, c in checks.items():
    print(f"  {n:<14} one front {c['one_front']}, none {c['no_front']}, several {c['several_fronts']}; "
          f"other frames kept {c['other_frames_kept']}; version changed {c['version_changed']} {c['versions'] or ''}; "
          f"ID3v1 changed {c['id3v1_changed']}; audio changed {c['audio_changed']}; written {c['written']}")
    if c["frames_lost"]:
        print("                 lost or changed: " + ", ".join(f"{k} {v}" for k, v in sorted(c["frames_lost"].items())))
    if c["frames_added"]:
        print("                 added: " + ", ".join(f"{k} {v}" for k, v in sorted(c["frames_added"].items())))
print()
l = load("list")
print("list, whole processes (hyperfine -N, mean +- stddev):")
for a, b, label in (("ours-101", "taglib-101", f"{files101}-file album"), ("ours-small", "taglib-small", "library album"),
                    ("ours-start", "taglib-start", "empty folder")):
    x, y = l[a], l[b]
    ratio = y["mean"] / x["mean"]
    target = "" if a == "ours-start" else f"  target >= 2x {'met' if ratio >= 2 else 'NOT MET'}"
    print(f"  {label:<16} ours {x['mean'] * 1000:6.2f} +- {x['stddev'] * 1000:4.2f} ms   taglib_list {y['mean'] * 1000:6.2f} +- "
          f"{y['stddev'] * 1000:4.2f} ms   {ratio:4.2f}x{target}")
q = l["qt-start"]
print(f"  {'qt_start':<16} {q['mean'] * 1000:6.2f} +- {q['stddev'] * 1000:4.2f} ms (Qt6Core loaded, a QCoreApplication made, nothing else)")
def calls(path):
    c = {}
    for line in open(path):
        p = line.split()
        if len(p) >= 5 and p[-1] != "total" and re.match(r"^[0-9.]+$", p[0]):
            c[p[-1]] = int(p[3])
    return c
print()
print(f"system calls per file of the {files101}-file album (strace -c -f, album minus empty folder):")
names = ("openat", "statx", "newfstatat", "fstat", "lseek", "read", "pread64", "fcntl", "close", "mmap", "futex")
for side in ("ours", "taglib"):
    a, e = calls(f"{out}/strace-{side}-album.txt"), calls(f"{out}/strace-{side}-empty.txt")
    print(f"  {side:<7}" + "  ".join(f"{n} {(a.get(n, 0) - e.get(n, 0)) / files101:.1f}" for n in names
                                     if a.get(n, 0) - e.get(n, 0)))
PY
