#!/usr/bin/env python3
"""The board root is the set's whole world: product code opens, makes, renames, removes and lists files only through
the board's file layer (platform/fs), which works beneath descriptors of the root and makes every file it writes
fresh. This check reads what each product object of a build calls (its undefined symbols, nm) and fails on a call
that names a host path: open, fopen, std::ofstream, rename, unlink, mkdir, opendir, std::filesystem's changes and
listings and their kin. Calls on descriptors (openat, renameat, fdopendir ...) are the layer's way and pass.

Product code is every source under tvapp/, hwaccess/ and platform/ but platform/fs itself, tests and test support
(*_test.cpp, *_testing.cpp, testing/ folders) and benchmarks (*_bench.cpp, programs of their own). Every exception is
a line of scripts/file_calls_allowed.txt: the source, the call, and why it may name a host path.

    check_file_calls.py BUILD_DIR [--source-dir DIR] [--allowed FILE]

Exit 0 when every call is the layer's or listed; 1 with a line per call that is not, and per listed exception that
its source no longer makes (a source this build did not compile is not looked at).
"""
import argparse
import os
import re
import subprocess
import sys

# The C library's calls that name a path to open, make, rename, remove or list.
C_CALLS = {
    "open", "open64", "__open_2", "__open64_2", "creat", "creat64", "fopen", "fopen64", "freopen", "freopen64",
    "opendir", "scandir", "scandir64", "ftw", "ftw64", "nftw", "nftw64", "rename", "unlink", "remove", "rmdir",
    "mkdir", "mkfifo", "mknod", "__xmknod", "symlink", "link", "truncate", "truncate64", "chmod", "chown", "lchown",
    "utime", "utimes", "mkstemp", "mkstemp64", "mkostemp", "mkostemp64", "mkdtemp", "tmpnam", "tempnam",
    "posix_spawn_file_actions_addopen",
}
# The C++ library's: streams opened by name, std::filesystem's changes and listings (its looks, such as exists and
# status, are no opens and pass).
CXX_CALLS = [
    (re.compile(r"^std::basic_(ofstream|ifstream|fstream)<char, std::char_traits<char> >::(basic_\w+|open)\("),
     lambda m: "std::" + m.group(1)),
    (re.compile(r"^std::basic_filebuf<char, std::char_traits<char> >::open\("), lambda m: "std::filebuf::open"),
    (re.compile(r"^std::filesystem::(?:__cxx11::)?(create_directories|create_directory|create_directory_symlink|"
                r"create_symlink|create_hard_link|copy_file|copy_symlink|copy|remove_all|remove|rename|resize_file|"
                r"permissions|last_write_time|directory_iterator|recursive_directory_iterator)\b"),
     lambda m: "std::filesystem::" + m.group(1)),
]
SCOPE = ("tvapp/", "hwaccess/", "platform/")
OUT_OF_SCOPE = ("platform/fs/",)
OBJECT = re.compile(r"^(?P<dir>.*?)/?CMakeFiles/[^/]+\.dir/(?P<rest>.+)\.o$")


def product_source(source):
    if not source.startswith(SCOPE) or source.startswith(OUT_OF_SCOPE):
        return False
    name = os.path.basename(source)
    if "/testing/" in source or re.search(r"_(test|testing|bench)\.(cpp|cc|c)$", name):
        return False
    return True


def call_of(symbol):
    if symbol in C_CALLS:
        return symbol
    for pattern, name in CXX_CALLS:
        m = pattern.match(symbol)
        if m:
            return name(m)
    return None


def objects(build_dir, source_dir):
    """(object, source) of each product object of the build, its source relative to the tree."""
    for top, dirs, files in os.walk(build_dir):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(".o"):
                continue
            path = os.path.join(top, f)
            m = OBJECT.match(os.path.relpath(path, build_dir))
            if not m:
                continue
            source = os.path.normpath(os.path.join(m.group("dir"), m.group("rest")))
            if product_source(source) and os.path.isfile(os.path.join(source_dir, source)):
                yield path, source


def calls(paths):
    """{object: set of calls} from nm's undefined symbols, demangled, many objects a run."""
    found = {p: set() for p in paths}
    for i in range(0, len(paths), 200):
        batch = paths[i:i + 200]
        out = subprocess.run(["nm", "-u", "-C", "-A"] + batch, check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            # "file.o:         U symbol"
            head, sep, tail = line.partition(": ")
            if not sep:
                head, _, tail = line.partition(":")
            symbol = tail.strip()
            if symbol.startswith("U "):
                symbol = symbol[2:].strip()
            call = call_of(symbol)
            if call and head in found:
                found[head].add(call)
    return found


def read_allowed(path):
    """{(source, call): reason}, and the lines that are no exception."""
    allowed, bad = {}, []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            m = re.match(r"^(\S+)\s+(\S+?):\s+(\S.*)$", text)
            if not m:
                bad.append(f"{path}:{n}: not \"SOURCE CALL: REASON\": {text}")
                continue
            allowed[(m.group(1), m.group(2))] = m.group(3)
    return allowed, bad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--source-dir", default=os.path.dirname(here))
    parser.add_argument("--allowed", default=os.path.join(here, "file_calls_allowed.txt"))
    args = parser.parse_args()
    allowed, problems = read_allowed(args.allowed)
    pairs = list(objects(args.build_dir, args.source_dir))
    if not pairs:
        print(f"check_file_calls: no product object in {args.build_dir}: build it first")
        return 1
    found = calls([p for p, _ in pairs])
    made = {}  # source: calls, over every object built of it
    for path, source in pairs:
        made.setdefault(source, set()).update(found[path])
    for source in sorted(made):
        for call in sorted(made[source]):
            if (source, call) not in allowed:
                problems.append(f"{source}: {call} names a host path outside platform/fs: call the board's file layer "
                                f"(bfs::), or list the exception with its reason in "
                                f"{os.path.relpath(args.allowed, args.source_dir)}")
    for (source, call) in sorted(allowed):
        if source in made and call not in made[source]:
            problems.append(f"{source}: {call} is listed as an exception but no longer called: take its line out")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
