#!/usr/bin/env bash
# Writes the same files with two builds of jacketizer-cli and compares what
# they wrote byte for byte (contents only, not mtimes): a change of the tag
# library that is meant to keep behaviour must keep every written file.
#
#   bench/same_bytes.sh OLD_CLI NEW_CLI [MAKE_LIBRARY]
#
# MAKE_LIBRARY defaults to build-bench/bench/make_library. A deterministic
# library of 20 albums plus the real MP3 files of tests/data (in a folder of
# their own, given the first album's cover) is copied twice; then, on the
# copies, the old and the new program run `embed -r`, `strip -r` and
# `embed --size original -r` in turn, and after each step every file pair is
# compared with cmp. Exit status 0 when all are identical, 1 otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 OLD_CLI NEW_CLI [MAKE_LIBRARY]" >&2; exit 2; }
old_cli="$1"
new_cli="$2"
make_library="${3:-$root/build-bench/bench/make_library}"
for tool in "$old_cli" "$new_cli" "$make_library"; do
  [ -x "$tool" ] || { echo "same_bytes.sh: $tool missing" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/jz-same-bytes.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$make_library" "$work/library" --albums 20 >/dev/null
mkdir "$work/library/fixtures"
cp "$root"/tests/data/*.mp3 "$work/library/fixtures/"
cover="$(find "$work/library" -type f \( -iname '*.jpg' -o -iname '*.png' \) | LC_ALL=C sort | head -n 1)"
[ -n "$cover" ] || { echo "same_bytes.sh: the library holds no cover picture" >&2; exit 2; }
cp "$cover" "$work/library/fixtures/front.${cover##*.}"
cp -a "$work/library" "$work/old"
cp -a "$work/library" "$work/new"

# Each program with a home of its own: settings and journals stay apart.
run() {
  local cli="$1" side="$2"
  shift 2
  local home="$work/home-$side"
  mkdir -p "$home"
  local status=0
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_STATE_HOME="$home/state" "$cli" "$@" "$work/$side" >"$work/$side.out" 2>"$work/$side.err" || status=$?
  echo "$status"
}

failed=0
step() {
  local label="$1"
  shift
  local old_status new_status
  old_status="$(run "$old_cli" old "$@")"
  new_status="$(run "$new_cli" new "$@")"
  if [ "$old_status" != "$new_status" ]; then
    echo "$label: exit status $old_status (old) vs $new_status (new)"
    failed=1
  fi
  if ! diff <(cd "$work/old" && find . -type f | LC_ALL=C sort) <(cd "$work/new" && find . -type f | LC_ALL=C sort) \
    >"$work/names.diff"; then
    echo "$label: the two trees hold different files:"
    cat "$work/names.diff"
    failed=1
  fi
  # changed: files that differ from the generated library, to show the step wrote.
  local files=0 differ=0 changed=0
  while IFS= read -r -d '' f; do
    files=$((files + 1))
    if ! cmp -s "$work/old/$f" "$work/new/$f"; then
      differ=$((differ + 1))
      [ "$differ" -le 10 ] && echo "  differs: $f"
    fi
    cmp -s "$work/old/$f" "$work/library/$f" || changed=$((changed + 1))
  done < <(cd "$work/old" && find . -type f -print0)
  [ "$differ" -eq 0 ] || failed=1
  echo "$label: $files files, $changed of them changed since generated, $differ differ between old and new," \
    "exit status $old_status/$new_status"
}

step "embed -r" embed -r -q
step "strip -r" strip -r -q
step "embed --size original -r" embed --size original -r -q

if [ "$failed" -eq 0 ]; then
  echo "identical"
else
  echo "DIFFERENT"
fi
exit "$failed"
