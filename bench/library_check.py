#!/usr/bin/python3
"""Checks what a tool did to the benchmark library (bench/library_compare.sh).

  library_check.py snapshot LIB OUT.json      what every MP3 file of LIB holds
  library_check.py compare BEFORE.json LIB NAME [--json OUT]

A snapshot holds, per file (by its path below LIB): the ID3v2 version (none
without an ID3v2 tag), its frames read with mutagen (Debian python3-mutagen)
and reduced to their content (frame kind, description or language where the
kind has one, values; picture bodies as SHA-1; text encodings left out, so
that a UTF-16 text rewritten as UTF-8 counts as kept), the ID3v1 tag's bytes,
a hash of the audio between the tags, and the mtime and size.

compare reads LIB again and prints, for the tool NAME: the files with exactly
one front cover (APIC of type 3), with none, with more than one; the files in
which every frame other than the front cover is kept (nothing lost, nothing
changed; frames added, such as a new tag's texts from ID3v1, are counted on
their own); the frames lost by kind; the files whose ID3v2 version, ID3v1 tag
or audio bytes changed; the files whose front cover is the folder picture's
bytes unchanged; and the files written (mtime or size changed).
"""
import hashlib
import json
import os
import sys
from collections import Counter

import mutagen.id3 as id3


def mp3_files(root):
    out = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith(".mp3"):
                out.append(os.path.join(folder, name))
    return out


def tag_bounds(data):
    """(start, end) of the audio: behind the ID3v2 tag, before an ID3v1 tag."""
    start = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        size = 0
        for b in data[6:10]:
            size = size * 128 + (b & 0x7F)
        start = 10 + size + (10 if data[5] & 0x10 else 0)
    end = len(data)
    if end - start >= 128 and data[end - 128:end - 125] == b"TAG":
        end -= 128
    return start, end


def frame_key(frame):
    name = type(frame).__name__
    if isinstance(frame, id3.APIC):
        return f"APIC type={int(frame.type)} mime={frame.mime} desc={frame.desc!r} data={hashlib.sha1(frame.data).hexdigest()[:16]}"
    if isinstance(frame, (id3.COMM, id3.USLT)):
        return f"{name} lang={frame.lang} desc={frame.desc!r} text={frame.text!r}"
    if isinstance(frame, id3.TXXX):
        return f"TXXX desc={frame.desc!r} text={list(frame.text)!r}"
    if isinstance(frame, id3.PRIV):
        return f"PRIV owner={frame.owner!r} data={frame.data!r}"
    if isinstance(frame, id3.TextFrame):
        return f"{name} text={[str(t) for t in frame.text]!r}"
    return f"{name} {frame!r}"


def describe(path):
    with open(path, "rb") as f:
        data = f.read()
    st = os.stat(path)
    start, end = tag_bounds(data)
    entry = {
        "version": None,
        "frames": [],
        "v1": hashlib.sha1(data[end:]).hexdigest() if end < len(data) else None,
        "audio": hashlib.sha1(data[start:end]).hexdigest(),
        "mtime": st.st_mtime_ns,
        "size": st.st_size,
        "error": None,
    }
    if data[:3] == b"ID3":
        try:
            tags = id3.ID3(path, translate=False, load_v1=False)
            entry["version"] = f"2.{tags.version[1]}"
            entry["frames"] = [frame_key(f) for f in tags.values()]
            entry["front"] = [hashlib.sha1(f.data).hexdigest() for f in tags.getall("APIC") if int(f.type) == 3]
        except Exception as ex:  # noqa: BLE001 - reported, not fatal
            entry["error"] = str(ex)
    entry.setdefault("front", [])
    return entry


def folder_pictures(root):
    """SHA-1 of each album folder's picture files, by folder."""
    out = {}
    for folder, _dirs, files in os.walk(root):
        for name in files:
            if name.lower().endswith((".jpg", ".jpeg", ".png")):
                with open(os.path.join(folder, name), "rb") as f:
                    out.setdefault(os.path.relpath(folder, root), set()).add(hashlib.sha1(f.read()).hexdigest())
    return out


def snapshot(root):
    return {os.path.relpath(p, root): describe(p) for p in mp3_files(root)}


def compare(before, root, name):
    after = snapshot(root)
    pictures = folder_pictures(root)
    c = Counter()
    lost, added = Counter(), Counter()
    changed_versions = Counter()
    for rel, old in before.items():
        new = after.get(rel)
        c["files"] += 1
        if new is None:
            c["missing"] += 1
            continue
        if new["error"]:
            c["unreadable"] += 1
        fronts = len(new["front"])
        c["one front" if fronts == 1 else "no front" if fronts == 0 else "several fronts"] += 1
        if fronts == 1 and new["front"][0] in pictures.get(os.path.dirname(rel), ()):
            c["front is the folder picture's bytes"] += 1
        keep_old = Counter(k for k in old["frames"] if not k.startswith("APIC type=3 "))
        keep_new = Counter(k for k in new["frames"] if not k.startswith("APIC type=3 "))
        missing = keep_old - keep_new
        extra = keep_new - keep_old
        if not missing:
            c["other frames kept"] += 1
        for k in missing.elements():
            lost[k.split(" ")[0] + (" (Other picture)" if k.startswith("APIC type=0 ") else "")] += 1
        for k in extra.elements():
            added[k.split(" ")[0]] += 1
        if old["version"] != new["version"]:
            c["version changed"] += 1
            changed_versions[f"{old['version']} -> {new['version']}"] += 1
        if old["v1"] != new["v1"]:
            c["ID3v1 changed"] += 1
        if old["audio"] != new["audio"]:
            c["audio changed"] += 1
        if old["mtime"] != new["mtime"] or old["size"] != new["size"]:
            c["written"] += 1
    result = {
        "tool": name,
        "files": c["files"],
        "one_front": c["one front"],
        "no_front": c["no front"],
        "several_fronts": c["several fronts"],
        "other_frames_kept": c["other frames kept"],
        "front_is_folder_picture": c["front is the folder picture's bytes"],
        "version_changed": c["version changed"],
        "versions": dict(changed_versions),
        "id3v1_changed": c["ID3v1 changed"],
        "audio_changed": c["audio changed"],
        "unreadable": c["unreadable"],
        "missing": c["missing"],
        "written": c["written"],
        "frames_lost": dict(lost),
        "frames_added": dict(added),
    }
    return result


def print_result(r):
    print(f"check {r['tool']}: {r['files']} files: one front cover {r['one_front']}, none {r['no_front']}, "
          f"several {r['several_fronts']}; every other frame kept {r['other_frames_kept']}; "
          f"front cover = folder picture's bytes {r['front_is_folder_picture']}; written {r['written']}")
    print(f"  version changed {r['version_changed']} {r['versions'] or ''}; ID3v1 changed {r['id3v1_changed']}; "
          f"audio changed {r['audio_changed']}; unreadable {r['unreadable']}; missing {r['missing']}")
    if r["frames_lost"]:
        print("  frames lost or changed: " + ", ".join(f"{k} {v}" for k, v in sorted(r["frames_lost"].items())))
    if r["frames_added"]:
        print("  frames added: " + ", ".join(f"{k} {v}" for k, v in sorted(r["frames_added"].items())))


def main(argv):
    if len(argv) == 4 and argv[1] == "snapshot":
        with open(argv[3], "w") as f:
            json.dump(snapshot(argv[2]), f)
        return 0
    if len(argv) >= 5 and argv[1] == "compare":
        with open(argv[2]) as f:
            before = json.load(f)
        r = compare(before, argv[3], argv[4])
        print_result(r)
        if len(argv) == 7 and argv[5] == "--json":
            with open(argv[6], "w") as f:
                json.dump(r, f)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
