#!/usr/bin/env python3
"""The GUI's class tables as the compiler made them.

A class table (a global `...Class` object: a KitClass or a descriptor derived from it) is made at compile time, so
its entries are relocations of its data: each names the function a slot holds. This reads them from the static
libraries' objects (32-bit little-endian ELF), and reads from the libraries' debug information which names are
classes (structures), so that an entry can be told a class's member (`Class::Op`) from a file-local function (a
local symbol) or a free function of a namespace.

  class_tables.py [--exceptions FILE] LIBRARY [LIBRARY ...]

checks every class table the libraries define (the classes are read from all of them): prints each entry that is not
a member of a class, and each class table filled at run time (whose entries cannot be read), and fails; else prints
the number of entries read. An entry is a function a slot holds: a descriptor's data (a handle's class, a text table)
is no entry. FILE lists the entries that rightly stay as they are, one a line: the table, the function it binds (as
c++filt names it, without its arguments), then `--` and the reason. A line without a reason, or one that matches no
entry, fails the check as well.
"""

import re
import struct
import subprocess
import sys

SHT_SYMTAB, SHT_REL, SHT_NOBITS = 2, 9, 8
SHF_EXECINSTR = 4
STB_LOCAL = 0
STT_OBJECT, STT_FUNC, STT_SECTION = 1, 2, 3
SHN_UNDEF, SHN_ABS = 0, 0xFFF1
TABLE_HEAD = 12  # name, base and size come before the slots


def archive_members(path):
    """(name, bytes) of each object of a static library."""
    data = open(path, "rb").read()
    if data[:8] != b"!<arch>\n":
        sys.exit(f"{path}: not a static library")
    at, long_names = 8, b""
    while at + 60 <= len(data):
        header = data[at : at + 60]
        name, size = header[:16].decode().strip(), int(header[48:58])
        body = data[at + 60 : at + 60 + size]
        if name == "//":
            long_names = body
        elif name not in ("/", "/SYM64/"):
            if name.startswith("/") and name[1:].isdigit():
                start = int(name[1:])
                name = long_names[start : long_names.index(b"/\n", start)].decode()
            yield name.rstrip("/"), body
        at += 60 + size + (size & 1)


def object_tables(obj, kinds):
    """The class tables an object defines: (table symbol, [(slot offset, symbol, local, kind)]) where the list is None
    for a table with no initial data (filled at run time) and kind is "function", "data" or, for a symbol defined
    elsewhere, None. Records in `kinds` the kind of each global symbol the object defines."""
    if obj[:4] != b"\x7fELF" or obj[4] != 1 or obj[5] != 1:
        sys.exit("not a 32-bit little-endian ELF object")
    (shoff,) = struct.unpack_from("<I", obj, 0x20)
    (shnum,) = struct.unpack_from("<H", obj, 0x30)
    sections = [struct.unpack_from("<10I", obj, shoff + 40 * i) for i in range(shnum)]

    def string(table, offset):
        at = sections[table][4] + offset
        return obj[at : obj.index(b"\0", at)].decode()

    symtab = next((s for s in sections if s[1] == SHT_SYMTAB), None)
    if symtab is None:
        return []
    symbols = []
    for k in range(symtab[5] // 16):
        name, value, size, info, _, index = struct.unpack_from("<IIIBBH", obj, symtab[4] + 16 * k)
        symbols.append((string(symtab[6], name), value, size, info >> 4, info & 15, index))

    for name, value, size, bind, kind, index in symbols:
        if bind != STB_LOCAL and index not in (SHN_UNDEF, SHN_ABS) and kind in (STT_FUNC, STT_OBJECT):
            kinds[name] = "function" if kind == STT_FUNC else "data"

    def kind_of(symbol):
        name, value, size, bind, kind, index = symbol
        if index == SHN_UNDEF:
            return None
        if kind == STT_SECTION:
            return "function" if sections[index][2] & SHF_EXECINSTR else "data"
        return "function" if kind == STT_FUNC else "data"

    def named_at(section, address):
        """The function a local relocation points into (section symbol plus the addend in the data)."""
        for name, value, size, bind, kind, index in symbols:
            if index == section and kind == STT_FUNC and value <= address < value + max(size, 1):
                return name
        return f"<section {section} + {address:#x}>"

    tables = []
    for name, value, size, bind, kind, index in symbols:
        if kind != STT_OBJECT or bind == STB_LOCAL or index in (SHN_UNDEF, SHN_ABS):
            continue
        if not name.startswith("_Z") or not name.endswith("ClassE"):  # a C++ global named ...Class
            continue
        if sections[index][1] == SHT_NOBITS:
            tables.append((name, None))
            continue
        entries = []
        data = sections[index]
        for rel in (s for s in sections if s[1] == SHT_REL and s[7] == index):
            for k in range(rel[5] // 8):
                offset, info = struct.unpack_from("<II", obj, rel[4] + 8 * k)
                if not value + TABLE_HEAD <= offset < value + size:
                    continue
                target = symbols[info >> 8]
                if target[4] == STT_SECTION:
                    (addend,) = struct.unpack_from("<I", obj, data[4] + offset)
                    entries.append((offset - value, named_at(target[5], addend), True, kind_of(target)))
                else:
                    entries.append((offset - value, target[0], target[3] == STB_LOCAL, kind_of(target)))
        tables.append((name, sorted(entries)))
    return tables


def demangled(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return dict(zip(names, out.splitlines()))


def classes(libraries):
    """Every structure, class and union the libraries' debug information names, with its enclosing scopes."""
    dump = subprocess.run(["readelf", "--debug-dump=info", *libraries], capture_output=True, text=True).stdout
    found, stack = set(), []
    die = re.compile(r"^ <(\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
    name = re.compile(r"^\s+<[0-9a-f]+>\s+DW_AT_name\s*:\s*(?:\([^)]*\):\s*)?(.+?)\s*$")
    for line in dump.splitlines():
        m = die.match(line)
        if m:
            depth = int(m.group(1))
            del stack[depth:]
            stack.extend([None] * (depth - len(stack)))
            stack.append([m.group(2), None])
            continue
        m = name.match(line)
        if m and stack and stack[-1] is not None and stack[-1][1] is None:
            stack[-1][1] = m.group(1)
            if stack[-1][0] in ("DW_TAG_structure_type", "DW_TAG_class_type", "DW_TAG_union_type"):
                scopes = []
                for entry in stack[1:]:
                    if entry is None or entry[0] not in (
                        "DW_TAG_namespace",
                        "DW_TAG_structure_type",
                        "DW_TAG_class_type",
                        "DW_TAG_union_type",
                    ):
                        scopes = None
                        break
                    scopes.append(entry[1] or "(anonymous namespace)")
                if scopes:
                    found.add("::".join(scopes))
    return found


def qualifier(function):
    """`A::B` of `A::B::Op(args)`; None for a name with no scope."""
    head = function.split("(", 1)[0]
    depth, cut = 0, -1
    for i, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == ":" and depth == 0 and head[i : i + 2] == "::":
            cut = i
    return head[:cut] if cut > 0 else None


def exceptions(path):
    """{(table, function): reason} of the exceptions file, and the faults of its lines."""
    found, faults = {}, []
    for number, line in enumerate(open(path), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        head, _, reason = line.partition(" -- ")
        words = head.split()
        if len(words) != 2 or not reason.strip():
            faults.append(f"{path}:{number}: not `TABLE FUNCTION -- REASON`")
            continue
        found[(words[0], words[1])] = reason.strip()
    return found, faults


def main(argv):
    args = argv[1:]
    allowed, faults = {}, []
    if args[:1] == ["--exceptions"] and len(args) > 1:
        allowed, faults = exceptions(args[1])
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    tables, kinds = [], {}
    for library in args:
        read = [t for _, obj in archive_members(library) for t in object_tables(obj, kinds)]
        if not read:
            sys.exit(f"no class table read from {library}")
        tables += read
    known = classes(args)
    if not known:
        sys.exit("no class read from the libraries' debug information")
    names = demangled(sorted({t for t, _ in tables} | {s for _, e in tables for _, s, _, _ in e or []}))
    bad, count, excepted, used = [], 0, 0, set()
    for table, entries in tables:
        if entries is None:
            bad.append(f"{names[table]}: filled at run time, its entries cannot be read")
            continue
        for offset, symbol, local, kind in entries:
            # A symbol defined in another object: its kind where it is defined; a slot bound outside the
            # libraries counts as a function.
            if (kind or kinds.get(symbol, "function")) == "data":
                continue
            count += 1
            function = names.get(symbol, symbol)
            scope = qualifier(function)
            key = (names[table], function.split("(", 1)[0])
            if not local and scope in known:
                continue
            if key in allowed:
                excepted += 1
                used.add(key)
                continue
            if local:
                bad.append(f"{names[table]} +{offset}: {function}, a file-local function")
            else:
                bad.append(f"{names[table]} +{offset}: {function}, not a member of a class")
    faults += [f"exception matching no entry: {t} {f}" for t, f in sorted(set(allowed) - used)]
    if bad or faults:
        if bad:
            print("class-table entries bound to other than a class's member:")
            print("\n".join(bad))
        if faults:
            print("\n".join(faults))
        return 1
    print(f"{count} class-table entries in {len(tables)} tables, each a class's member but {excepted} excepted")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
