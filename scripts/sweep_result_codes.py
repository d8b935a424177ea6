#!/usr/bin/python3
"""Names the literal result codes that check_result_codes.py finds (its rule 1), in place.

Each literal at a place the checker reports is replaced by its name: a system code by its
SYS_ERROR_* or SYS_WSAE* name, a library code (0x2000xxxx) by its SYS_E_* name (both from
src/common/sys/error.h) or its COMM_E_* name (src/common/comm/comm.h); the header's include is
added where it is missing, a server status
(0x3000xxxx) by its VQXS_E_* name of server/base/status.h in the files that include that
header, or in the client's sources by its VQXC_E_* name of client/lib/last_error.h (whose
include is added; the client never includes the server's headers). What it cannot name (a status outside those files, a code without a name) is listed
and left as it is. Run it again after a merge; a second run changes nothing.

Usage: sweep_result_codes.py [--root DIR] [--dry-run] FOLDER...
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_result_codes as checker  # noqa: E402


def names(path, pattern):
    """value -> the first name a header gives it."""
    out = {}
    with open(path, encoding="utf-8") as f:
        # A #define whose value stands on the next line is read as one line.
        for line in f.read().replace("\\\n", " ").split("\n"):
            m = re.match(r"\s*#define\s+(" + pattern + r")\s+(0[xX][0-9a-fA-F]+|\d+)\b", line)
            if m:
                out.setdefault(int(m.group(2), 0), m.group(1))
    return out


def add_include(text, header):
    line = '#include "%s"' % header
    if line in text:
        return text
    folder = header.split("/")[0]
    includes = (list(re.finditer(r'^#include "%s/[^"]*"\n' % folder, text, re.M)) or
                list(re.finditer(r'^#include "common/[^"]*"\n', text, re.M)))
    if includes:
        # Kept in order among the includes of its library (or else the common library's).
        for m in includes:
            if m.group(0) > line + "\n":
                return text[:m.start()] + line + "\n" + text[m.start():]
        last = includes[-1]
        return text[:last.end()] + line + "\n" + text[last.end():]
    quoted = list(re.finditer(r'^#include "[^"]*"\n', text, re.M))
    if quoted:
        first = quoted[1] if len(quoted) > 1 else quoted[0]
        return text[:first.start()] + line + "\n" + text[first.start():]
    pragma = re.search(r"^#pragma once\n", text, re.M)
    at = pragma.end() if pragma else 0
    return text[:at] + "\n" + line + "\n" + text[at:]


def name_in_line(line, literal, name, kind):
    """The line with the literal named where the checker found it."""
    lit = re.escape(literal)
    token = r"(?<![\w.])" + lit + r"[uUlL]*(?![\w.])"
    if kind == "return":
        m = re.search(r"\breturn\b[^;]*;", line)
        if not m:
            return line
        seg = re.sub(token, name, m.group(0))
        return line[:m.start()] + seg + line[m.end():]
    if kind == "assign":
        return re.sub(r"(" + checker.RESULT_VARS + r"\s*=\s*)" + token, r"\1" + name, line)
    if kind == "argument":
        return re.sub(r"([(,?:]\s*)" + token + r"(?=\s*[,):])", r"\1" + name, line)
    return re.sub(token, name, line)


def main():
    parser = argparse.ArgumentParser(description="name the literal result codes")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--dry-run", action="store_true")
    parser.add_argument("folders", nargs="+")
    opts = parser.parse_args()
    root = opts.root
    sys_names = names(os.path.join(root, "src/common/sys/error.h"), r"SYS_(?:ERROR|WSAE)\w*")
    lib_names = {v: (n, "common/sys/error.h")
                 for v, n in names(os.path.join(root, "src/common/sys/error.h"), r"SYS_E_\w+").items()}
    comm = os.path.join(root, "src/common/comm/comm.h")
    for v, n in (names(comm, r"COMM_E_\w+") if os.path.exists(comm) else {}).items():
        lib_names.setdefault(v, (n, "common/comm/comm.h"))
    status_names = names(os.path.join(root, "server/base/status.h"), r"VQXS_E_\w+")
    client_path = os.path.join(root, "client/lib/last_error.h")
    client_names = (names(client_path, r"VQXC_E_\w+") if os.path.exists(client_path) else {})
    checker.collect(root, opts.folders, texts_too=False)
    by_file = {}
    for rel, line, literal, kind in sorted(set(checker.LITERALS)):
        places = by_file.setdefault(rel, [])
        # One literal a line: a family code reported as an argument too is named once.
        if any(p[0] == line and p[1] == literal for p in places):
            continue
        places.append((line, literal, kind))
    left = []
    changed = 0
    for rel, places in sorted(by_file.items()):
        path = os.path.join(root, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        lines = text.split("\n")
        headers = set()
        for line_no, literal, kind in places:
            value = int(re.sub(r"[uUlL]+$", "", literal), 0)
            if literal.lower().startswith("0x3") and rel.startswith("client" + os.sep):
                name, header = client_names.get(value), "client/last_error.h"
            elif literal.lower().startswith("0x3"):
                name = status_names.get(value) if '#include "base/status.h"' in text else None
                header = None
            elif literal.lower().startswith("0x2"):
                name, header = lib_names.get(value, (None, None))
            else:
                name, header = sys_names.get(value), "common/sys/error.h"
            if name is None:
                left.append("%s:%d: %s has no name here" % (rel, line_no, literal))
                continue
            before = lines[line_no - 1]
            after = name_in_line(before, literal, name, kind)
            if after == before:
                left.append("%s:%d: %s not found where it was reported" % (rel, line_no, literal))
                continue
            lines[line_no - 1] = after
            changed += 1
            if header:
                headers.add(header)
        new = "\n".join(lines)
        for h in sorted(headers):
            if not rel.endswith("sys/error.h"):
                new = add_include(new, h)
        if new != text and not opts.dry_run:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
    for line in left:
        print(line)
    print("%d literal(s) named, %d left" % (changed, len(left)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
