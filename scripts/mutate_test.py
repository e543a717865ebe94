#!/usr/bin/env python3
"""The mutation run on its own fixture (scripts/testing/mutate_fixture): a
mutant of a line the fixture's test runs and asserts is caught by that
entry, chosen by coverage (also where only a child that ends by _exit runs
it), and one of a table's row (a line without code)
by the entry that links it; one that makes it loop is caught by a time-out,
one that does not compile did not build (also where no entry runs it), a
mutant the test runs but does not assert survives after the entry passed, one
of a line no entry runs survives once it compiles, and one in code no test links survives with no entry run;
an item of the report's hand-kept list turns its survivor into an equivalent
one and is carried into the new report; with --again the survivors run once
more, a test written for one since catching it. Every file is restored after its
mutant, and after a run stopped by Ctrl-C in the middle of one. The entries
of a line many run go nearest first."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MUTATE = os.path.join(HERE, "mutate.py")
FIXTURE = os.path.join(HERE, "testing", "mutate_fixture")
# With ccache where there is one: it makes the paths under its base folder
# relative, and the run reads them so.
COVERAGE = ("-DCMAKE_BUILD_TYPE=Debug '-DCMAKE_CXX_FLAGS=--coverage -fprofile-abs-path' "
            "'-DCMAKE_EXE_LINKER_FLAGS=--coverage {exit_counts}'" +
            (" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache" if shutil.which("ccache") else ""))
EQUIVALENT_REASON = "the fixture's bound of 200 rows is left untested on purpose"


def fail(text):
    print("mutate_test: " + text)
    sys.exit(1)


def line_of(path, text):
    with open(path) as fh:
        for number, line in enumerate(fh, 1):
            if line.rstrip("\n") == text:
                return number
    fail("the fixture lost its line %r" % text)


def files_of(tree):
    found = {}
    for folder, dirs, names in os.walk(tree):
        dirs[:] = [d for d in dirs if d != "build"]
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as fh:
                found[os.path.relpath(path, tree)] = fh.read()
    return found


def mutate(scratch, only, **popen):
    cmd = [sys.executable, MUTATE, "run", "--tree", os.path.join(scratch, "tree"), "--work",
           os.path.join(scratch, "work"), "--report", os.path.join(scratch, "MUTATION.md"),
           "--config=-DCMAKE_BUILD_TYPE=Debug", "--coverage-config=" + COVERAGE, "--coverage-abi=", "--workers", "1", "--jobs", "2",
           "--entry-bound", "10"]
    for name in only:
        cmd += [name] if name.startswith("--") else ["--only", name]
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **popen)


def check_order():
    """A line run by many entries: those whose tests lie beside the changed
    file run first, the fastest first among them; a line without code runs
    the nearest --link-entries of the entries that link its file, fastest
    first."""
    sys.path.insert(0, HERE)
    import mutate as run
    graph = {
        "entries": {"far_fast": {"uses": ["a"]}, "near_slow": {"uses": ["b"]}, "near_fast": {"uses": ["c"]},
                    "failing": {"uses": ["b"]}},
        "near": {"a": ["other/place"], "b": ["lib/part"], "c": ["lib/part", "lib"]},
        "holders": {"lib/part/code.cpp": ["a", "b", "c"]},
        "code": {"lib/part/code.cpp": [5]},
        "names": {"0": "far_fast", "1": "near_slow", "2": "near_fast", "3": "failing"},
        "lines": {"lib/part/code.cpp": {"5": ["0", "1", "2", "3"]}},
        "times": {"far_fast": {"time": 1.0, "passed": True}, "near_slow": {"time": 30.0, "passed": True},
                  "near_fast": {"time": 2.0, "passed": True}, "failing": {"time": 0.5, "passed": False}},
    }

    class Args:
        link_entries = 2

    class Work:
        skip = None
        args = Args()

    names, how, _ = run.select_entries(Work(), graph, {"file": "lib/part/code.cpp", "line": 5})
    if (names, how) != (["near_fast", "near_slow", "far_fast"], "coverage"):
        fail("the entries of a line run in the order %s (%s)" % (names, how))
    names, how, linked = run.select_entries(Work(), graph, {"file": "lib/part/code.cpp", "line": 9})
    if (names, how, linked) != (["near_fast", "near_slow"], "link", 3):
        fail("the entries of a line without code are %s (%s, %d linked)" % (names, how, linked))


def main():
    check_order()
    scratch = tempfile.mkdtemp(prefix="mutate-test-")
    try:
        tree = os.path.join(scratch, "tree")
        shutil.copytree(FIXTURE, tree)
        original = files_of(tree)
        rows = os.path.join(tree, "rows", "rows.cpp")
        clamp = line_of(rows, "  const int n = rows < kTableRows ? rows : kTableRows;")
        step = line_of(rows, "    ++i;")
        swap = line_of(rows, "void mark_first(int* table) { put(table, 7); }")
        spare_swap = line_of(rows, "void mark_spare(int* table) { put(table, 9); }")
        guard = line_of(rows, "  if (rows > 200) return 200;")
        row = line_of(rows, "    {11, 13, 17, 19},")
        spare = line_of(rows, "  if (rows < 0) return 0;")
        capped = line_of(rows, "  if (rows > 10) return 10;")
        only = ["rows/rows.cpp:%d:guard_drop" % capped, "rows/rows.cpp:%d:const_step" % row, "rows/rows.cpp:%d:cmp_flip" % spare, "rows/rows.cpp:%d:clamp_drop" % clamp, "rows/rows.cpp:%d:stmt_drop" % step,
                "rows/rows.cpp:%d:arg_swap" % swap, "rows/rows.cpp:%d:arg_swap" % spare_swap, "rows/rows.cpp:%d:guard_drop" % guard,
                "rows/rows.cpp:%d:cmp_flip" % guard,
                "unlinked/unlinked.cpp:%d:cmp_flip" % line_of(os.path.join(tree, "unlinked", "unlinked.cpp"),
                                                              "int unlinked_bound(int x) { return x < 10 ? x : 10; }")]
        # The hand-kept list names the guard's removal.
        with open(os.path.join(scratch, "MUTATION.md"), "w") as fh:
            fh.write("# Mutation run\n\n## Equivalent mutants\n\n- `rows/rows.cpp:%d` guard_drop\n"
                     "  - before: `if (rows > 200) return 200;`\n  - after: (the line removed)\n  - why: %s\n" %
                     (guard, EQUIVALENT_REASON))
        proc = mutate(scratch, only)
        out = proc.communicate(timeout=600)[0]
        if proc.returncode != 0:
            fail("the run failed (%d):\n%s" % (proc.returncode, out))
        results = {}
        with open(os.path.join(scratch, "work", "results.jsonl")) as fh:
            for line in fh:
                r = json.loads(line)
                results[(r["file"], r["line"], r["op"])] = r

        def expect(key, status, **fields):
            r = results.get(key)
            if not r:
                fail("no result for %s:%d %s:\n%s" % (key + (out,)))
            if r["status"] != status or any(r.get(k) != v for k, v in fields.items()):
                fail("%s:%d %s: %s, expected %s %s" % (key + (json.dumps(r), status, fields)))
            return r

        expect(("rows/rows.cpp", clamp, "clamp_drop"), "caught", by="rows_tests", ran=1, entries=1,
               selection="coverage")
        # Run only in a child that ends by _exit.
        expect(("rows/rows.cpp", capped, "guard_drop"), "caught", by="rows_tests", ran=1, entries=1,
               selection="coverage")
        expect(("rows/rows.cpp", row, "const_step"), "caught", by="rows_tests", ran=1, entries=1, selection="link")
        expect(("rows/rows.cpp", spare, "cmp_flip"), "survived", ran=0, entries=0, selection="coverage",
               note="no entry runs it")
        # No entry runs it either, but it does not compile.
        expect(("rows/rows.cpp", spare_swap, "arg_swap"), "not_built", ran=0, entries=0)
        hang = expect(("rows/rows.cpp", step, "stmt_drop"), "caught", by="rows_tests")
        if not hang.get("note", "").startswith("timeout"):
            fail("the loop's mutant was not caught by the time-out: " + json.dumps(hang))
        expect(("rows/rows.cpp", swap, "arg_swap"), "not_built", ran=0)
        expect(("rows/rows.cpp", guard, "guard_drop"), "survived", ran=1, entries=1, selection="coverage")
        expect(("rows/rows.cpp", guard, "cmp_flip"), "survived", ran=1, entries=1, selection="coverage")
        expect(("unlinked/unlinked.cpp", 3, "cmp_flip"), "survived", ran=0, entries=0, selection="link",
               note="no test entry runs this code")
        with open(os.path.join(scratch, "MUTATION.md")) as fh:
            report = fh.read()
        survivors = report[report.index("## Survivors"):report.index("## Caught")]
        for where in ("rows/rows.cpp:%d` cmp_flip" % guard, "rows/rows.cpp:%d` cmp_flip" % spare,
                      "unlinked/unlinked.cpp:3` cmp_flip"):
            if where not in survivors:
                fail("the survivor %s is not listed:\n%s" % (where, report))
        if "rows/rows.cpp:%d` guard_drop" % guard in survivors or EQUIVALENT_REASON not in report:
            fail("the hand-kept equivalent was not taken or not carried:\n" + report)
        if "| all | 10 | 3 | 1 | 3 | 0 | 1 | 2 | 0 |" not in report:
            fail("the summary does not count the ten mutants:\n" + report)
        copy = os.path.join(scratch, "work", "w0", "tree")
        if files_of(tree) != original or {k: v for k, v in files_of(copy).items() if k in original} != original:
            fail("a mutated file was not restored")

        # A test written for a survivor, then --again: the survivors run once
        # more on the tree as it is, the fee's bound caught now, the rest
        # survives as before; the caught run once only.
        test = os.path.join(tree, "rows", "rows_test.cpp")
        with open(test) as fh:
            source = fh.read()
        with open(test, "w") as fh:
            fh.write(source.replace("fee(3) != 3)", "fee(3) != 3 || fee(201) != 200)"))
        proc = mutate(scratch, only + ["--again", "--reuse-coverage"])
        out = proc.communicate(timeout=600)[0]
        if proc.returncode != 0:
            fail("the run again failed (%d):\n%s" % (proc.returncode, out))
        results = {}
        runs = 0
        with open(os.path.join(scratch, "work", "results.jsonl")) as fh:
            for line in fh:
                r = json.loads(line)
                results[(r["file"], r["line"], r["op"])] = r
                runs += 1
        expect(("rows/rows.cpp", guard, "guard_drop"), "caught", by="rows_tests")
        expect(("rows/rows.cpp", guard, "cmp_flip"), "survived", ran=1)
        expect(("unlinked/unlinked.cpp", 3, "cmp_flip"), "survived", ran=0)
        if runs != 10 + 4:
            fail("--again ran %d mutants, not the four survivors:\n%s" % (runs - 10, out))
        with open(test, "w") as fh:
            fh.write(source)

        # Ctrl-C while the looping mutant's entry runs: the run stops, its
        # file is restored and no result is written for it.
        os.remove(os.path.join(scratch, "work", "results.jsonl"))
        log = os.path.join(scratch, "work", "logs", hang["id"] + ".log")
        os.remove(log)
        proc = mutate(scratch, ["rows/rows.cpp:%d:stmt_drop" % step], start_new_session=True)
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(log) and "$ ctest" in open(log).read():
                break
            time.sleep(0.1)
        if files_of(copy).get("rows/rows.cpp") == original["rows/rows.cpp"]:
            fail("the looping mutant was not in the copy while its entry ran")
        os.killpg(proc.pid, signal.SIGINT)
        out = proc.communicate(timeout=120)[0]
        if proc.returncode != 130:
            fail("the stopped run ended with %d:\n%s" % (proc.returncode, out))
        if files_of(copy).get("rows/rows.cpp") != original["rows/rows.cpp"]:
            fail("the file was not restored after Ctrl-C")
        if os.path.exists(os.path.join(scratch, "work", "results.jsonl")) and \
                os.path.getsize(os.path.join(scratch, "work", "results.jsonl")):
            fail("a stopped mutant left a result")
    finally:
        if not os.environ.get("MUTATE_TEST_KEEP"):
            shutil.rmtree(scratch, ignore_errors=True)
    print("mutate_test: passed" + (" (kept %s)" % scratch if os.environ.get("MUTATE_TEST_KEEP") else ""))


if __name__ == "__main__":
    main()
