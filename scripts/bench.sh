#!/usr/bin/env bash
# Builds the benchmark programs optimised and runs each of them once. Every
# benchmark runs our code and its peer tool on the same input in one run and
# prints both times and their ratio. Test data is read from testdata/.
# At the end one table holds every benchmark's figures: each RESULT line
# they printed (docs/BENCHMARKS.md, "The results table"), its goal met or
# missed. The script fails when a benchmark exits non-zero or prints no
# figure, and when a figure measured nothing: ours not a positive number, or
# a peer's figure without its ratio (a peer that is not positive). Only the
# running set's own times have no peer ("-"), and so no ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_TESTS=OFF -DVYR_BENCH=ON > /dev/null
cmake --build "$BUILD" -j "${BENCH_JOBS:-4}" --target benchmarks
results=$(mktemp)
trap 'rm -f "$results"' EXIT
status=0
while read -r program; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  out=$(mktemp)
  code=0
  "$program" "$@" 2>&1 | tee "$out" || code=$?
  found=$(grep -c '^RESULT ' "$out" || true)
  grep '^RESULT ' "$out" | sed "s/^RESULT /RESULT program=$name /" >> "$results" || true
  [ "$code" -eq 0 ] || status=1
  [ "$code" -eq 0 ] && [ "$found" -gt 0 ] || echo "FAILED program=$name status=$code figures=$found" >> "$results"
  rm -f "$out"
done < "$BUILD/benchmarks.txt"
python3 - "$results" <<'EOF' || status=1
import sys

def fields(line):
    return dict(word.split("=", 1) for word in line.split()[1:] if "=" in word)

def verdict(r):
    goal = r.get("goal", "-")
    if goal == "-":
        return "-"
    for cond in goal.split(","):
        for op in ("<=", ">="):
            if op in cond:
                what, bound = cond.split(op, 1)
                break
        else:
            return "goal unreadable"
        try:
            value, limit = float(r.get(what, "-")), float(bound)
        except ValueError:
            return "missed"
        if not (value <= limit if op == "<=" else value >= limit):
            return "missed"
    return "met"

rows, failed = [], []
for line in open(sys.argv[1]):
    if line.startswith("RESULT "):
        r = fields(line)
        rows.append([r.get("name", "?"), r.get("ours", "-"), r.get("peer", "-"), r.get("unit", "-"),
                     r.get("ratio", "-"), r.get("goal", "-"), verdict(r), r.get("before", "-")])
    elif line.startswith("FAILED "):
        failed.append(fields(line))
head = ["figure", "ours", "peer", "unit", "ours/peer", "goal", "verdict", "before"]
widths = [max(len(str(x[i])) for x in rows + [head]) for i in range(len(head))]
print("\n== every figure, side by side (ratio: ours / peer)")
for r in [head] + rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
goals = [r for r in rows if r[6] != "-"]
print("%d figures; goals: %d met, %d missed" % (len(rows), sum(r[6] == "met" for r in goals),
                                              sum(r[6] != "met" for r in goals)))
for f in failed:
    print("%s: exit status %s, %s figures printed" % (f.get("program"), f.get("status"), f.get("figures")))
# A figure that measured nothing: ours not positive, or a peer without a ratio.
def positive(text):
    try:
        return float(text) > 0
    except ValueError:
        return False

empty = [r for r in rows if not positive(r[1]) or (r[2] != "-" and not positive(r[4]))]
for r in empty:
    print("%s: measured nothing (ours %s, peer %s, ratio %s)" % (r[0], r[1], r[2], r[4]))
sys.exit(1 if failed or empty else 0)
EOF
exit $status
