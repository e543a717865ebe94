#!/usr/bin/env bash
# The media target's named seeds reach each list of the scan: a full photo
# list (and the walk on for music past it), a full music list, songs, and a
# flat scan's folder records. Each seed runs alone through the replay (fuzz_media), whose
# report line gives the lists it left.
#
#   fuzz/media_seeds_test.sh FUZZ_MEDIA_BINARY CORPUS_FOLDER
set -euo pipefail
binary=$1
corpus=$2
failed=0
# seed, then the report it must give
while IFS='|' read -r seed want; do
  got=$(VYR_MEDIA_FUZZ_REPORT=1 "$binary" "$corpus/seed-$seed" 2>&1 | grep '^media fuzz: ' || true)
  if [ "$got" = "media fuzz: $want" ]; then
    echo "seed-$seed: $want"
  else
    echo "seed-$seed: wanted \"media fuzz: $want\", got \"$got\""
    failed=1
  fi
done <<'CASES'
full-photo-list|3000 photos, 0 songs, 0 photo folders, 0 music folders, photo list full yes, music list full no
full-photo-list-then-songs|3000 photos, 21 songs, 0 photo folders, 0 music folders, photo list full yes, music list full no
full-music-list|0 photos, 3000 songs, 0 photo folders, 0 music folders, photo list full no, music list full yes
album|3 photos, 3 songs, 0 photo folders, 0 music folders, photo list full no, music list full no
album-internal|2 photos, 2 songs, 0 photo folders, 0 music folders, photo list full no, music list full no
flat|1 photos, 1 songs, 2 photo folders, 2 music folders, photo list full no, music list full no
CASES
exit $failed
