#!/usr/bin/env bash
# kid3_library.sh LIB: the kid3-cli loop of bench/library_compare.sh. One
# kid3-cli process per album folder (every folder below LIB that holds MP3
# files), run in that folder, setting its picture file (the first of
# front.jpg, folder.jpg, cover.jpg that exists) as the files' picture:
#   kid3-cli -c 'set picture:"front.jpg" ""' *.mp3
set -euo pipefail
find "$1" -type f -iname '*.mp3' -printf '%h\0' | sort -zu | while IFS= read -r -d '' album; do
  for name in front.jpg folder.jpg cover.jpg; do
    if [ -f "$album/$name" ]; then
      (cd "$album" && kid3-cli -c "set picture:\"$name\" \"\"" ./*.mp3 >/dev/null)
      break
    fi
  done
done
