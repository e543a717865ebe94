#!/usr/bin/env python3
"""Our own mutation run: small faults put into the product code one at a time,
each run against the test entries that link the code it changes.

  scripts/mutate.py plan   [options]   prints the campaign's mutants
  scripts/mutate.py run    [options]   runs the campaign (resumes where it stopped)
  scripts/mutate.py report [options]   writes the report from the results so far

A mutant changes one line of product code (never a test, a test support file,
a fuzz target or a benchmark) by one of the faults tests most often let
through:

  cmp_flip    a comparison flipped at its boundary (< and <=, > and >=, == and !=)
  clamp_drop  a bound dropped: `a < b ? a : b`, std::min, std::max or std::clamp left as the value
  guard_drop  an early-return guard removed (`if (...) return ...;`, or its body made dead)
  const_step  one table row's value, a shift's bit position or a mask's bit moved by one
  stmt_drop   a state change skipped: an assignment or a call statement removed
  arg_swap    two neighbouring arguments of a call swapped
  loop_step   a loop off by one: its start one later or its bound one earlier

The campaign samples them with a seed (the same seed and tree give the same
mutants) from every folder under hwaccess/, platform/ and tvapp/: each group
of QUOTAS gets its count, spread first over every folder of the group, then by
the folders' sizes. The run works in a copy of the tree of its own (WORK/w<N>/tree,
built in WORK/w<N>/build, by default the sanitized test build without debug
information), so the developer's tree and builds are never touched.

Before the first mutant it builds the tree once more with gcc's coverage
(WORK/cov) and runs every ctest entry once, each with a GCOV_PREFIX of its
own, and gcov reads the lines each ran: the entries' times and passes and
every line's entries are kept in WORK/coverage-<commit>.json.gz (with a
digest of the uncommitted change, if any), made again only for a new tree.
An entry that fails unmutated is left out.

For each mutant: the entries that ran its line unmutated run one by one,
those whose test sources share the most folders with the changed file
first, fastest first among equals, each after ninja has rebuilt just its
binaries, until one fails; a line that no entry runs survives at once,
unbuilt. A line that holds no code gcov counts (a table's row, a constant,
a declaration) runs the entries whose binaries link the file instead (from
ninja's graph: the inputs of each test binary, its dependency log for
headers), the nearest --link-entries of them. A mutant is caught (by the first failing entry),
caught by a time-out (an entry ran past its bound), survived (every entry
passed, or no entry runs or links the code), unfinished (its builds and
entries passed until --mutant-bound seconds were spent), did not build, or
equivalent (an item of the report's hand-kept list says why it changes
nothing). The changed file is restored after every mutant, on Ctrl-C too,
and at the start of a run after a run that was killed.

Results are appended to WORK/results.jsonl, so that a stopped campaign goes on
where it stopped; the report (docs/MUTATION.md) is rewritten after each
mutant. Its list of equivalent mutants is kept by hand and carried into every
new report. With --again the survivors and the unfinished run once more, on
the tree as it is now (once their tests are written): their new results take
the old ones' places.
"""
import argparse
import glob
import gzip
import hashlib
import json
import os
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import defaultdict

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOTS = ("hwaccess", "platform", "tvapp")
CODE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp")
NOT_PRODUCT = re.compile(r"(_test\.\w+$|_testing\.\w+$|(^|/)testing/|(^|/)fuzz/|_bench\.\w+$)")

# The campaign's mutants per group (a folder and everything below it that no
# longer group takes): about a quarter do not build (two swapped arguments of
# different types, a variable left unused), so each group draws enough for at
# least eight that do, and the campaign for more than 200.
QUOTAS = (("hwaccess/hkd", 34), ("hwaccess/lld", 12), ("hwaccess/hfw", 14), ("hwaccess/uapi", 2), ("platform", 26),
          ("tvapp/chiplib", 44), ("tvapp/BCM", 14), ("tvapp/TMW", 40), ("tvapp/gui", 40), ("tvapp/media", 10),
          ("tvapp/tuning_server", 12), ("tvapp/tuning", 6), ("tvapp/graphics", 6), ("tvapp", 4))

# The sanitized Debug test build of scripts/test-build.sh, without debug
# information: the same code, a third of the disk and quicker links.
CONFIG = ("-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVYR_SANITIZE=ON "
          "-DVYR_TESTS=ON -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
# The build that tells which entries run which lines: gcc's coverage, without
# the sanitizers (they change no line a test runs), with the sources' absolute
# paths in its notes, and warnings left warnings (the coverage's code gives
# gcc's flow analysis false alarms of its own). {exit_counts} is the object
# of EXIT_COUNTS, compiled with --coverage-abi ({abi}), which CMake's first
# test of the compilers links too: their flags carry the same ABI.
COVERAGE_CONFIG = ("-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVYR_TESTS=ON "
                   "-DVYR_WERROR=OFF "
                   "'-DCMAKE_C_FLAGS={abi} --coverage -fprofile-abs-path' '-DCMAKE_CXX_FLAGS={abi} --coverage -fprofile-abs-path' "
                   "'-DCMAKE_EXE_LINKER_FLAGS=--coverage {exit_counts}' -DCMAKE_SHARED_LINKER_FLAGS=--coverage "
                   "-DCMAKE_MODULE_LINKER_FLAGS=--coverage -DCMAKE_C_COMPILER_LAUNCHER=ccache "
                   "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
# A process that ends by _exit (a forked child, the set's two processes)
# writes no counts: the coverage build links its own _exit and _Exit, which
# write them first.
EXIT_COUNTS = r"""/* The coverage build's _exit and _Exit: the counts first, then the end. */
#include <sys/syscall.h>
#include <unistd.h>

void __gcov_dump(void);

void _exit(int status) {
  __gcov_dump();
  for (;;) syscall(SYS_exit_group, status);
}

void _Exit(int status) { _exit(status); }
"""
# What scripts/test-build.sh gives the tests.
TEST_ENV = {"ASAN_OPTIONS": "abort_on_error=1", "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}

KINDS = {
    "cmp_flip": "comparison flipped at a boundary",
    "clamp_drop": "bound check dropped",
    "guard_drop": "bound check dropped",
    "const_step": "table row or bit position changed",
    "stmt_drop": "state change skipped",
    "arg_swap": "two arguments swapped",
    "loop_step": "loop off by one",
}
OPERATORS = tuple(KINDS)
COV = -1  # the coverage build, in the Work's place of a worker

# ---------------------------------------------------------------------------
# Finding the mutants of a file


def blank(chars, start, end):
    for k in range(start, end):
        chars[k] = " "


def masked_lines(lines):
    """Each line with its comments and the insides of its string and character
    literals blanked (so that the columns stay those of the line), and whether
    it is code a mutant may change (not a preprocessor line)."""
    out = []
    in_block = False
    raw_end = None
    continued = False
    for line in lines:
        chars = list(line)
        n = len(line)
        preprocessor = continued or (not in_block and raw_end is None and line.lstrip().startswith("#"))
        continued = preprocessor and line.endswith("\\")
        i = 0
        while i < n:
            if in_block:
                j = line.find("*/", i)
                end = n if j < 0 else j + 2
                blank(chars, i, end)
                in_block = j < 0
                i = end
                continue
            if raw_end is not None:
                j = line.find(raw_end, i)
                end = n if j < 0 else j + len(raw_end)
                blank(chars, i, end)
                raw_end = None if j >= 0 else raw_end
                i = end
                continue
            if line.startswith("//", i):
                blank(chars, i, n)
                break
            if line.startswith("/*", i):
                in_block = True
                blank(chars, i, i + 2)
                i += 2
                continue
            c = line[i]
            before = line[i - 1] if i else " "
            if c == "R" and line.startswith('R"', i) and not (before.isalnum() or before == "_"):
                m = re.match(r'R"([^()\\\s]{0,16})\(', line[i:])
                if m:
                    raw_end = ")" + m.group(1) + '"'
                    blank(chars, i, i + len(m.group(0)))
                    i += len(m.group(0))
                    continue
            if c == '"' or (c == "'" and not (before.isalnum() or before == "_")):
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                blank(chars, i + 1, min(j, n))
                i = j + 1
                continue
            i += 1
        out.append(("".join(chars), preprocessor))
    return out


def matching(text, start, opening="(", closing=")"):
    """The index of the bracket that closes the one at `start`, or -1."""
    depth = 0
    for k in range(start, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closing:
            depth -= 1
            if depth == 0:
                return k
    return -1


def balanced(text):
    depth = {"(": 0, "[": 0, "{": 0}
    pairs = {")": "(", "]": "[", "}": "{"}
    for c in text:
        if c in depth:
            depth[c] += 1
        elif c in pairs:
            depth[pairs[c]] -= 1
            if depth[pairs[c]] < 0:
                return False
    return not any(depth.values())


def split_args(text, start, end):
    """The top-level arguments between the brackets at start and end, as
    (from, to) spans of text without their surrounding blanks."""
    spans = []
    depth = 0
    at = start + 1
    for k in range(start + 1, end + 1):
        c = text[k]
        if c in "([{":
            depth += 1
        elif c in ")]}" and k < end:
            depth -= 1
        if (c == "," and depth == 0) or k == end:
            a, b = at, k
            while a < b and text[a] == " ":
                a += 1
            while b > a and text[b - 1] == " ":
                b -= 1
            spans.append((a, b))
            at = k + 1
    return spans


KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert", "assert",
            "case", "do", "else", "delete", "new", "throw", "catch", "static_cast", "reinterpret_cast",
            "const_cast", "dynamic_cast", "defined", "offsetof", "alignas", "noexcept", "typeid", "co_return"}
# Calls whose only effect is console or diagnostic output (a word of their
# name is one of these): removing one changes what is printed, not what the
# set does.
DIAGNOSTIC = {"print", "printf", "fprintf", "printk", "puts", "console", "log", "trace", "dbg", "debug", "report",
              "dump", "warn", "raw"}
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)(?![\w.])")
SIMPLE = r"[A-Za-z_][\w]*(?:(?:\.|->|::)[A-Za-z_]\w*)*(?:\[[^\[\]]*\])?|\d\w*"
TERNARY = re.compile(r"(?<![\w.>])(?P<a>" + SIMPLE + r") (?P<op><=|>=|<|>) (?P<b>" + SIMPLE + r") \? (?P<x>" + SIMPLE +
                     r") : (?P<y>" + SIMPLE + r")(?![\w(\[.])")
ASSIGN = re.compile(r"^\*?[A-Za-z_]\w*(?:(?:\.|->|::)[A-Za-z_]\w*|\[[^\[\]]*\]|\(\))*"
                    r" (?:=|\+=|-=|\*=|/=|%=|\|=|&=|\^=|<<=|>>=) .+;$")
STEP = re.compile(r"^(?:(?:\+\+|--)[A-Za-z_][\w.\->\[\]]*|[A-Za-z_][\w.\->\[\]]*(?:\+\+|--));$")
CALL = re.compile(r"^(?:[A-Za-z_]\w*(?:::|\.|->))*(?P<name>[A-Za-z_]\w*)(?:<[\w:, *]*>)?\(")
COND = re.compile(r"^(?P<var>[\w.\->\[\]]+) (?P<op><=|>=|<|>|!=) (?P<bound>.+)$")


def diagnostic(name):
    words = re.split(r"_|::|\.|->|(?<=[a-z0-9])(?=[A-Z])", name)
    return any(w.lower() in DIAGNOSTIC for w in words if w)


# A parameter declaration (`const char* name`, `uint32_t count`) rather than an argument.
PARAMETER = re.compile(r"^(?:(?:const|volatile|unsigned|signed|struct|enum) )*[\w:]+(?:<[^<>]*>)?[*& ]+ ?[*&]*\w+$")


def is_constant(text):
    return bool(re.fullmatch(r"\d\w*|k[A-Z]\w*|[A-Z][A-Z0-9_]+|(?:\w+::)+k[A-Z]\w*", text))


def stepped_number(token, suffix, step=1):
    """The literal `token` (hex or decimal) plus `step`, in its own format."""
    if token.lower().startswith("0x"):
        value = int(token, 16) + step
        if value < 0:
            return None
        digits = token[2:]
        text = format(value, "0%dx" % len(digits))
        if digits.upper() == digits and any(c.isalpha() for c in digits):
            text = text.upper()
        return token[:2] + text + suffix
    value = int(token) + step
    if value < 0:
        return None
    return str(value) + suffix


def neighbour_bit(token, suffix):
    """A mask or bit constant with one bit moved: a single bit to its
    neighbour above (below for the top bit), a wider mask without its top bit."""
    value = int(token, 16)
    if value == 0:
        return None
    if value & (value - 1) == 0:
        value = value << 1 if value < 0x80000000 else value >> 1
    else:
        value &= ~(1 << (value.bit_length() - 1))
    digits = token[2:]
    text = format(value, "0%dx" % len(digits))
    if digits.upper() == digits and any(c.isalpha() for c in digits):
        text = text.upper()
    return token[:2] + text + suffix


def stable_pick(count, *key):
    """A pick among `count` that depends on `key` alone (not on the run)."""
    digest = hashlib.sha1("\0".join(str(k) for k in key).encode()).digest()
    return int.from_bytes(digest[:4], "little") % count


def previous_code(masked, index):
    """The last non-blank code line before `index`, stripped ('' at the top)."""
    for k in range(index - 1, -1, -1):
        text = masked[k][0].strip()
        if text and not masked[k][1]:
            return text
    return ""


def starts_statement(masked, index):
    return previous_code(masked, index).endswith((";", "{", "}", ":"))


def mutants_of_line(path, lines, masked, i):
    """The mutants of line i (0-based) as (operator, column, new line)."""
    line = lines[i]
    code, preprocessor = masked[i]
    if preprocessor or not code.strip():
        return []
    if re.search(r"\b(static_assert|assert)\s*\(|__attribute__", code) or "clang-format" in line:
        return []
    found = []
    indent = line[:len(line) - len(line.lstrip())]
    stripped = code.strip()
    guarded = re.match(r"^(?:\} else )?if \(.*\) ([\w:.>-]+)\(.*\);$", stripped)
    if guarded and diagnostic(guarded.group(1)):
        return []  # a condition that only decides what is printed

    def change(op, start, end, text):
        if line[start:end] != code[start:end]:
            return  # the span holds a string or comment
        new = line[:start] + text + line[end:]
        if new != line:
            found.append((op, start, new))

    # Comparisons flipped at their boundary: binary operators stand between
    # blanks in the house style, templates' brackets do not.
    flips = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
    for m in re.finditer(r"(?<= )(<=|>=|==|!=|<|>)(?= )", code):
        change("cmp_flip", m.start(), m.end(), flips[m.group(1)])

    # A bound dropped: the clamp's value left alone.
    for m in TERNARY.finditer(code):
        a, b, x, y = m.group("a", "b", "x", "y")
        # The clamp is a whole operand: nothing binds to its ends.
        whole = (re.search(r"(^|[(=,\[{?:]|\breturn)\s*$", code[:m.start()])
                 and re.match(r"\s*($|[),;\]}:])", code[m.end():]))
        if {a, b} == {x, y} and a != b and whole:
            value = b if is_constant(a) and not is_constant(b) else a
            change("clamp_drop", m.start(), m.end(), value)
    for m in re.finditer(r"\bstd::(min|max|clamp)(?:<[\w:]+>)?\(", code):
        close = matching(code, m.end() - 1)
        if close < 0:
            continue
        args = split_args(code, m.end() - 1, close)
        if len(args) < 2:
            continue
        texts = [code[a:b] for a, b in args]
        pick = 0 if m.group(1) == "clamp" or not is_constant(texts[0]) or is_constant(texts[1]) else 1
        change("clamp_drop", m.start(), close + 1, line[args[pick][0]:args[pick][1]])

    # An early-return guard removed: the whole line, or its body made dead.
    if stripped.startswith("if (") and starts_statement(masked, i):
        open_at = code.index("if (") + 3
        close = matching(code, open_at)
        rest = code[close + 1:].strip() if close > 0 else ""
        if re.fullmatch(r"(return\b.*|continue|break);", rest) and balanced(code):
            found.append(("guard_drop", open_at, indent))
        elif rest == "{":
            body = []
            for k in range(i + 1, min(i + 8, len(lines))):
                text = masked[k][0].strip()
                if text == "}":
                    if body and re.match(r"(return\b|continue;|break;)", body[-1]):
                        change("guard_drop", open_at + 1, close, "false")
                    break
                if text.startswith("}"):
                    break
                if text:
                    body.append(text)

    # A table row's value, a shift's bit position, a mask's or a bit
    # constant's bit moved by one.
    for m in re.finditer(r"(?<= )(?:<<|>>)=? (0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)(?![\w.])", code):
        value = int(m.group(1), 0)
        if value <= 31:
            moved = str(value + 1 if value < 31 else value - 1) + m.group(2)
            change("const_step", m.start(1), m.end(2), moved)
    for m in re.finditer(r"(?<= )(?:&|\||\^|&=|\|=|\^=) (0[xX][0-9A-Fa-f]+)([uUlL]*)(?![\w.])", code):
        moved = neighbour_bit(m.group(1), m.group(2))
        if moved:
            change("const_step", m.start(1), m.end(2), moved)
    m = re.match(r"^\s*(?:(?:static |inline )*constexpr [\w:<>, ]+ k\w+|[A-Za-z_]\w*) = (0[xX][0-9A-Fa-f]+)([uUlL]*)[;,]?$",
                 code)
    if m and int(m.group(1), 16) and int(m.group(1), 16) & (int(m.group(1), 16) - 1) == 0:
        change("const_step", m.start(1), m.end(2), neighbour_bit(m.group(1), m.group(2)))
    numbers = [n for n in NUMBER.finditer(code) if code[:n.start()].count("[") == code[:n.start()].count("]")]
    if (len(numbers) >= 3 and "," in code and (stripped.startswith("{") or stripped.endswith((",", "},", "};")))
            and not re.search(r"[A-Za-z_]\w*\(", code)):
        n = numbers[stable_pick(len(numbers), path, i, "row")]
        stepped = stepped_number(n.group(1), n.group(2))
        if stepped:
            change("const_step", n.start(), n.end(), stepped)

    # A state change skipped: an assignment or a call that is a whole
    # statement of its own line.
    if stripped.endswith(";") and balanced(stripped) and starts_statement(masked, i):
        call = CALL.match(stripped)
        if ASSIGN.match(stripped) or STEP.match(stripped):
            found.append(("stmt_drop", len(indent), indent))
        elif call and call.group("name") not in KEYWORDS and not diagnostic(stripped.split("(")[0]):
            close = matching(stripped, call.end() - 1)
            if close == len(stripped) - 2:
                found.append(("stmt_drop", len(indent), indent))

    # Two neighbouring arguments swapped.
    for m in re.finditer(r"(?<!\w)([A-Za-z_]\w*)(?:<[\w:, *]*>)?\(", code):
        if m.group(1) in KEYWORDS or diagnostic(m.group(1)):
            continue
        close = matching(code, m.end() - 1)
        if close < 0:
            continue
        args = split_args(code, m.end() - 1, close)
        texts = [code[a:b] for a, b in args]
        if any(PARAMETER.match(t) for t in texts):
            continue  # a declaration's parameters
        pairs = [k for k in range(len(args) - 1)
                 if texts[k] and texts[k + 1] and texts[k] != texts[k + 1]
                 and not any(c in texts[k] + texts[k + 1] for c in "\"'{")
                 and not re.search(r"\w<|<\w", texts[k] + texts[k + 1])]
        if not pairs:
            continue
        k = pairs[stable_pick(len(pairs), path, i, m.start(), "swap")]
        (a0, a1), (b0, b1) = args[k], args[k + 1]
        if line[a0:b1] != code[a0:b1]:
            continue
        swapped = line[:a0] + line[b0:b1] + line[a1:b0] + line[a0:a1] + line[b1:]
        found.append(("arg_swap", a0, swapped))

    # A loop off by one: it starts one later, or ends one earlier (counted
    # loops only: a step of ++, -- or += on the counter).
    for m in re.finditer(r"\bfor \(", code):
        close = matching(code, m.end() - 1)
        parts = code[m.end():close].split(";") if close > 0 else []
        if len(parts) != 3:
            continue
        init, cond, step = parts
        counter = re.fullmatch(r"[\w:<> ]*?\b(\w+) = (.+)", init.strip())
        if not counter or not re.fullmatch(r"(\+\+|--)(\w+)|(\w+)(\+\+|--)|(\w+) [-+]= .+", step.strip()):
            continue
        var, start = counter.group(1), counter.group(2)
        at = m.end() + init.rindex(start)
        if start.isdigit():
            change("loop_step", at, at + len(start), str(int(start) + 1))
        elif re.fullmatch(SIMPLE, start):
            change("loop_step", at, at + len(start), start + " + 1")
        bound = COND.match(cond.strip())
        if bound and bound.group("var") == var and not re.search(r"&&|\|\||\?", bound.group("bound")):
            limit = bound.group("bound")
            at = m.end() + len(init) + 1 + cond.index(limit, cond.index(bound.group("op")))
            later = bound.group("op") in ("<", "<=", "!=")
            if limit.isdigit():
                moved = int(limit) - 1 if later else int(limit) + 1
                if moved >= 0:
                    change("loop_step", at, at + len(limit), str(moved))
            elif re.fullmatch(SIMPLE + r"(?:\(\))?", limit):
                change("loop_step", at, at + len(limit), limit + (" - 1" if later else " + 1"))
            else:
                change("loop_step", at, at + len(limit), "(" + limit + ")" + (" - 1" if later else " + 1"))
    return found


def read_lines(path):
    with open(path, "rb") as fh:
        data = fh.read()
    return data, data.decode("latin-1").split("\n")


def mutants_of_file(tree, rel):
    """Every mutant of a product file, in the file's order."""
    _, lines = read_lines(os.path.join(tree, rel))
    masked = masked_lines(lines)
    # The lines of a check the compiler makes (static_assert) or a debug build's assert.
    checks = set()
    for i, (code, _) in enumerate(masked):
        if re.search(r"\b(static_assert|assert)\s*\(", code):
            depth, k = 0, i
            while k < len(masked):
                checks.add(k)
                depth += masked[k][0].count("(") - masked[k][0].count(")")
                if depth <= 0:
                    break
                k += 1
    result = []
    for i in range(len(lines)):
        if i in checks:
            continue
        seen = set()
        for op, col, new in mutants_of_line(rel, lines, masked, i):
            if new in seen:
                continue
            seen.add(new)
            result.append(make_mutant(rel, i + 1, op, col, lines[i], new))
    return result


def make_mutant(rel, line, op, col, before, after):
    key = "\0".join((rel, str(line), op, str(col), before, after))
    return {"id": hashlib.sha1(key.encode("latin-1")).hexdigest()[:12], "file": rel, "line": line, "op": op,
            "col": col, "before": before, "after": after}


# ---------------------------------------------------------------------------
# The campaign's sample


def tracked_files(tree):
    if os.path.exists(os.path.join(tree, ".git")):
        out = subprocess.run(["git", "-C", tree, "ls-files", "-z"], check=True, capture_output=True).stdout
        return sorted(p for p in out.decode().split("\0") if p)
    files = []
    for folder, dirs, names in os.walk(tree):
        dirs[:] = sorted(d for d in dirs if d not in (".git", "build"))
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), tree))
    return sorted(files)


def product_files(tree, roots):
    return [p for p in tracked_files(tree)
            if p.endswith(CODE_SUFFIXES) and p.split("/")[0] in roots and not NOT_PRODUCT.search(p)]


def group_of(rel, quotas):
    best = None
    for prefix, _ in quotas:
        if rel.startswith(prefix + "/") and (best is None or len(prefix) > len(best)):
            best = prefix
    return best


def sample(tree, roots, quotas, seed):
    """The campaign's mutants: per group its quota, first one in each folder
    (in a shuffled order), then folders drawn by their number of mutants; in a
    folder an operator first, then one of its mutants; one mutant a line."""
    rng = random.Random(seed)
    by_group = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
    for rel in product_files(tree, roots):
        group = group_of(rel, quotas)
        if group is None:
            continue
        for m in mutants_of_file(tree, rel):
            by_group[group][os.path.dirname(rel)][m["op"]].append(m)
    plan = []
    for group, quota in quotas:
        folders = by_group.get(group, {})
        names = sorted(folders)
        rng.shuffle(names)
        used_lines = set()

        def draw(folder):
            ops = sorted(op for op, ms in folders[folder].items() if ms)
            while ops:
                op = ops[rng.randrange(len(ops))]
                candidates = [m for m in folders[folder][op] if (m["file"], m["line"]) not in used_lines]
                folders[folder][op] = candidates
                if not candidates:
                    ops.remove(op)
                    continue
                m = candidates.pop(rng.randrange(len(candidates)))
                used_lines.add((m["file"], m["line"]))
                return dict(m, group=group)
            return None

        chosen = []
        for folder in names:
            if len(chosen) == quota:
                break
            m = draw(folder)
            if m:
                chosen.append(m)
        while len(chosen) < quota:
            weights = [sum(len(ms) for ms in folders[f].values()) for f in names]
            if not any(weights):
                break
            m = draw(rng.choices(names, weights)[0])
            if m:
                chosen.append(m)
        plan += chosen
    return plan


def only_mutants(tree, names):
    """The mutants that FILE:LINE:OPERATOR[:N] name (the N-th of them on the line, from 1)."""
    plan = []
    for name in names:
        parts = name.split(":")
        rel, line, op = parts[0], int(parts[1]), parts[2]
        nth = int(parts[3]) if len(parts) > 3 else 1
        hits = [m for m in mutants_of_file(tree, rel) if m["line"] == line and m["op"] == op]
        if len(hits) < nth:
            sys.exit("mutate: no mutant %s (the line has %d of that operator)" % (name, len(hits)))
        plan.append(dict(hits[nth - 1], group=os.path.dirname(rel) or "."))
    return plan


# ---------------------------------------------------------------------------
# The work folder: the tree's copies, their builds, the build's graph


class Work:
    def __init__(self, args):
        self.args = args
        self.root = os.path.abspath(args.work)
        self.workers = args.workers
        self.results_path = os.path.join(self.root, "results.jsonl")
        self.lock = threading.Lock()
        # The workers' builds share the build's jobs.
        self.build_slots = threading.BoundedSemaphore(args.workers)
        self.build_jobs = max(1, args.jobs // args.workers)
        self.stop = threading.Event()
        self.skip = re.compile(args.skip_entry) if args.skip_entry else None
        self.active = {}  # worker -> running process
        os.makedirs(os.path.join(self.root, "logs"), exist_ok=True)

    # Worker w's copy and build; COV (-1) is the coverage build's.
    def home(self, w):
        return os.path.join(self.root, "cov" if w == COV else "w%d" % w)

    def tree(self, w):
        return os.path.join(self.home(w), "tree")

    def build(self, w):
        return os.path.join(self.home(w), "build")

    def env(self, w):
        env = dict(os.environ)
        env.update(TEST_ENV)
        env["CCACHE_BASEDIR"] = self.home(w)
        env["CCACHE_NOHASHDIR"] = "1"
        env["VYR_FONT_STORE"] = os.path.join(self.build(w), "board-fonts")
        return env

    def say(self, text):
        with self.lock:
            print(time.strftime("%H:%M:%S"), text, flush=True)

    # -- restoring what a mutant changed

    def backup_path(self, w):
        return os.path.join(self.home(w), "restore.json")

    def remember(self, w, path, data):
        with open(self.backup_path(w) + ".part", "w") as fh:
            json.dump({"path": path, "data": data.decode("latin-1")}, fh)
        os.replace(self.backup_path(w) + ".part", self.backup_path(w))

    def restore(self, w):
        """Puts back the file a mutant of worker w changed, if it is not yet."""
        backup = self.backup_path(w)
        if not os.path.exists(backup):
            return
        with open(backup) as fh:
            saved = json.load(fh)
        data = saved["data"].encode("latin-1")
        with open(saved["path"], "rb") as fh:
            same = fh.read() == data
        if not same:
            with open(saved["path"], "wb") as fh:
                fh.write(data)
        os.remove(backup)

    # -- the copies of the tree and their builds

    def sync(self, w):
        """Makes worker w's tree a copy of the developer's tracked files
        (copying only what differs, so that its build stays up to date)."""
        tree = self.tree(w)
        for rel in tracked_files(self.args.tree):
            src = os.path.join(self.args.tree, rel)
            dst = os.path.join(tree, rel)
            if os.path.islink(src) or not os.path.isfile(src):
                continue
            with open(src, "rb") as fh:
                data = fh.read()
            if os.path.exists(dst):
                with open(dst, "rb") as fh:
                    if fh.read() == data:
                        continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(dst, "wb") as fh:
                fh.write(data)
            shutil.copymode(src, dst)

    def configure(self, w):
        """Configures worker w's build, again when its options changed."""
        build = self.build(w)
        config = self.args.config
        if w == COV:
            config = self.args.coverage_config.replace("{exit_counts}", self.exit_counts()).replace(
                "{abi}", self.args.coverage_abi)
        known = os.path.join(self.home(w), "config.txt")
        if os.path.exists(os.path.join(build, "build.ninja")) and (
                not os.path.exists(known) or open(known).read() == config):
            return
        cmd = ["cmake", "-S", self.tree(w), "-B", build, "-G", "Ninja"] + shlex.split(config)
        run_logged(cmd, os.path.join(self.root, "logs", "configure-%s.log" % os.path.basename(self.home(w))),
                   self.env(w), "configure")
        with open(known, "w") as fh:
            fh.write(config)

    def exit_counts(self):
        """The coverage build's own _exit, compiled for the build's ABI."""
        source = os.path.join(self.home(COV), "exit_counts.c")
        made = source[:-2] + ".o"
        os.makedirs(self.home(COV), exist_ok=True)
        if os.path.exists(made) and os.path.exists(source) and open(source).read() == EXIT_COUNTS:
            return made
        with open(source, "w") as fh:
            fh.write(EXIT_COUNTS)
        run_logged(["cc", "-c", "-O1", "-o", made, source] + shlex.split(self.args.coverage_abi),
                   os.path.join(self.root, "logs", "exit-counts.log"), self.env(COV), "the coverage build's _exit")
        return made

    def drop_programs(self, w, programs):
        for program in programs:
            path = os.path.join(self.build(w), program)
            if os.path.exists(path):
                os.remove(path)

    def build_all(self, w, targets=()):
        run_logged(["ninja", "-C", self.build(w), "-j", str(self.args.jobs)] + list(targets),
                   os.path.join(self.root, "logs", "build-%s.log" % os.path.basename(self.home(w))), self.env(w),
                   "the unmutated build")


def run_logged(cmd, log, env, what):
    with open(log, "w") as fh:
        r = subprocess.run(cmd, stdout=fh, stderr=subprocess.STDOUT, env=env)
    if r.returncode != 0:
        with open(log) as fh:
            tail = fh.read()[-4000:]
        sys.exit("mutate: %s failed (%s):\n%s" % (what, log, tail))


def ninja_lines(build, *args):
    out = subprocess.run(["ninja", "-C", build, "-t"] + list(args), check=True, capture_output=True).stdout
    return out.decode(errors="replace").splitlines()


def read_graph(work, w):
    """Which binaries and archives hold each source (by its path in the
    tree), and the ctest entries with the binaries and archives each runs;
    read from a build when it is whole (ctest names a binary only once it
    exists)."""
    build, tree = work.build(w), work.tree(w)
    outputs = {}
    for line in ninja_lines(build, "targets", "all"):
        target, _, rule = line.rpartition(": ")
        if "EXECUTABLE_LINKER" in rule or "STATIC_LIBRARY_LINKER" in rule:
            outputs[target] = rule
    # The headers each object was compiled with, from ninja's dependency log.
    headers = defaultdict(set)
    obj = None
    for line in ninja_lines(build, "deps"):
        if line and not line.startswith(" "):
            obj = line.split(":")[0]
        elif line.strip() and obj:
            dep = os.path.normpath(os.path.join(build, line.strip()))
            if dep.startswith(tree + "/"):
                headers[obj].add(os.path.relpath(dep, tree))
    entries = {}
    shown = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                                      capture_output=True).stdout)
    for test in shown["tests"]:
        used = []
        for arg in test.get("command") or []:
            if arg.startswith(build + "/") and os.path.relpath(arg, build) in outputs:
                used.append(os.path.relpath(arg, build))
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        entries[test["name"]] = {"uses": used, "timeout": float(props.get("TIMEOUT", 1500))}
    holders = defaultdict(set)
    near = defaultdict(set)
    for target in sorted({u for e in entries.values() for u in e["uses"]}):
        for line in ninja_lines(build, "inputs", target):
            path = os.path.normpath(os.path.join(build, line))
            if path.startswith(tree + "/"):
                rel = os.path.relpath(path, tree)
                holders[rel].add(target)
                if re.search(r"_test\.\w+$", rel):
                    near[target].add(os.path.dirname(rel))
            elif line.endswith(".o"):
                for header in headers.get(line, ()):
                    holders[header].add(target)
    programs = sorted(t for t, rule in outputs.items() if "EXECUTABLE_LINKER" in rule)
    return {"holders": {k: sorted(v) for k, v in holders.items()}, "entries": entries, "programs": programs,
            "near": {k: sorted(v) for k, v in near.items()}}


def nearness(graph, name, rel):
    """How many leading folders the changed file shares with the nearest
    test source of the entry's binaries: the tests beside the code first."""
    folder = os.path.dirname(rel).split("/")
    best = 0
    for target in graph["entries"][name]["uses"]:
        for near in graph["near"].get(target, ()):
            parts = near.split("/")
            depth = 0
            while depth < min(len(parts), len(folder)) and parts[depth] == folder[depth]:
                depth += 1
            best = max(best, depth)
    return best


def entries_for(graph, rel):
    """The ctest entries that run code of `rel`, and the binaries and archives they run."""
    holders = set(graph["holders"].get(rel, ()))
    names = sorted(n for n, e in graph["entries"].items() if holders & set(e["uses"]))
    targets = sorted({u for n in names for u in graph["entries"][n]["uses"]})
    return names, targets


# ---------------------------------------------------------------------------
# The unmutated run with coverage: which entries run which lines


def tree_key(tree, report):
    """The tree's commit, and a digest of its tracked files' changes when it
    has any (of every file when it is no clone); the report, which each
    mutant rewrites, is left out."""
    if os.path.exists(os.path.join(tree, ".git")):
        head = subprocess.run(["git", "-C", tree, "rev-parse", "HEAD"], capture_output=True, text=True)
        diff = subprocess.run(["git", "-C", tree, "diff", "HEAD", "--binary", "--", ".",
                               ":(exclude)" + os.path.relpath(report, tree)], capture_output=True)
        if head.returncode == 0:
            key = head.stdout.strip()[:12]
            return key + ("-" + hashlib.sha1(diff.stdout).hexdigest()[:10] if diff.stdout else "")
    digest = hashlib.sha1()
    for rel in tracked_files(tree):
        path = os.path.join(tree, rel)
        if os.path.isfile(path) and path != os.path.abspath(report):
            digest.update(rel.encode() + b"\0")
            with open(path, "rb") as fh:
                digest.update(fh.read())
    return "files-" + digest.hexdigest()[:12]


def covered_lines(run_dir, tree):
    """The lines a run executed and the lines that hold code, per source (by
    its path in the tree), from the .gcda files gcov wrote under run_dir (its
    GCOV_PREFIX): each beside a link to its object's .gcno, read by gcov."""
    gcdas = []
    for folder, _, names in os.walk(run_dir):
        for name in names:
            if name.endswith(".gcda"):
                path = os.path.join(folder, name)
                gcno = path[len(run_dir):-len(".gcda")] + ".gcno"
                if os.path.exists(gcno):
                    os.symlink(gcno, path[:-len(".gcda")] + ".gcno")
                    gcdas.append(path)
    ran, code = defaultdict(set), defaultdict(set)
    for k in range(0, len(gcdas), 200):
        out = subprocess.run(["gcov", "--json-format", "--stdout"] + gcdas[k:k + 200], capture_output=True,
                             cwd=run_dir).stdout
        for text in out.decode(errors="replace").splitlines():
            if not text.startswith("{"):
                continue
            report = json.loads(text)
            for f in report.get("files", ()):
                # Relative to the compiler's folder where ccache made the
                # paths under its base folder relative.
                path = os.path.normpath(os.path.join(report.get("current_working_directory", run_dir), f["file"]))
                if not path.startswith(tree + "/"):
                    continue
                rel = os.path.relpath(path, tree)
                for line in f.get("lines", ()):
                    code[rel].add(line["line_number"])
                    if line["count"]:
                        ran[rel].add(line["line_number"])
    return ran, code, len(gcdas)


def coverage(work, graph, order):
    """Every entry once on the unmutated coverage build, each with its own
    GCOV_PREFIX: its time, whether it passed, and the lines it ran."""
    names = sorted((n for n, e in graph["entries"].items() if e["uses"]), key=lambda n: (-order.get(n, 0), n))
    work.say("coverage: %d entries, %d at a time" % (len(names), work.args.jobs))
    runs = os.path.join(work.home(COV), "runs")
    shutil.rmtree(runs, ignore_errors=True)
    index = {n: k for k, n in enumerate(sorted(names))}
    times, lines, code = {}, defaultdict(lambda: defaultdict(list)), defaultdict(set)
    queue = list(names)
    lock = threading.Lock()
    log = os.path.join(work.root, "logs", "coverage.log")
    if os.path.exists(log):
        os.remove(log)

    def worker(slot):
        while not work.stop.is_set():
            with lock:
                if not queue:
                    return
                name = queue.pop(0)
            run_dir = os.path.join(runs, str(index[name]))
            os.makedirs(run_dir)
            env = work.env(COV)
            env.update(GCOV_PREFIX=run_dir, GCOV_PREFIX_STRIP="0")
            started = time.monotonic()
            rc, timed_out = run_process(work, "cov%d" % slot, [
                "ctest", "--test-dir", work.build(COV), "-R", "^" + re.escape(name) + "$", "--output-on-failure",
                "--no-tests=error"], log, graph["entries"][name]["timeout"] + 60, env)
            seconds = round(time.monotonic() - started, 1)
            ran, known, objects = covered_lines(run_dir, work.tree(COV))
            shutil.rmtree(run_dir, ignore_errors=True)
            with lock:
                times[name] = {"time": seconds, "passed": rc == 0 and not timed_out, "objects": objects}
                for rel, numbers in ran.items():
                    for number in numbers:
                        lines[rel][number].append(index[name])
                for rel, numbers in known.items():
                    code[rel] |= numbers
                work.say("coverage %d/%d: %s %s in %.0f s, %d objects" % (
                    len(times), len(names), name, "passed" if times[name]["passed"] else "FAILED", seconds, objects))

    run_threads(work, worker, work.args.jobs, "stopping the coverage run")
    return {"names": sorted(names), "times": times,
            "lines": {rel: {str(n): sorted(e) for n, e in sorted(ns.items())} for rel, ns in lines.items()},
            "code": {rel: sorted(ns) for rel, ns in code.items()}}


def load_graph(work):
    """The build's graph, the entries' times and every line's entries, for
    this tree: from the work folder's cache of the tree's key, or made (the
    coverage build, then every entry once)."""
    key = tree_key(work.args.tree, work.args.report)
    cache = os.path.join(work.root, "coverage-%s.json.gz" % key)
    made = sorted(glob.glob(os.path.join(work.root, "coverage-*.json.gz")), key=os.path.getmtime)
    if work.args.reuse_coverage and made and not os.path.exists(cache):
        cache = made[-1]
        work.say("the coverage of an older tree: " + os.path.basename(cache))
    if os.path.exists(cache) and not work.args.fresh:
        with gzip.open(cache, "rt") as fh:
            return json.load(fh)
    work.say("the coverage build of %s" % key)
    work.restore(COV)
    work.sync(COV)
    work.exit_counts()
    work.configure(COV)
    work.build_all(COV)
    graph = read_graph(work, COV)
    order = {}
    for old in made[-1:]:
        with gzip.open(old, "rt") as fh:
            order = {n: t["time"] for n, t in json.load(fh)["times"].items()}
    graph.update(coverage(work, graph, order))
    graph["key"] = key
    with gzip.open(cache + ".part", "wt") as fh:
        json.dump(graph, fh)
    os.replace(cache + ".part", cache)
    return graph


def no_cores():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


# ---------------------------------------------------------------------------
# One mutant


def apply(work, w, m):
    """Writes the mutant into worker w's tree; the original stays in the backup."""
    path = os.path.join(work.tree(w), m["file"])
    data, lines = read_lines(path)
    if m["line"] > len(lines) or lines[m["line"] - 1] != m["before"]:
        return False
    work.remember(w, path, data)
    lines[m["line"] - 1] = m["after"]
    with open(path, "wb") as fh:
        fh.write("\n".join(lines).encode("latin-1"))
    return True


def run_process(work, w, cmd, log, bound, env, cwd=None):
    """Runs cmd in a session of its own, its output appended to log; kills
    the session after `bound` seconds. Answers (exit status, timed out)."""
    with open(log, "a") as fh:
        fh.write("$ %s\n" % " ".join(cmd))
        fh.flush()
        proc = subprocess.Popen(cmd, stdout=fh, stderr=subprocess.STDOUT, env=env, cwd=cwd, start_new_session=True,
                                preexec_fn=no_cores)
        with work.lock:
            work.active[w] = proc
        try:
            rc = proc.wait(timeout=bound)
            timed_out = False
        except subprocess.TimeoutExpired:
            kill_session(proc)
            rc = proc.wait()
            timed_out = True
            fh.write("\n[mutate: stopped after %d s]\n" % bound)
        finally:
            with work.lock:
                work.active.pop(w, None)
    return rc, timed_out


def run_threads(work, worker, count, stopping):
    """Runs worker(0) .. worker(count - 1) on threads of their own until all end; Ctrl-C says `stopping`, sets the
    work's stop, ends the processes its workers run and waits for the threads before it goes on up."""
    threads = [threading.Thread(target=worker, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    try:
        while any(t.is_alive() for t in threads):
            for t in threads:
                t.join(0.5)
    except KeyboardInterrupt:
        work.say(stopping)
        work.stop.set()
        with work.lock:
            for proc in work.active.values():
                kill_session(proc)
        for t in threads:
            t.join()
        raise


def kill_session(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def entry_bound(work, name, graph, times):
    """How long an entry may take under a mutant: five times its unmutated
    time, at least two minutes, at most its own ctest bound."""
    t = times.get(name, {}).get("time", graph["entries"][name]["timeout"])
    return min(graph["entries"][name]["timeout"], max(work.args.entry_bound, 5 * t))


def select_entries(work, graph, m):
    """The entries a mutant runs, and how they were chosen: those that ran
    its line unmutated ("coverage"), those whose test sources lie nearest it
    first (a line the whole running set runs is run by hundreds of entries,
    more than a mutant's bound lets run), fastest first among equals; or,
    where the line holds no code the coverage build counts (a table's row, a
    constant, a declaration), the entries that link its file, the nearest
    --link-entries of them, fastest first ("link"). Answers (names, how, how
    many link the file)."""
    times = graph["times"]

    def passing(n):
        return times.get(n, {}).get("passed", False) and not (work.skip and work.skip.search(n))

    rel, line = m["file"], m["line"]
    linked = [n for n in entries_for(graph, rel)[0] if passing(n)]
    if line in set(graph["code"].get(rel, ())):
        names = [graph["names"][k] for k in graph["lines"].get(rel, {}).get(str(line), ())]
        names = sorted((n for n in names if passing(n)), key=lambda n: (-nearness(graph, n, rel), times[n]["time"], n))
        return names, "coverage", len(linked)
    linked.sort(key=lambda n: (-nearness(graph, n, rel), times[n]["time"], n))
    near = linked[:work.args.link_entries]
    return sorted(near, key=lambda n: (times[n]["time"], n)), "link", len(linked)


def run_mutant(work, w, m, graph, times):
    """Builds and runs the mutant's entries one at a time, in the order
    select_entries gives, each entry's binaries just before it runs, until
    one fails."""
    result = {k: m[k] for k in ("id", "file", "line", "op", "col", "before", "after", "group")}
    log = os.path.join(work.root, "logs", m["id"] + ".log")
    if os.path.exists(log):
        os.remove(log)
    names, how, linked = select_entries(work, graph, m)
    result.update(entries=len(names), ran=0, build_seconds=0.0, test_seconds=0.0, selection=how)
    built, last_use, programs = set(), {}, set(graph["programs"])
    for k, name in enumerate(names):
        for t in graph["entries"][name]["uses"]:
            last_use[t] = k
    if not apply(work, w, m):
        result["status"] = "stale"
        return result
    try:
        if not names:
            # A survivor that no entry runs is still built, alone, so that one
            # that does not compile is not counted as a survivor.
            if m["file"].endswith((".c", ".cc", ".cpp")):
                started = time.monotonic()
                with work.build_slots:
                    rc, _ = run_process(work, w, ["ninja", "-C", work.build(w), "-j", "1",
                                                  os.path.join(work.tree(w), m["file"]) + "^"],
                                        log, work.args.build_bound, work.env(w))
                result["build_seconds"] = round(time.monotonic() - started, 1)
                if rc != 0 and not work.stop.is_set():
                    result["status"] = "not_built"
                    with open(log, errors="replace") as fh:
                        errors = [l.strip() for l in fh if " error: " in l]
                    if errors:
                        result["note"] = errors[0][:300]
                    return result
            result["status"] = "survived"
            result["note"] = "no entry runs it" if how == "coverage" else "no test entry runs this code"
            return result
        for k, name in enumerate(names):
            if work.stop.is_set():
                result["status"] = "interrupted"
                return result
            if work.args.mutant_bound and result["build_seconds"] + result["test_seconds"] > work.args.mutant_bound:
                result["status"] = "unfinished"
                result["note"] = "%d of %d entries run within the mutant's bound" % (result["ran"], len(names))
                return result
            targets = [t for t in graph["entries"][name]["uses"] if t not in built]
            if targets:
                started = time.monotonic()
                with work.build_slots:
                    rc, _ = run_process(work, w, ["ninja", "-C", work.build(w), "-j", str(work.build_jobs)] + targets,
                                        log, work.args.build_bound, work.env(w))
                result["build_seconds"] = round(result["build_seconds"] + time.monotonic() - started, 1)
                if work.stop.is_set():
                    result["status"] = "interrupted"
                    return result
                if rc != 0:
                    result["status"] = "not_built"
                    with open(log, errors="replace") as fh:
                        errors = [l.strip() for l in fh if " error: " in l or l.startswith("FAILED: ")]
                    if errors:
                        result["note"] = (errors[1] if len(errors) > 1 else errors[0])[:300]
                    return result
                built.update(targets)
            bound = entry_bound(work, name, graph, times)
            started = time.monotonic()
            rc, timed_out = run_process(
                work, w, ["ctest", "--test-dir", work.build(w), "-R", "^" + re.escape(name) + "$",
                          "--output-on-failure", "--no-tests=error"], log, bound, work.env(w))
            result["ran"] += 1
            result["test_seconds"] = round(result["test_seconds"] + time.monotonic() - started, 1)
            work.drop_programs(w, [t for t in graph["entries"][name]["uses"] if last_use[t] == k and t in programs])
            if work.stop.is_set():
                result["status"] = "interrupted"
                return result
            if timed_out or rc != 0:
                result["status"] = "caught"
                result["by"] = name
                if timed_out:
                    result["note"] = "timeout after %d s" % bound
                return result
        result["status"] = "survived"
        if how == "link" and linked > len(names):
            result["note"] = "the line runs no code: the %d nearest of %d entries that link it passed" % (
                len(names), linked)
        return result
    finally:
        work.restore(w)
        work.drop_programs(w, [t for t in built if t in programs])


# ---------------------------------------------------------------------------
# The campaign


def load_results(path):
    results = {}
    if os.path.exists(path):
        with open(path) as fh:
            for line in fh:
                if line.strip():
                    r = json.loads(line)
                    results[r["id"]] = r
    return results


def in_turn(queue, costs, done):
    """The queue's mutants, the groups' in turn: next always the cheapest of
    the group with the fewest results so far (those that built), the groups'
    mutants planned and done counted alike."""
    counts = defaultdict(int)
    for r in done.values():
        if r["status"] not in ("interrupted", "not_built"):
            counts[r["group"]] += 1
    by_group = defaultdict(list)
    for m in sorted(queue, key=lambda m: costs[m["id"]]):
        by_group[m["group"]].append(m)
    ordered = []
    while by_group:
        group = min(by_group, key=lambda g: (counts[g], costs[by_group[g][0]["id"]]))
        ordered.append(by_group[group].pop(0))
        counts[group] += 1
        if not by_group[group]:
            del by_group[group]
    return ordered


def campaign(work, plan, graph, times):
    done = load_results(work.results_path)
    # Interrupted mutants run again, and so do those left unfinished by the
    # entries' selection of before the coverage build.
    if work.args.again:
        queue = [m for m in plan if m["id"] in done and done[m["id"]]["status"] in ("survived", "unfinished")]
    else:
        queue = [m for m in plan if m["id"] not in done or done[m["id"]]["status"] == "interrupted"
                 or (done[m["id"]]["status"] == "unfinished" and "selection" not in done[m["id"]])]
    # The groups in turn, the group with the fewest mutants done first, and
    # in each the cheapest first (the least time of entries to run in all),
    # so that a campaign stopped early has the most mutants of every group.
    costs = {}
    for m in queue:
        names = select_entries(work, graph, m)[0]
        costs[m["id"]] = sum(times[n]["time"] for n in names)
    queue = in_turn(queue, costs, done)
    work.say("%d mutants, %d to run" % (len(plan), len(queue)))
    lock = threading.Lock()

    def worker(w):
        while not work.stop.is_set():
            with lock:
                if not queue:
                    return
                m = queue.pop(0)
            work.say("w%d %s %s:%d %s" % (w, m["id"], m["file"], m["line"], m["op"]))
            r = run_mutant(work, w, m, graph, times)
            if r["status"] == "interrupted":
                return
            with work.lock:
                with open(work.results_path, "a") as fh:
                    fh.write(json.dumps(r) + "\n")
                done[r["id"]] = r
            work.say("w%d %s %s%s" % (w, m["id"], r["status"], " by " + r["by"] if r.get("by") else ""))
            with work.lock:
                write_report(work.args.report, plan, done, work.args)

    try:
        run_threads(work, worker, work.workers, "stopping: the running mutants are undone")
    finally:
        for w in range(work.workers):
            work.restore(w)
    return done


# ---------------------------------------------------------------------------
# The report


def code_span(text):
    text = text.strip()
    ticks = "`"
    while ticks in text:
        ticks += "`"
    pad = " " if text.startswith("`") or text.endswith("`") else ""
    return ticks + pad + text + pad + ticks


def unspan(text):
    text = text.strip()
    m = re.fullmatch(r"(`+) ?(.*?) ?\1", text)
    return m.group(2) if m else text


EQUIVALENTS = "## Equivalent mutants"
REMOVED = "(the line removed)"
EQUIVALENT_ITEM = re.compile(
    r"^- `(?P<where>[^`]+)` (?P<op>\w+)\n  - before: (?P<before>.+)\n  - after: (?P<after>.+)\n  - why: (?P<why>.+(?:\n    .+)*)",
    re.MULTILINE)


def read_equivalents(report):
    """The hand-kept list: its text as written, and each item's key."""
    if not os.path.exists(report):
        return "", []
    with open(report) as fh:
        text = fh.read()
    at = text.find(EQUIVALENTS)
    if at < 0:
        return "", []
    section = text[at + len(EQUIVALENTS):]
    items = []
    for m in EQUIVALENT_ITEM.finditer(section):
        after = "" if m.group("after").strip() == REMOVED else unspan(m.group("after"))
        items.append((m.group("where").rsplit(":", 1)[0], m.group("op"), unspan(m.group("before")), after))
    return section.strip("\n"), items


def key_of(r):
    return (r["file"], r["op"], r["before"].strip(), r["after"].strip())


def status_of(r, equivalent):
    if r["status"] in ("survived", "unfinished") and key_of(r) in equivalent:
        return "equivalent"
    if r["status"] == "caught" and r.get("note", "").startswith("timeout"):
        return "timeout"
    return r["status"]


def mutant_item(r, extra):
    lines = ["- `%s:%d` %s%s" % (r["file"], r["line"], r["op"], extra),
             "  - before: " + code_span(r["before"]),
             "  - after: " + (code_span(r["after"]) if r["after"].strip() else REMOVED)]
    return lines


def campaign_of(args):
    if args.only:
        return "chosen mutants, "
    head = subprocess.run(["git", "-C", args.tree, "log", "-1", "--format=%h (%cs)"], capture_output=True, text=True)
    on = " on " + head.stdout.strip() if head.returncode == 0 and head.stdout.strip() else ""
    return "seed %s%s, " % (args.seed, on)


def write_report(report, plan, done, args):
    section, items = read_equivalents(report)
    equivalent = set(items)
    results = [done[m["id"]] for m in plan if m["id"] in done and done[m["id"]]["status"] not in ("interrupted",)]
    counts = defaultdict(lambda: defaultdict(int))
    for r in results:
        counts[r["group"]][status_of(r, equivalent)] += 1
        counts["all"][status_of(r, equivalent)] += 1
    columns = ("caught", "timeout", "survived", "unfinished", "equivalent", "not_built", "stale")
    heads = ("caught", "caught by a time-out", "survived", "unfinished", "equivalent", "did not build", "stale")
    out = ["# Mutation run", "",
           "What `scripts/mutate.py` found: small faults put into the product code one at a time, each run against",
           "the test entries that run the line it changes (see CONTRIBUTING.md, \"The mutation run\"). The script",
           "rewrites this file; the list of equivalent mutants at its end is kept by hand, and carried into each new",
           "report.", "",
           "Campaign: %s%d mutants planned, %d run; %s." % (campaign_of(args), len(plan), len(results),
                                                            args.config_name), "",
           "| group | mutants | " + " | ".join(heads) + " |",
           "|---|" + "---|" * (len(columns) + 1)]
    groups = [g for g, _ in args.quotas]
    groups += sorted({r["group"] for r in results} - set(groups))
    for group in [g for g in groups if g in counts] + ["all"]:
        row = counts[group]
        out.append("| %s | %d | %s |" % ("all" if group == "all" else "`%s`" % group, sum(row.values()),
                                         " | ".join(str(row[c]) for c in columns)))
    out += ["", "## Survivors", "",
            "Every entry that runs the changed line passed (or none runs it, or none links a line without code);",
            "\"unfinished\": the entries run within the mutant's bound passed.", ""]
    for group in groups:
        these = [r for r in results if r["group"] == group and status_of(r, equivalent) in ("survived", "unfinished")]
        if not these:
            continue
        out += ["### `%s`" % group, ""]
        for r in sorted(these, key=lambda r: (r["file"], r["line"])):
            note = ", " + r["note"] if r.get("note") else ", %d entries passed" % r["ran"]
            out += mutant_item(r, " (%s%s)" % (r["status"], note))
        out.append("")
    out += ["## Caught", ""]
    for r in sorted((r for r in results if r["status"] == "caught"), key=lambda r: (r["file"], r["line"])):
        note = ", " + r["note"] if r.get("note") else ""
        out.append("- `%s:%d` %s: `%s` (entry %d of %d%s)" % (r["file"], r["line"], r["op"], r["by"], r["ran"],
                                                             r["entries"], note))
    out += ["", "## Did not build", ""]
    for r in sorted((r for r in results if r["status"] == "not_built"), key=lambda r: (r["file"], r["line"])):
        out += mutant_item(r, "")
    stale = [r for r in results if r["status"] == "stale"]
    if stale:
        out += ["", "## Stale", "", "The line had changed since the campaign was planned.", ""]
        for r in stale:
            out.append("- `%s:%d` %s" % (r["file"], r["line"], r["op"]))
    out += ["", EQUIVALENTS, ""]
    out.append(section if section else
               "Kept by hand: each item the mutant's place, operator, lines and why it changes nothing.")
    with open(report + ".part", "w") as fh:
        fh.write("\n".join(out).rstrip("\n") + "\n")
    os.replace(report + ".part", report)


# ---------------------------------------------------------------------------


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=("plan", "run", "report"))
    p.add_argument("--tree", default=TREE, help="the tree to mutate a copy of (default: this one)")
    p.add_argument("--work", help="the run's own folder (default: TREE/build/mutation)")
    p.add_argument("--report", help="the report to write (default: TREE/docs/MUTATION.md)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--roots", nargs="+", default=list(ROOTS), help="the folders product code is sampled from")
    p.add_argument("--quota", action="append", default=[], metavar="GROUP=N",
                   help="a group's number of mutants (given, they replace the campaign's)")
    p.add_argument("--only", action="append", default=[], metavar="FILE:LINE:OP[:N]",
                   help="run these mutants instead of the sample")
    p.add_argument("--config", default=CONFIG, help="the mutants' build's CMake options")
    p.add_argument("--coverage-config", default=COVERAGE_CONFIG,
                   help="the coverage build's CMake options (gcc's --coverage, with absolute paths)")
    p.add_argument("--coverage-abi", default="-m32", help="the C compiler's options for the coverage build's _exit")
    p.add_argument("--link-entries", type=int, default=8,
                   help="the entries a mutant of a line without code runs (the nearest of those that link it)")
    p.add_argument("--skip-entry", help="a regular expression of entries never run (known to fail unmutated)")
    p.add_argument("--workers", type=int, default=2, help="mutants at a time, each in a tree of its own")
    p.add_argument("--jobs", type=int, default=4,
                   help="the jobs of the builds (shared by the workers), and the coverage run's entries at a time")
    p.add_argument("--entry-bound", type=float, default=120, help="the least bound of an entry, in seconds")
    p.add_argument("--mutant-bound", type=float, default=0,
                   help="seconds of builds and entries a mutant may take before it is left unfinished (0: no bound)")
    p.add_argument("--build-bound", type=float, default=3600, help="seconds a mutant's build may take")
    p.add_argument("--fresh", action="store_true",
                   help="make the coverage build and the entries' lines and times again, even for a known tree")
    p.add_argument("--reuse-coverage", action="store_true",
                   help="for a tree of no coverage yet, take the last one made (while tests are being added)")
    p.add_argument("--again", action="store_true",
                   help="run only the survivors and the unfinished again, on the tree as it is now")
    args = p.parse_args(argv)
    args.tree = os.path.abspath(args.tree)
    args.work = args.work or os.path.join(args.tree, "build", "mutation")
    args.report = args.report or os.path.join(args.tree, "docs", "MUTATION.md")
    args.quotas = tuple((q.split("=")[0].rstrip("/"), int(q.split("=")[1])) for q in args.quota) or QUOTAS
    args.config_name = ("the sanitized Debug test build without debug information" if args.config == CONFIG else
                        "CMake options `%s`" % args.config)
    return args


def main(argv):
    args = parse_args(argv)
    work = Work(args)
    plan_path = os.path.join(work.root, "plan.json")
    if args.only:
        plan = only_mutants(args.tree, args.only)
    elif os.path.exists(plan_path) and args.command != "plan":
        with open(plan_path) as fh:
            plan = json.load(fh)
    else:
        plan = sample(args.tree, args.roots, args.quotas, args.seed)
    if args.command == "plan":
        for m in plan:
            print("%s %s:%d %s\n    - %s\n    + %s" % (m["id"], m["file"], m["line"], m["op"], m["before"].strip(),
                                                     m["after"].strip()))
        print("%d mutants" % len(plan))
        return 0
    if args.command == "report":
        write_report(args.report, plan, load_results(work.results_path), args)
        return 0
    if not args.only:
        with open(plan_path, "w") as fh:
            json.dump(plan, fh, indent=1)

    def interrupted(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGINT, interrupted)  # also when started in the background, where it is ignored
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)
    try:
        for w in range(args.workers):
            work.restore(w)  # after a run that was killed
            work.sync(w)
            work.configure(w)
        graph = load_graph(work)
        times = graph["times"]
        failing = sorted(n for n, t in times.items() if not t["passed"])
        if failing:
            work.say("left out, failing unmutated: " + ", ".join(failing))
        done = campaign(work, plan, graph, times)
    except KeyboardInterrupt:
        for w in range(args.workers):
            work.restore(w)
        write_report(args.report, plan, load_results(work.results_path), args)
        return 130
    write_report(args.report, plan, done, args)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
