#!/usr/bin/python3
"""The error rule's checker: result codes are named constants, and a failure text is written once.

Scans the C++ sources below the given folders (tests, test support, peers and benchmarks are
never scanned) and prints one line per finding, file:line: what. Exit status 1 when anything
was found, 0 otherwise.

Rule 1, literal result codes. A number counts as a result code where the code says it is one:
  - anywhere, a literal of the library and server families (0x2000xxxx, 0x3000xxxx), except
    where a constant is named (#define, constexpr or const variable, enumerator);
  - in a function that answers result codes (an int function, neither main nor a usage text,
    that never returns 1, a negative number, a literal that is no code other than 0, or a
    member whose name is no result's: those answer sizes, counts, choices, states, units,
    pictures' indexes, pixel sizes, percentages, exit statuses), in a return statement that
    returns a literal (or one of the branches of a ?: that it returns) and in an assignment to a
    result variable (rc, ret, res, result, status, err, error, code, status_code,
    system_error), when the literal is one of the system codes the system speaks (the values of
    the SYS_ERROR_* and SYS_WSAE* names of src/common/sys/error.h);
  - as the code or system-code argument of an error reporter (vqxs_error_set*, vqxs::error,
    vqxc_error, sys_error_set, sys_set_system_error): any literal other than 0.
  Protocol bytes, sizes, counts and table values are none of these and are not looked at.

Rule 2, a failure text written in two places. The format text of every error reporter call
(vqxs_error_set*, vqxs::error, vqxc_error, vqxs_error_config) is collected; a text that stands
in two calls or more is reported at each of them. Texts that only forward another ("%s") are
left alone.

Allowed exceptions are listed in ALLOWED below, each with its reason: file, the text of the
line it allows (a substring) and the rule.

Usage: check_result_codes.py [--root DIR] FOLDER...   (folders relative to the root)
"""

import argparse
import os
import re
import sys

# (path relative to the root, substring of the allowed line, rule) and why.
ALLOWED = [
    # The system's own table of texts lists the codes it gives texts for.
    ("src/common/sys/error.cpp", "{", 1),
    # The errno table pairs each errno with its Windows number.
    ("src/common/sys/error.cpp", "case ", 1),
    # The number of fields of a DDE message kind.
    ("src/common/sys/dde.cpp", "return 2;", 1),
    # The log a ZT428 reads, by its firmware (kind 8 or 14).
    ("server/drivers/zt7e/zt428.cpp", "ZT428_FW(1, 13) ? 8 : 14", 1),
    # The length of a ZTDM9 clock packet (6 bytes to read, 7 to set).
    ("server/drivers/ztdp/ztdm9.cpp", "mode < 0 ? 6 : 7", 1),
]

SKIP_PARTS = {"tests", "peers", "support", "bench", "fuzz"}
SOURCE_ENDINGS = (".cpp", ".h", ".cc", ".hpp")

FAMILY = re.compile(r"\b0[xX][23]000[0-9a-fA-F]{4}\b")
# The lines that name a constant: a #define, a constexpr or const variable, an enumerator.
DEFINE = re.compile(r"^\s*(?:#\s*define\s+\w+|(?:static\s+|inline\s+)*(?:constexpr|const)\s+[\w:]+\s+\w+\s*=|\w+\s*=\s*[^=;]+,?\s*(?://.*)?$)")
# The head of a function defined at the left margin: its return type and name.
FUNCTION_HEAD = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:(?:static|inline|constexpr|extern \"C\")\s+)*"
    r"((?:const\s+)?[\w:<>]+(?:\s*[\*&]+)?)\s+[\*&]?([\w:~]+)\s*\(")
# What no function that answers result codes returns: 1 or a negative number (it answers a
# size, a count, a choice or a state).
NOT_A_RESULT = re.compile(r"\breturn\s+(?:[^;?]*\?[^;:]*:\s*)?(?:-\s*\d+|1)\s*;|\breturn[^;]*\?\s*(?:-\s*\d+|1)\s*:")
# What a function that answers result codes returns besides codes and 0: a result variable, a
# reporter's answer, another function's code. A value that is none of these says the function
# answers something else (a unit, a state, a picture's index, a pixel size, a percentage): a
# literal that is no code (25, 100), or a member whose name is no result's (m_tempUnit, width_).
MEMBER_NAME = re.compile(r"^(?:this->)?(?:m_\w+|[a-z]\w*[a-z0-9]_)$")
RESULT_WORDS = {"rc", "ret", "res", "result", "status", "err", "error", "errno", "code"}
RETURN_VALUE = re.compile(r"\breturn\s+([^;]+);")
# Return types of functions that answer a result code.
RESULT_TYPES = {"int", "int32_t"}
RESULT_VARS = r"(?:rc|ret|res|result|status|err|error|code|status_code|system_error)"
RETURN_LITERAL = re.compile(r"\breturn\s+(-?\s*(?:0[xX][0-9a-fA-F]+|\d+))[uUlL]*\s*;")
RETURN_TERNARY = re.compile(r"\breturn\s+[^;?]*\?\s*([^:;]+?)\s*:\s*([^;]+?)\s*;")
ASSIGN_LITERAL = re.compile(
    r"(?<![\w.>])" + RESULT_VARS + r"\s*=\s*(-?\s*(?:0[xX][0-9a-fA-F]+|\d+))[uUlL]*\s*[;,)]")
NUMBER = re.compile(r"^-?\s*(0[xX][0-9a-fA-F]+|\d+)[uUlL]*$")

# The reporters: name, index of the code argument, index of the system-code argument (None
# when it has none), index of the format argument.
REPORTERS = {
    "vqxs_error_set": (1, None, 2),
    "vqxs_error_set_sys": (1, 2, 3),
    "vqxs_error_set_full": (1, 3, 4),
    "vqxs_error_set_auto": (0, 1, 2),
    "vqxs_error_config": (None, None, 1),
    "vqxc_error": (0, 1, 2),
    "sys_error_set": (0, 2, 3),
    "sys_set_system_error": (0, None, None),
}
REPORTER_CALL = re.compile(r"(?<![\w.>:])(" + "|".join(sorted(REPORTERS, key=len, reverse=True)) +
                           r"|vqxs::error)\s*\(")


def system_codes(root):
    """The values of the system's named codes."""
    codes = set()
    path = os.path.join(root, "src/common/sys/error.h")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#define\s+SYS_(?:ERROR|WSAE)\w*\s+(\d+)\b", line)
            if m:
                codes.add(int(m.group(1)))
    # Kinds and the text size are not codes.
    codes.discard(0)
    return codes


def branches(expr):
    """The values an expression may give: both sides of a ?: at its top level, each in turn."""
    depth = 0
    for i, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "?" and depth == 0:
            rest = expr[i + 1:]
            d = 0
            for j, cc in enumerate(rest):
                if cc in "([{":
                    d += 1
                elif cc in ")]}":
                    d -= 1
                elif cc == "?" and d == 0:
                    d += 100
                elif cc == ":" and d >= 100:
                    d -= 100
                elif cc == ":" and d == 0 and not rest[j - 1:j + 1] == "::" and \
                        not rest[j:j + 2] == "::":
                    return branches(rest[:j]) + branches(rest[j + 1:])
            return [expr]
    expr = expr.strip()
    if expr.startswith("(") and expr.endswith(")") and split_args(expr, 0)[1] == len(expr) - 1:
        return branches(expr[1:-1])
    return [expr]


def result_name(name):
    """Whether a member's name says it holds a result (m_lastError, status_)."""
    words = re.findall(r"[A-Z]?[a-z0-9]+|[A-Z]+(?![a-z])", name.split("->")[-1])
    return any(w.lower() in RESULT_WORDS for w in words)


def answers_other(body, codes):
    """Whether something the function returns says it answers no result code."""
    for m in RETURN_VALUE.finditer(body):
        for value in branches(m.group(1)):
            number = NUMBER.match(value)
            if number:
                v = int(number.group(1), 0)
                if v != 0 and v not in codes and not FAMILY.match(number.group(1)):
                    return True
            elif MEMBER_NAME.match(value) and not result_name(value):
                return True
    return False


def strip_comments_and_strings(text):
    """The text with comments blanked and string contents kept apart: returns (code, strings)
    where code has every string literal replaced by a placeholder "S<n>" of the same line count
    and strings[n] is its content."""
    out = []
    strings = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
            continue
        if c == "'" and not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            out.append("' '")
            i = j + 1
            continue
        if c == '"':
            # A raw string R"d(...)d".
            if i > 0 and text[i - 1] == "R":
                m = re.match(r'"([^(]*)\(', text[i:])
                if m:
                    end = text.find(")" + m.group(1) + '"', i)
                    end = n if end < 0 else end + len(m.group(1)) + 2
                    strings.append(text[i:end])
                    out.append('S%d"' % (len(strings) - 1) + "\n" * text.count("\n", i, end))
                    i = end
                    continue
            j = i + 1
            buf = []
            while j < n and text[j] != '"':
                if text[j] == "\\" and j + 1 < n:
                    buf.append(text[j:j + 2])
                    j += 2
                    continue
                buf.append(text[j])
                j += 1
            strings.append("".join(buf))
            out.append('"S%d"' % (len(strings) - 1))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), strings


def split_args(code, start):
    """The arguments of the call whose '(' is at start: a list of (text, offset), and the offset
    of the closing ')'."""
    depth = 0
    args = []
    cur = start + 1
    i = start
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append((code[cur:i], cur))
                return args, i
        elif c == "," and depth == 1:
            args.append((code[cur:i], cur))
            cur = i + 1
        i += 1
    return args, len(code)


def line_of(code, offset):
    return code.count("\n", 0, offset) + 1


def joined_string(arg, strings):
    """The text of an argument made of string literals only, or None."""
    parts = re.findall(r'"S(\d+)"', arg)
    rest = re.sub(r'"S\d+"', "", arg).strip()
    if not parts or rest:
        return None
    return "".join(strings[int(p)] for p in parts)


def allowed(rel, line_text, rule):
    return any(rel == f and s in line_text and rule == r for f, s, r in ALLOWED)


# Every literal result code found: (file, line, literal, kind), kind one of "family",
# "return", "assign", "argument"; what scripts/sweep_result_codes.py names.
LITERALS = []


def scan_file(root, rel, codes, texts, findings):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        raw = f.read()
    raw_lines = raw.split("\n")
    code, strings = strip_comments_and_strings(raw)
    lines = code.split("\n")

    reported = set()

    def report(line_no, what, rule, literal=None, kind=None):
        text = raw_lines[line_no - 1] if line_no - 1 < len(raw_lines) else ""
        # A literal is reported once a line, by the first rule that finds it.
        if literal is not None:
            key = (line_no, literal.strip())
            if key in reported:
                return
            reported.add(key)
        if not allowed(rel, text, rule):
            findings.append("%s:%d: %s" % (rel, line_no, what))
            if literal is not None:
                LITERALS.append((rel, line_no, literal.strip(), kind))

    def is_code(literal):
        m = NUMBER.match(literal.strip())
        if not m:
            return False
        if literal.strip().startswith("-"):
            return False
        return int(m.group(1), 0) in codes

    # Per line: does the function it is in answer result codes (None: not known, as in a class
    # body)? A function at the left margin runs from its head to the next "}" there.
    answers_codes = [None] * (len(lines) + 2)
    start = None
    kind = None
    for no, line in enumerate(lines, 1):
        head = FUNCTION_HEAD.match(line)
        if head and not line.startswith((" ", "\t")) and start is None:
            start = no
            kind = head
        elif line.startswith("}") and start is not None:
            body = "\n".join(lines[start - 1:no])
            # main and the usage texts answer exit statuses.
            name = kind.group(2)
            result = (kind.group(1).strip() in RESULT_TYPES and name != "main" and
                      "usage" not in name and NOT_A_RESULT.search(body) is None and
                      not answers_other(body, codes))
            for i in range(start, no + 1):
                answers_codes[i] = result
            start = None
    returns = None
    in_define = False
    for no, line in enumerate(lines, 1):
        # The lines a #define continues belong to it.
        continued = in_define
        in_define = line.rstrip().endswith("\\") and (continued or DEFINE.match(line) is not None)
        if continued:
            continue
        if DEFINE.match(line):
            continue
        for m in FAMILY.finditer(line):
            report(no, "literal result code %s (name it)" % m.group(0), 1, m.group(0), "family")
        if answers_codes[no] is False:
            continue
        for m in RETURN_LITERAL.finditer(line):
            if is_code(m.group(1)):
                report(no, "returns the literal code %s" % m.group(1).strip(), 1, m.group(1),
                       "return")
        for m in RETURN_TERNARY.finditer(line):
            for branch in m.groups():
                if is_code(branch):
                    report(no, "returns the literal code %s" % branch.strip(), 1, branch,
                           "return")
        for m in ASSIGN_LITERAL.finditer(line):
            if is_code(m.group(1)):
                report(no, "assigns the literal code %s to a result" % m.group(1).strip(), 1,
                       m.group(1), "assign")

    for m in REPORTER_CALL.finditer(code):
        name = m.group(1)
        args, _ = split_args(code, m.end() - 1)
        args = [(a.strip(), off) for a, off in args]
        if name == "vqxs::error":
            # vqxs::error(level, status, system_code, fmt, ...); one argument: a status.
            spec = (1, 2, 3) if len(args) >= 4 else (0, None, None)
        else:
            spec = REPORTERS[name]
        code_i, sys_i, fmt_i = spec
        for idx, what in ((code_i, "code"), (sys_i, "system code")):
            if idx is None or idx >= len(args):
                continue
            arg, off = args[idx]
            mm = NUMBER.match(arg)
            if mm and int(mm.group(1), 0) != 0:
                report(line_of(code, off), "the %s of %s is the literal %s (name it)" %
                       (what, name, arg), 1, arg, "argument")
            for branch in re.findall(r"\?\s*([^:]+?)\s*:\s*(.+)$", arg):
                for b in branch:
                    bm = NUMBER.match(b)
                    if bm and int(bm.group(1), 0) != 0:
                        report(line_of(code, off), "the %s of %s is the literal %s (name it)" %
                               (what, name, b), 1, b, "argument")
        if fmt_i is not None and fmt_i < len(args):
            text = joined_string(args[fmt_i][0], strings)
            # A text of words; one that only formats others ("%s", "%s@%s") says nothing itself.
            words = re.sub(r"%[-+ #0]*[\d*]*(?:\.[\d*]+)?[hlzjt]*[a-zA-Z]", "", text or "")
            if text is not None and re.search(r"[A-Za-z]{3}", words):
                texts.setdefault(text, []).append((rel, line_of(code, args[fmt_i][1])))


def sources(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        if os.path.isfile(base):
            yield folder
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, root)
            parts = set(rel_dir.split(os.sep))
            if parts & SKIP_PARTS or any(p.startswith("build") for p in parts):
                dirnames[:] = []
                continue
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.join(rel_dir, name)


def collect(root, folders, texts_too=True):
    """The findings of both rules (of rule 1 alone unless texts_too) and the files read."""
    codes = system_codes(root)
    findings = []
    texts = {}
    count = 0
    del LITERALS[:]
    for rel in sources(root, folders):
        scan_file(root, rel, codes, texts, findings)
        count += 1
    if not texts_too:
        texts = {}
    for text, places in sorted(texts.items()):
        if len(places) < 2:
            continue
        where = ", ".join("%s:%d" % p for p in places)
        for rel, line in places:
            if not allowed(rel, "", 2):
                findings.append("%s:%d: the failure text \"%s\" is written in %d places (%s)" %
                                (rel, line, text, len(places), where))
    return findings, count


def main():
    parser = argparse.ArgumentParser(description="literal result codes and repeated failure texts")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--codes-only", action="store_true",
                        help="rule 1 alone (the folders whose failure texts are not yet one each)")
    parser.add_argument("folders", nargs="+")
    opts = parser.parse_args()
    findings, count = collect(opts.root, opts.folders, not opts.codes_only)
    for f in findings:
        print(f)
    print("%d finding(s) in %d file(s)" % (len(findings), count))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
