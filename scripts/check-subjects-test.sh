#!/usr/bin/env bash
# The subject check on a scratch repository: commits after the one named in
# .ci/subjects-since pass with subjects of at most 72 characters (counted as
# characters, "×" one) and fail with a longer one, named by the check;
# commits before it are not looked at.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check-subjects.sh
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
fail() {
  echo "check-subjects-test: $1"
  exit 1
}
git -C "$repo" init -q
commit() { git -C "$repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m "$1"; }
long=$(printf 'A subject that runs on past the line it should have ended on, %s' 'far too long')
commit "$long"
mkdir "$repo/.ci"
git -C "$repo" rev-parse HEAD > "$repo/.ci/subjects-since"
exact=$(printf 'x%.0s' $(seq 1 70))
commit "$exact ×"
"$check" "$repo" > "$repo/out" || fail "a subject of 72 characters, or an older long one, failed: $(cat "$repo/out")"
commit "$exact ××"
if "$check" "$repo" > "$repo/out"; then fail "a subject of 73 characters passed"; fi
grep -q "a subject of 73 characters" "$repo/out" || fail "the long subject not named: $(cat "$repo/out")"
[ "$(wc -l < "$repo/out")" -eq 1 ] || fail "more than the one long subject named: $(cat "$repo/out")"
echo "check-subjects-test: passed"
