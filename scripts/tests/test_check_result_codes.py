#!/usr/bin/python3
"""The error rule's checker on small sources: what it must report and what it must leave alone
(sizes, counts, protocol bytes, named constants), and the sweep naming what it reported."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.dirname(HERE)
ROOT = os.path.dirname(SCRIPTS)
sys.path.insert(0, SCRIPTS)
import check_result_codes as checker  # noqa: E402

HEADER = """#pragma once
#define SYS_E_INTERNAL 0x20000002
#define SYS_ERROR_INVALID_DATA 13
#define SYS_ERROR_INVALID_PARAMETER 87
#define SYS_ERROR_TOO_MANY_OPEN_FILES 4
#define SYS_ERROR_INVALID_HANDLE 6
#define SYS_ERROR_OUTOFMEMORY 14
#define SYS_ERROR_NOT_SUPPORTED 50
"""


class Tree:
    """A scratch root with src/common/sys/error.h and the given sources."""

    def __init__(self, files):
        self.root = tempfile.mkdtemp(prefix="vqx_rule_")
        self.write("src/common/sys/error.h", HEADER)
        self.write("server/base/status.h", "#define VQXS_E_INTERNAL 0x30000002\n")
        for path, text in files.items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8") as f:
            return f.read()

    def findings(self, *folders):
        found, _ = checker.collect(self.root, list(folders) or ["mod"])
        return found

    def close(self):
        shutil.rmtree(self.root)


class CheckerRules(unittest.TestCase):
    def test_literal_codes_in_result_places(self):
        cases = [
            ("a returned code", "int f(int n) {\n    if (n) return 87;\n    return 0;\n}\n", 1),
            ("a returned family code", "int f() {\n    return 0x20000002;\n}\n", 1),
            ("a branch of a returned ?:", "int f(int n) {\n    return n ? 13 : 0;\n}\n", 1),
            ("a result assignment", "int f() {\n    int rc = 0;\n    rc = 13;\n    return rc;\n}\n", 1),
            ("a reporter's code", 'int f() {\n    return vqxs_error_set_sys(3, 0x30000002, 87, "x");\n}\n', 2),
            ("a size returned by an unsigned function", "uint32_t width(char t) {\n    return 87;\n}\n", 0),
            ("a count assigned to another name", "int f() {\n    int n = 13;\n    return n;\n}\n", 0),
            ("a protocol byte", "int f(uint8_t *b) {\n    b[0] = 0x87;\n    b[1] = 13;\n    return 0;\n}\n", 0),
            ("a named constant", "constexpr int bad = 0x20000002;\n", 0),
            ("a code in a comment", "// returns 0x20000002\nint f() {\n    return 0;\n}\n", 0),
            ("a code in a text", 'int f() {\n    log("code 0x20000002");\n    return 0;\n}\n', 0),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                tree = Tree({"mod/a.cpp": text})
                try:
                    self.assertEqual(len(tree.findings()), expected, tree.findings())
                finally:
                    tree.close()

    def test_what_else_a_function_returns_tells_a_value_from_a_code(self):
        # A function whose other answers are no codes (a literal that is none, a member that is
        # no result) answers a value of its own: the numbers it returns are not looked at.
        cases = [
            ("a percentage", "int blend(int s) {\n    if (s & 1) return 50;\n"
                             "    if (s & 2) return 25;\n    return 0;\n}\n", 0),
            ("a pixel size", "int unit(int mode) {\n    return mode == 1 ? 100 : 6;\n}\n", 0),
            ("a picture's index", "int image(int mode, bool on) {\n"
                                  "    if (mode == 1) return on ? 13 : 14;\n"
                                  "    return on ? (mode ? 15 : 17) : 16;\n}\n", 0),
            ("a unit kept in a member", "int C::GetUnit(int kind) const {\n"
                                        "    if (kind == 2) return 4;\n    return m_tempUnit;\n}\n", 0),
            ("a code beside the last error kept in a member",
             "int C::Open() {\n    if (!m_file) return 87;\n    return m_lastError;\n}\n", 1),
            ("a code beside another function's answer",
             "int C::Open() {\n    if (!m_file) return 87;\n    return open_file(m_file);\n}\n", 1),
            ("a code beside a family code", "int f(int n) {\n    return n ? 0x20000002 : 13;\n}\n", 2),
            ("a code assigned beside a member", "int C::Run() {\n    int rc = 0;\n"
                                               "    if (!m_ok) rc = 13;\n    return rc ? rc : status_;\n}\n", 1),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                tree = Tree({"client/win/mod/a.cpp": text})
                try:
                    found = tree.findings("client/win")
                    self.assertEqual(len(found), expected, found)
                finally:
                    tree.close()

    def test_the_sweep_names_the_clients_codes_by_the_client_library(self):
        tree = Tree({
            "client/lib/last_error.h": "#define VQXC_E_SERVER 0x30000001\n"
                                       "#define VQXC_E_ENGINE_VERSION \\\n    0x30000008\n",
            "client/win/site/a.cpp": '#include "site/a.h"\n\n#include "client/site.h"\n'
                                     '#include "common/sys/error.h"\n\n'
                                     "const row rows[] = {\n    {0x30000008, 1343},\n};\n"
                                     "int f(int n) {\n    return n ? SYS_ERROR_INVALID_DATA : 0x30000001;\n}\n",
        })
        try:
            self.assertEqual(len(tree.findings("client/win")), 2)
            subprocess.run([sys.executable, os.path.join(SCRIPTS, "sweep_result_codes.py"),
                            "--root", tree.root, "client/win"], check=True, capture_output=True)
            text = tree.read("client/win/site/a.cpp")
            self.assertIn("{VQXC_E_ENGINE_VERSION, 1343}", text)
            self.assertIn("return n ? SYS_ERROR_INVALID_DATA : VQXC_E_SERVER;", text)
            # Beside the client library's other includes; never the server's header.
            self.assertIn('#include "client/last_error.h"\n#include "client/site.h"', text)
            self.assertNotIn("base/status.h", text)
            self.assertEqual(tree.findings("client/win"), [])
        finally:
            tree.close()

    def test_a_failure_text_in_two_places(self):
        tree = Tree({
            "mod/a.cpp": 'int f() {\n    return vqxs_error_set(3, VQXS_E_INTERNAL, "cannot open %s", "x");\n}\n',
            "mod/b.cpp": 'int g() {\n    return vqxs_error_set(3, VQXS_E_INTERNAL, "cannot open %s", "y");\n}\n'
                         'int h() {\n    return vqxs_error_set(3, VQXS_E_INTERNAL, "%s", "y");\n}\n',
        })
        try:
            found = tree.findings()
            self.assertEqual(len(found), 2, found)
            self.assertTrue(all('"cannot open %s"' in f for f in found))
        finally:
            tree.close()

    def test_the_sweep_names_what_was_reported(self):
        tree = Tree({"mod/a.cpp": '#include "mod/a.h"\n\nint f(int n) {\n'
                                  '    if (n < 13) return 13;\n    return n ? 87 : 0;\n}\n'})
        try:
            subprocess.run([sys.executable, os.path.join(SCRIPTS, "sweep_result_codes.py"),
                            "--root", tree.root, "mod"], check=True, capture_output=True)
            text = tree.read("mod/a.cpp")
            # The size check keeps its number; the results are named.
            self.assertIn("if (n < 13) return SYS_ERROR_INVALID_DATA;", text)
            self.assertIn("return n ? SYS_ERROR_INVALID_PARAMETER : 0;", text)
            self.assertIn('#include "common/sys/error.h"', text)
            self.assertEqual(tree.findings(), [])
        finally:
            tree.close()


if __name__ == "__main__":
    unittest.main()
