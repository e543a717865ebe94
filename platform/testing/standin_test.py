#!/usr/bin/env python3
"""The link step of stand-ins (cmake/seams.py with platform/testing/standin.h)
on small programs built with the project's compiler:

    standin_test.py <c++ compiler> <source root>

A stand-in replaces its function wherever the call comes from and reaches
the real one through VYR_REAL; a stand-in whose function no linked library
defines (its parameter list changed) fails the link naming it and leaves no
binary; so does a hand-written -Wl,--wrap= whose function is gone, and a
second stand-in for one function.
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CXX = None
ROOT = None


class Program:
    """Sources in a scratch folder, compiled for the target's ABI, archived
    and linked through the link step."""

    def __init__(self, folder):
        self.folder = folder

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(textwrap.dedent(text))

    def compile(self, name):
        obj = os.path.join(self.folder, name + ".o")
        subprocess.run([CXX, "-m32", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", ROOT, "-c",
                        os.path.join(self.folder, name), "-o", obj], check=True)
        return obj

    def archive(self, name, *sources):
        lib = os.path.join(self.folder, name)
        subprocess.run(["ar", "rcs", lib] + [self.compile(s) for s in sources], check=True)
        return lib

    def link(self, inputs, extra=()):
        out = os.path.join(self.folder, "program")
        cmd = [sys.executable, os.path.join(ROOT, "cmake", "seams.py"), "--cache", os.path.join(self.folder, "cache"),
               "--", CXX, "-m32"] + list(extra) + list(inputs) + ["-o", out]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return r, out

    def run(self, binary):
        return subprocess.run([binary], stdout=subprocess.PIPE, text=True, check=True).stdout.strip()


CALLER = """
    int twice(int value);
    int use(int value) { return twice(value); }
"""
MAIN = """
    #include <cstdio>
    int use(int value);
    int main() { std::printf("%d\\n", use(20)); }
"""
STANDIN = """
    #include "platform/testing/standin.h"
    VYR_STANDIN(int, twice, (int value)) { return VYR_REAL(twice)(value) + 1; }
"""


class StandIns(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.p = Program(self.scratch.name)
        self.p.write("caller.cpp", CALLER)
        self.p.write("main.cpp", MAIN)
        self.p.write("standin.cpp", STANDIN)

    def tearDown(self):
        self.scratch.cleanup()

    def real(self, signature, body):
        self.p.write("real.cpp", f"int twice({signature}) {{ {body} }}\n")
        return self.p.archive("libreal.a", "real.cpp")

    def test_a_stand_in_replaces_its_function_and_reaches_the_real_one(self):
        real = self.real("int value", "return 2 * value;")
        # The stand-in's archive stands before its caller's: it is linked all the same.
        standin = self.p.archive("libstandin.a", "standin.cpp")
        r, out = self.p.link([self.p.compile("main.cpp"), standin, self.p.archive("libcaller.a", "caller.cpp"), real])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.p.run(out), "41")
        with open(out + ".seams") as f:
            listing = f.read()
        self.assertIn("_Z5twicei\t_ZN11vyr_standin5twiceEi\tlibstandin.a(standin.cpp):3\ttwice(int)", listing)

    def test_without_its_archive_the_function_is_the_real_one(self):
        real = self.real("int value", "return 2 * value;")
        r, out = self.p.link([self.p.compile("main.cpp"), self.p.archive("libcaller.a", "caller.cpp"), real])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.p.run(out), "40")
        self.assertFalse(os.path.exists(out + ".seams"))

    def test_a_stand_in_whose_function_changed_its_parameters_fails_the_link_by_name(self):
        # The function now takes a long (its callers too); the stand-in still an int.
        self.p.write("caller.cpp", CALLER.replace("int value", "long value"))
        real = self.real("long value", "return static_cast<int>(2 * value);")
        r, out = self.p.link([self.p.compile("main.cpp"), self.p.archive("libstandin.a", "standin.cpp"),
                              self.p.archive("libcaller.a", "caller.cpp"), real])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("libstandin.a(standin.cpp):3: error: stand-in vyr_standin::twice(int) replaces nothing: "
                      "no linked library defines twice(int); the libraries define twice(long)", r.stderr)
        self.assertFalse(os.path.exists(out), "no binary is left behind")

    def test_a_stand_in_in_a_namespace(self):
        self.p.write("ns_real.cpp", "namespace calc { int twice(int value) { return 2 * value; } }\n")
        self.p.write("ns_caller.cpp", "namespace calc { int twice(int); }\nint use(int v) { return calc::twice(v); }\n")
        self.p.write("ns_standin.cpp", """
            #include "platform/testing/standin.h"
            VYR_STANDIN_NS(calc, int, twice, (int value)) { return VYR_REAL(twice)(value) + 2; }
        """)
        r, out = self.p.link([self.p.compile("main.cpp"), self.p.compile("ns_standin.cpp"),
                              self.p.compile("ns_caller.cpp"), self.p.archive("libreal.a", "ns_real.cpp")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.p.run(out), "42")

    def test_a_hand_written_wrap_of_a_function_no_library_defines_fails(self):
        self.p.write("caller.cpp", CALLER.replace("int value", "long value"))
        real = self.real("long value", "return static_cast<int>(2 * value);")
        mangled = "_Z5twicei"  # twice(int), as an old-style wrap names it
        self.p.write("old.cpp", f'extern "C" int __wrap_{mangled}(int value) {{ return value; }}\n')
        r, out = self.p.link([self.p.compile("main.cpp"), self.p.compile("old.cpp"),
                              self.p.archive("libcaller.a", "caller.cpp"), real], [f"-Wl,--wrap={mangled}"])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(f"-Wl,--wrap={mangled} replaces nothing: no linked library defines twice(int)", r.stderr)
        self.assertFalse(os.path.exists(out))

    def test_two_stand_ins_for_one_function_fail(self):
        real = self.real("int value", "return 2 * value;")
        self.p.write("second.cpp", """
            #include "platform/testing/standin.h"
            VYR_STANDIN(int, twice, (int value)) { return value; }
        """)
        r, _ = self.p.link([self.p.compile("main.cpp"), self.p.compile("standin.cpp"),
                            self.p.archive("libsecond.a", "second.cpp"), self.p.archive("libcaller.a", "caller.cpp"),
                            real])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("libsecond.a(second.cpp):3: error: a second stand-in for twice(int): the first is at ", r.stderr)
        self.assertIn("standin.cpp:3", r.stderr)


if __name__ == "__main__":
    CXX, ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
