#!/usr/bin/env bash
# Every commit after the one named in .ci/subjects-since has a subject of at
# most 72 characters (then a blank line and a body that says why). Older
# history is left as it is. Prints each commit whose subject is longer and
# exits 1; a clone without that commit (a shallow one) checks HEAD alone.
#   scripts/check-subjects.sh [REPO]
set -euo pipefail
repo=${1:-$(dirname "$0")/..}
cd "$repo"
since=$(tr -d '[:space:]' < .ci/subjects-since)
if git cat-file -e "$since^{commit}" 2> /dev/null; then
  range="$since..HEAD"
else
  range="-1 HEAD"
fi
# Characters, not bytes: a subject may hold a "×" or a "µ".
export LC_ALL=C.UTF-8
status=0
# shellcheck disable=SC2086 # the range is one or two words on purpose
while IFS=' ' read -r hash subject; do
  if [ "${#subject}" -gt 72 ]; then
    echo "commit $hash: a subject of ${#subject} characters (at most 72): $subject"
    status=1
  fi
done < <(git log --format='%h %s' $range)
exit $status
