#!/usr/bin/env python3
"""The link step of the test binaries and benchmarks: their link-time stand-ins.

Run as the C++ linker launcher (vyr_link_seams in cmake/Vyr.cmake):

    seams.py --cache DIR -- <compiler> <link arguments...>

1. It reads the seam records (platform/testing/standin.h) of every object and
   archive on the link line: each pairs the symbol of a real function with
   its stand-in's, both as the compiler mangled them.
2. It links with --wrap=<real> and --defsym=__wrap_<real>=<stand-in> for each
   record (-u <stand-in>: linked wherever its archive stands), and
   --defsym=<VYR_REAL name>=__real_<real> where a linked object calls the real
   function through VYR_REAL.
3. After the link it checks, with nm over everything linked, that some object
   or archive defines each real function a stand-in (or a hand-written
   -Wl,--wrap= option) replaces. A stand-in whose function no library
   defines (its name, namespace or parameter list changed) replaces nothing:
   the step names it, removes the output and fails.

The binary's seams are listed in <output>.seams (real, stand-in, where).
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

STANDIN_PREFIX = "_ZN11vyr_standin"
REAL_PREFIX = "_ZN8vyr_real"
CACHE_VERSION = 1


def expand(args):
    """The arguments with gcc's @file response files read in."""
    out = []
    for a in args:
        if a.startswith("@") and os.path.isfile(a[1:]):
            with open(a[1:]) as f:
                out.extend(expand(shlex.split(f.read())))
        else:
            out.append(a)
    return out


def link_inputs(args):
    """The objects and archives on the link line, and the hand-written --wrap symbols."""
    inputs, wraps, output = [], [], None
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-o" and i + 1 < len(args):
            output = args[i + 1]
            i += 2
            continue
        if a.startswith("-Wl,"):
            words = a[4:].split(",")
            for j, w in enumerate(words):
                if w.startswith("--wrap="):
                    wraps.append(w[len("--wrap="):])
                elif w == "--wrap" and j + 1 < len(words):
                    wraps.append(words[j + 1])
        elif not a.startswith("-") and a.endswith((".o", ".obj", ".a")) and os.path.isfile(a):
            inputs.append(a)
        i += 1
    return inputs, wraps, output


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def source_of(path, member):
    """Where a record's object came from, for messages: the source file if the
    object is one of the target's, else archive(member)."""
    if member:
        return f"{os.path.basename(path)}({member[:-2] if member.endswith('.o') else member})"
    m = re.match(r"(.*?)/?CMakeFiles/[^/]+\.dir/(.*)\.o$", path)
    if m:
        return os.path.normpath(os.path.join(m.group(1), m.group(2).replace("__/", "../")))
    return path[:-2] if path.endswith(".o") else path


def scan_seams(path):
    """The seam records of one object or archive: (real, stand-in, where)."""
    text = run(["objdump", "-rt", "-j", ".vyr_seams", path])
    records = []
    member, symbols, relocs, section = None, {}, [], None

    def flush():
        # Each record is a symbol vyr_seam_<line>_<n> whose two words are
        # relocated against the real function and the stand-in.
        starts = sorted(symbols)
        for k, start in enumerate(starts):
            end = starts[k + 1] if k + 1 < len(starts) else float("inf")
            syms = [s for off, s in relocs if start <= off < end]
            standins = [s for s in syms if s.startswith(STANDIN_PREFIX)]
            reals = [s for s in syms if not s.startswith(STANDIN_PREFIX)]
            if len(standins) != 1 or len(reals) != 1:
                continue
            line = re.search(r"vyr_seam_(\d+)_", symbols[start])
            where = source_of(path, member) + (f":{line.group(1)}" if line else "")
            records.append((reals[0], standins[0], where))

    for line in text.splitlines():
        m = re.match(r"^(\S.*?):\s+file format ", line)
        if m:
            flush()
            symbols, relocs, section = {}, [], None
            name = m.group(1)
            member = name if name != path else None
            continue
        if line.startswith("SYMBOL TABLE:"):
            section = "symbols"
            continue
        if line.startswith("RELOCATION RECORDS FOR [.vyr_seams]"):
            section = "relocs"
            continue
        parts = line.split()
        if section == "symbols" and len(parts) >= 2 and "vyr_seam_" in parts[-1]:
            symbols[int(parts[0], 16)] = parts[-1]
        elif section == "relocs" and len(parts) == 3 and re.fullmatch(r"[0-9a-f]+", parts[0]):
            relocs.append((int(parts[0], 16), parts[2]))
    flush()
    return records


def scan_symbols(path):
    """The global functions one object or archive defines, and the VYR_REAL
    names it calls."""
    defined, real_refs = set(), set()
    for line in run(["nm", "-P", "-A", path]).splitlines():
        parts = line.split()
        if len(parts) < 3:
            continue
        sym, kind = parts[1], parts[2]
        if kind in ("T", "W", "i"):
            defined.add(sym)
        elif kind == "U" and sym.startswith(REAL_PREFIX):
            real_refs.add(sym)
    return defined, real_refs


def scan(path, cache_dir):
    """Seams, defined functions and VYR_REAL names of one input; an archive's
    are kept in the cache until it changes."""
    st = os.stat(path)
    key = None
    if cache_dir and path.endswith(".a"):
        key = os.path.join(cache_dir, hashlib.sha1(os.path.abspath(path).encode()).hexdigest() + ".json")
        try:
            with open(key) as f:
                c = json.load(f)
            if c["version"] == CACHE_VERSION and c["mtime"] == st.st_mtime_ns and c["size"] == st.st_size:
                return [tuple(r) for r in c["seams"]], set(c["defined"]), set(c["real_refs"])
        except (OSError, ValueError, KeyError):
            pass
    seams = scan_seams(path)
    defined, real_refs = scan_symbols(path)
    if key:
        os.makedirs(cache_dir, exist_ok=True)
        tmp = f"{key}.{os.getpid()}"
        with open(tmp, "w") as f:
            json.dump({"version": CACHE_VERSION, "mtime": st.st_mtime_ns, "size": st.st_size, "seams": seams,
                       "defined": sorted(defined), "real_refs": sorted(real_refs)}, f)
        os.replace(tmp, key)
    return seams, defined, real_refs


def demangle(symbols):
    symbols = list(symbols)
    if not symbols:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(symbols), stdout=subprocess.PIPE, text=True).stdout
    return dict(zip(symbols, out.splitlines()))


def function_name(demangled):
    """The bare name of a demangled function: `ns::f(int)` -> `f`."""
    head = demangled.split("(", 1)[0]
    return head.rsplit("::", 1)[-1]


def main(argv):
    if len(argv) < 4 or argv[0] != "--cache" or argv[2] != "--":
        sys.stderr.write("usage: seams.py --cache DIR -- <compiler> <link arguments...>\n")
        return 2
    cache_dir, command = argv[1], argv[3:]
    inputs, wraps, output = link_inputs(expand(command[1:]))

    seams, defined, real_refs = [], set(), set()
    # An archive may stand on the line more than once.
    seen, unique = set(), []
    for p in inputs:
        if os.path.realpath(p) not in seen:
            seen.add(os.path.realpath(p))
            unique.append(p)
    for path in unique:
        s, d, r = scan(path, cache_dir)
        seams.extend(s)
        defined |= d
        real_refs |= r

    errors = []
    by_real = {}
    for real, standin, where in seams:
        if real in by_real:
            errors.append((where, f"a second stand-in for {{{real}}}: the first is at {by_real[real][1]}"))
        by_real.setdefault(real, (standin, where))

    # -u: the stand-in's object (and the real function's, where it is called)
    # is linked even when it lies in an archive before its callers.
    extra = []
    for real, (standin, where) in sorted(by_real.items()):
        extra += [f"-Wl,--wrap={real}", f"-Wl,--defsym=__wrap_{real}={standin}", f"-Wl,-u,{standin}"]
        real_call = REAL_PREFIX + standin[len(STANDIN_PREFIX):]
        if real_call in real_refs and real in defined:
            extra += [f"-Wl,--defsym={real_call}=__real_{real}", f"-Wl,-u,{real}"]

    status = subprocess.call(command + extra)

    # The check: every function a stand-in replaces is defined by something
    # the binary links.
    for real, (standin, where) in sorted(by_real.items()):
        if real not in defined:
            errors.append((where, "stand-in {%s} replaces nothing: no linked library defines {%s}" % (standin, real)))
    for real in sorted(set(wraps) - set(by_real)):
        if real not in defined:
            errors.append((output, "-Wl,--wrap=%s replaces nothing: no linked library defines {%s}" % (real, real)))

    if errors:
        names = {n for _, text in errors for n in re.findall(r"\{(\S+?)\}", text)}
        bare = {function_name(d) for d in demangle(names).values()}
        # Functions of the same name that the libraries do define (a changed
        # parameter list shows there).
        alike = {}
        for sym in defined:
            if sym.startswith((STANDIN_PREFIX, REAL_PREFIX, "__wrap_", "__real_")):
                continue
            for b in bare:
                if f"{len(b)}{b}" in sym:
                    alike.setdefault(b, []).append(sym)
        shown = demangle(names | {s for v in alike.values() for s in v})
        for where, text in errors:
            syms = re.findall(r"\{(\S+?)\}", text)
            msg = f"{where}: error: " + re.sub(r"\{(\S+?)\}", lambda m: shown.get(m.group(1), m.group(1)), text)
            b = function_name(shown.get(syms[-1], syms[-1])) if syms else None
            if "replaces nothing" in text and alike.get(b):
                msg += "; the libraries define " + ", ".join(sorted(shown[s] for s in alike[b]))
            sys.stderr.write(msg + "\n")
        if any("replaces nothing" in text for _, text in errors):
            sys.stderr.write(f"{output}: error: a stand-in must have its function's name and parameter list "
                             "(platform/testing/standin.h)\n")
        if output and os.path.exists(output):
            os.remove(output)
        return 1

    if status == 0 and output:
        listing_path = output + ".seams"
        if by_real:
            listing = demangle(by_real)
            with open(listing_path, "w") as f:
                for real, (standin, where) in sorted(by_real.items()):
                    f.write(f"{real}\t{standin}\t{where}\t{listing.get(real, real)}\n")
        elif os.path.exists(listing_path):
            os.remove(listing_path)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
