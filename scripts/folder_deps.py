#!/usr/bin/env python3
"""The includes between the tree's folders, tests left out: the circles
among them, and the folders of more than 60 code files (tests included).

  scripts/folder_deps.py [ROOT] [--rows] [--why]

--rows counts each folder as the deepest row of docs/ARCHITECTURE.md that
holds it (the map's floors); --why names the includes of each arrow in a
circle. Exits 0 either way: it describes, it does not judge."""
import os
import re
import sys
from collections import defaultdict

ROOT = next((a for a in sys.argv[1:] if not a.startswith("--")), ".")
TOPS = ("platform", "hwaccess", "tvapp", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CROWDED = 60


def is_test(path):
    base = os.path.basename(path)
    return (base.endswith(("_test.cpp", "_bench.cpp")) or "_testing" in base or "/testing/" in path
            or path.startswith("fuzz/"))


def code_files():
    """Each code file's path from the root, and its folder."""
    files = {}
    for top in TOPS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith((".cpp", ".h", ".c", ".inc")):
                    path = os.path.relpath(os.path.join(folder, name), ROOT)
                    files[path] = os.path.dirname(path)
    return files


def map_rows():
    """The folders the map's table names, one or more a row."""
    rows = []
    with open(os.path.join(ROOT, "docs/ARCHITECTURE.md")) as fh:
        for line in fh:
            m = re.match(r"^\| `([^`]+)`", line)
            if m:
                rows += [p.rstrip("/") for p in m.group(1).split("`, `")]
    return rows


def circles(nodes, arrows):
    """The strongly connected groups of more than one node (Tarjan's)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in arrows[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in nodes:
        if v not in index:
            visit(v)
    return sorted(groups, key=len, reverse=True)


def main():
    files = code_files()
    place = dict(files)
    if "--rows" in sys.argv:
        rows = map_rows()

        def row_of(folder):
            held = [r for r in rows if folder == r or folder.startswith(r + "/")]
            return max(held, key=len) if held else folder

        place = {path: row_of(folder) for path, folder in files.items()}
    arrows, why = defaultdict(set), defaultdict(list)
    for path, at in place.items():
        if is_test(path):
            continue
        with open(os.path.join(ROOT, path), errors="replace") as fh:
            for line in fh:
                m = INCLUDE.match(line)
                if m and m.group(1) in place and not is_test(m.group(1)) and place[m.group(1)] != at:
                    arrows[at].add(place[m.group(1)])
                    why[(at, place[m.group(1)])].append(f"{path} -> {m.group(1)}")
    nodes = sorted(set(place.values()))
    found = circles(nodes, arrows)
    print(f"{len(nodes)} folders, {sum(len(a) for a in arrows.values())} arrows, {len(found)} circles")
    for group in found:
        print(f"circle of {len(group)}: " + ", ".join(group))
        if "--why" in sys.argv:
            for a in group:
                for b in sorted(arrows[a] & set(group)):
                    print(f"  {a} -> {b}: {len(why[(a, b)])} includes, e.g. {why[(a, b)][0]}")
    counts = defaultdict(int)
    for folder in files.values():
        counts[folder] += 1
    for folder, n in sorted(counts.items(), key=lambda c: -c[1]):
        if n > CROWDED:
            print(f"{folder}: {n} code files")


if __name__ == "__main__":
    main()
