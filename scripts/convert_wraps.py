#!/usr/bin/env python3
"""Turns hand-written link-time wrappers into stand-ins (platform/testing/standin.h).

    scripts/convert_wraps.py FILE...

In each source file, every definition

    extern "C" int32_t __wrap__Z17BCM_GetNumSourcesPj(uint32_t* count) {

becomes

    VYR_STANDIN(int32_t, BCM_GetNumSources, (uint32_t* count)) {

(VYR_STANDIN_NS for a function in a namespace), every call of __real_<mangled>
becomes VYR_REAL(<name>), the __real_ declarations go (or become
VYR_REAL_DECL where the file calls a real function whose stand-in is
elsewhere), extern "C" blocks around them go, and the file includes
standin.h. It prints the mangled names it converted: delete their
-Wl,--wrap= options from the CMakeLists (the link step finds the stand-ins
itself), and let each binary link the converted file (or its support
library) as before. Build: the link step names any stand-in that replaces
nothing.
"""
import re
import subprocess
import sys

LINE = 120


def demangle(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(symbols), stdout=subprocess.PIPE, text=True, check=True).stdout
    return dict(zip(symbols, out.splitlines()))


def close_paren(text, i):
    """The index of the parenthesis that closes the one at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    raise ValueError("unbalanced parentheses")


def qualified_name(demangled):
    """`vdec::HfwEngine_HostCommand(vdec::X*, ...)` -> `vdec::HfwEngine_HostCommand`."""
    return demangled[: demangled.index("(")]


def fold(head, params, tail, indent):
    """head + (params) + tail on one line, or broken after commas."""
    params = re.sub(r"\s+", " ", params.strip())
    one = f"{indent}{head}({params}){tail}"
    if len(one) <= LINE:
        return one
    parts = [p.strip() for p in params.split(",")]
    lines, cur = [], f"{indent}{head}("
    for k, p in enumerate(parts):
        piece = p + ("," if k + 1 < len(parts) else f"){tail}")
        if len(cur) + len(piece) + 1 > LINE and cur.strip() and not cur.endswith("("):
            lines.append(cur.rstrip())
            cur = indent + "    " + piece
        else:
            cur += ("" if cur.endswith("(") else " ") + piece
    lines.append(cur)
    return "\n".join(lines)


DEF = re.compile(r'^(?P<indent>[ \t]*)(?:extern[ \t]+"C"[ \t]+)?(?P<ret>[A-Za-z_][\w:<> \t*&]*?)[ \t]*'
                 r'\b__wrap_(?P<sym>_Z\w+)[ \t]*\(', re.M)
REAL_DECL = re.compile(r'^[ \t]*(?:extern[ \t]+"C"[ \t]+)?(?P<ret>[A-Za-z_][\w:<> \t*&]*?)[ \t]*'
                       r'\b__real_(?P<sym>_Z\w+)[ \t]*\(', re.M)


def convert(path):
    text = open(path).read()
    syms = sorted(set(re.findall(r"__(?:wrap|real)_(_Z\w+)", text)))
    if not syms:
        return []
    names = demangle(syms)
    converted = []

    # The definitions.
    out, pos = [], 0
    for m in DEF.finditer(text):
        if m.start() < pos:
            continue
        sym = m.group("sym")
        open_at = m.end() - 1
        close_at = close_paren(text, open_at)
        rest = text[close_at + 1:]
        if not re.match(r"\s*\{", rest):
            continue  # a declaration: dropped below if it stays unused
        name = qualified_name(names[sym])
        params = text[open_at + 1:close_at]
        ret = " ".join(m.group("ret").split())
        if "::" in name:
            ns, bare = name.rsplit("::", 1)
            head = f"VYR_STANDIN_NS({ns}, {ret}, {bare}, "
        else:
            head = f"VYR_STANDIN({ret}, {name}, "
        out.append(text[pos:m.start()])
        # A comment line right above that only repeats the signature goes.
        prev = out[-1]
        cm = re.search(r"\n[ \t]*// (?:In place of )?" + re.escape(name.rsplit("::", 1)[-1]) + r"\s*\([^\n]*\)\.?[ \t]*\n$",
                       prev)
        if cm:
            out[-1] = prev[: cm.start() + 1]
        out.append(fold(head, params, ")", m.group("indent")))
        pos = close_at + 1
        converted.append(sym)
    out.append(text[pos:])
    text = "".join(out)

    # The real functions: declarations go, calls become VYR_REAL.
    defined_here = set(converted)
    out, pos = [], 0
    for m in REAL_DECL.finditer(text):
        if m.start() < pos:
            continue
        open_at = m.end() - 1
        close_at = close_paren(text, open_at)
        after = re.match(r"\s*;[ \t]*\n?", text[close_at + 1:])
        if not after or m.group("ret").split()[-1] in ("return", "else", "do", "throw"):
            continue  # a call
        sym = m.group("sym")
        out.append(text[pos:m.start()])
        if sym not in defined_here:
            name = qualified_name(names[sym]).rsplit("::", 1)[-1]
            ret = " ".join(m.group("ret").split())
            out.append(fold(f"VYR_REAL_DECL({ret}, {name}, ", text[open_at + 1:close_at], ")\n", ""))
        pos = close_at + 1 + after.end()
    out.append(text[pos:])
    text = "".join(out)
    text = re.sub(r"__real_(_Z\w+)", lambda m: "VYR_REAL(%s)" % qualified_name(names[m.group(1)]).rsplit("::", 1)[-1],
                  text)

    # extern "C" blocks that held them.
    start = 0
    while True:
        m = re.compile(r'^extern "C" \{[^\n]*\n', re.M).search(text, start)
        if not m:
            break
        depth, j = 1, m.end()
        while depth and j < len(text):
            if text[j] == "{":
                depth += 1
            elif text[j] == "}":
                depth -= 1
            j += 1
        body = text[m.end(): j - 1]
        if "VYR_STANDIN" not in body and "VYR_REAL" not in body:
            start = m.end()
            continue
        end_line = re.match(r"[^\n]*\n?", text[j:])
        text = text[: m.start()] + body + text[j + end_line.end():]
        start = m.start()

    # The header.
    if '#include "platform/testing/standin.h"' not in text:
        includes = list(re.finditer(r'^#include "([^"]+)"\n', text, re.M))
        stem = re.sub(r"\.(cpp|h)$", "", path.rsplit("/", 1)[-1])
        first_is_own = includes and re.sub(r"\.h$", "", includes[0].group(1).rsplit("/", 1)[-1]) == stem
        own = includes[1:] if first_is_own else includes
        spot = None
        for inc in own:
            if inc.group(1) > "platform/testing/standin.h":
                spot = inc.start()
                break
        line = '#include "platform/testing/standin.h"\n'
        if spot is None and own:
            spot = own[-1].end()
        if spot is None:
            # Only the file's own header: after the last include, a block of its own.
            last = list(re.finditer(r"^#include [<\"][^\n]*\n", text, re.M))
            spot = last[-1].end() if last else 0
            line = "\n" + line
        text = text[:spot] + line + text[spot:]
    text = re.sub(r"\n{3,}", "\n\n", text).rstrip("\n") + "\n"
    open(path, "w").write(text)
    return converted


def main(paths):
    for p in paths:
        for sym in convert(p):
            print(f"{p}\t{sym}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
