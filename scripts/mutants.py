#!/usr/bin/env python3
"""Mutation check for one source file: see scripts/mutants.sh."""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Which tests guard which sources, for when no suite is named. The first
# pattern that matches the file's path (relative to the root) wins.
DEFAULT_SUITES = [
    # The model and its choices, the triggers and their gauges: the tests
    # on the fake clock, not the ones that run the real program.
    # What config.ini may hold is read back by the window's tests too.
    (r"^firing/TimerChoices\.", r"^model_tests\.|^cli_tests\.(ChoicesTest|OneChangeTest)|^app_tests\.|^window_tests\."),
    # The window's tests drive the model through its pace and its warning.
    (r"^firing/(TimerModel|ChangeRule|ArmedAction|LoginArming|TriggerSet|StartPreview|StatusTexts)\.",
     r"^model_tests\.|^cli_tests\.(ChoicesTest|OneChangeTest|ChangeRule)|^app_tests\."),
    (r"^firing/(ExitTrigger|IdleTrigger|QuietTrigger|ActivityGauges|TriggerTexts)\.", r"^trigger_tests\.|^model_tests\."),
    (r"^firing/ActionRunner\.", r"^model_tests\.ActionRunner"),
    (r"^cli/SingleInstance\.", r"^cli_tests\.SingleInstanceTest"),
    (r"^storage/DataFolder\.", r"^datafolder_tests\."),
    (r"^storage/SettingsFileCheck\.", r"^settings_tests\."),
    (r"^platform/linux/(PrivateFolder|InstanceLock)\.", r"^platform_tests\.InstanceLocks"),
    (r"^platform/linux/MprisPlayback\.", r"^watch_tests\.MprisTest"),
    (r"^platform/TimeLimits\.", r"^platform_tests\.TimeLimits"),
    (r"^schedule/calendar/", "calendar_tests"),
    (r"^schedule/ScheduleCheck\.", "schedule_tests"),
    (r"^schedule/", "pages_tests"),
    (r"^storage/(Ini|IniFileIo)", "settings_tests"),
    (r"^storage/", "database_tests"),
    (r"^timevalue/(PreciseTime|OleDateTime\.)", "timevalue_tests"),
    (r"^timevalue/", "timevalue_tests|datetimeex_tests"),
    (r"^controls/StaticCounter", "led_tests"),
    (r"^controls/XTabCtrl", "tabs_tests"),
    (r"^controls/ComboBoxSuper", "combo_tests"),
    (r"^controls/HyperLink", "link_tests"),
    (r"^firing/", "app_tests"),
    (r"^cli/", "cli_tests"),
    (r"^app/", "app_tests"),
]

USAGE_EPILOG = """
Each mutant is one small change to FILE: a comparison flipped (== and !=,
< and <=, > and >=), an arithmetic operator swapped (+ and -, * and /,
+= and -=, ++ and --), an integer constant one up or one down, && and ||
swapped, two adjacent entries of a table of constants swapped, or a
returned bool or number negated. For each one the tests of SUITE are built
in their own build folder and run with ctest -R SUITE; a mutant that no
test notices survives, and is printed with its line and change at the end.

Survivors are leads, not verdicts: some change nothing anyone can see
(equivalent mutants), the others point at behaviour no test checks.

Examples:
  scripts/mutants.sh schedule/ScheduleCheck.cpp
  scripts/mutants.sh storage/Ini.cpp settings_tests --max-mutants 60
  scripts/mutants.sh timevalue/OleDateTime.cpp --lines 100-180 --kinds cmp,const
  scripts/mutants.sh storage/CppSQLite3.cpp --list
"""


# --- Reading the source -----------------------------------------------------

class Token:
    __slots__ = ("kind", "text", "start", "end", "line", "space_before", "space_after")

    def __init__(self, kind, text, start, end, line):
        self.kind = kind
        self.text = text
        self.start = start
        self.end = end
        self.line = line
        self.space_before = False
        self.space_after = False


PUNCTUATORS = sorted(
    ["<<=", ">>=", "...", "->*", "<=>", "::", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
     "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*"],
    key=len, reverse=True)

NUMBER = re.compile(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|\d[\d']*(\.\d*)?([eE][+-]?\d+)?)([uUlLfF]*)")
IDENT = re.compile(r"[A-Za-z_]\w*")


def tokenize(src):
    """C++ tokens outside comments and preprocessor lines; string and
    character literals become single tokens that are never mutated."""
    tokens = []
    i, n, line = 0, len(src), 1
    at_line_start = True
    while i < n:
        c = src[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            # A preprocessor line, with its continuations.
            while i < n and src[i] != "\n":
                if src[i] == "\\" and i + 1 < n and src[i + 1] == "\n":
                    line += 1
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = False
        if src.startswith("//", i):
            while i < n and src[i] != "\n":
                i += 1
            continue
        if src.startswith("/*", i):
            end = src.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += src.count("\n", i, end)
            i = end
            continue
        m = re.match(r'(u8|u|U|L)?R"([^(\s]*)\(', src[i:i + 40])
        if m:
            close = ")" + m.group(2) + '"'
            end = src.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            tokens.append(Token("str", src[i:end], i, end, line))
            line += src.count("\n", i, end)
            i = end
            continue
        m = re.match(r"(u8|u|U|L)?(['\"])", src[i:i + 3])
        if m:
            quote = m.group(2)
            j = i + m.end()
            while j < n and src[j] != quote and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            j = min(j + 1, n)
            tokens.append(Token("str" if quote == '"' else "chr", src[i:j], i, j, line))
            i = j
            continue
        m = IDENT.match(src, i)
        if m:
            tokens.append(Token("id", m.group(0), i, m.end(), line))
            i = m.end()
            continue
        m = NUMBER.match(src, i)
        if m:
            tokens.append(Token("num", m.group(0), i, m.end(), line))
            i = m.end()
            continue
        for p in PUNCTUATORS:
            if src.startswith(p, i):
                tokens.append(Token("op", p, i, i + len(p), line))
                i += len(p)
                break
        else:
            tokens.append(Token("op", c, i, i + 1, line))
            i += 1
    for t in tokens:
        t.space_before = t.start > 0 and src[t.start - 1] in " \t\n"
        t.space_after = t.end < n and src[t.end] in " \t\n"
    return tokens


# --- Finding mutants ----------------------------------------------------------

class Mutant:
    def __init__(self, kind, start, end, replacement, line, description):
        self.kind = kind
        self.start = start
        self.end = end
        self.replacement = replacement
        self.line = line
        self.description = description

    def apply(self, src):
        return src[:self.start] + self.replacement + src[self.end:]


# Binary operators are only taken where they stand between blanks, as the
# house formatting writes them: that leaves out template brackets
# (std::array<int, 7>), pointers and references (char* p) and unary signs.
COMPARISONS = {"==": "!=", "!=": "==", "<": "<=", "<=": "<", ">": ">=", ">=": ">"}
ARITHMETIC = {"+": "-", "-": "+", "*": "/", "/": "*", "%": "*", "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*="}
LOGICAL = {"&&": "||", "||": "&&"}
STEPS = {"++": "--", "--": "++"}

NUMERIC_RETURN_TYPES = {
    "int", "long", "short", "unsigned", "double", "float", "int64_t", "std::int64_t", "int32_t", "std::int32_t",
    "uint32_t", "std::uint32_t", "LONGLONG", "DWORD", "size_t", "std::size_t", "qint64",
}


def integer_value(text):
    body = text.replace("'", "").rstrip("uUlL")
    try:
        if body.lower().startswith("0x"):
            return int(body, 16), "hex"
        if body.lower().startswith("0b"):
            return int(body, 2), "bin"
        if re.fullmatch(r"\d+", body):
            if len(body) > 1 and body.startswith("0"):
                return int(body, 8), "oct"
            return int(body), "dec"
    except ValueError:
        pass
    return None, None


def spell_integer(value, style, suffix):
    if style == "hex":
        return "0x%X%s" % (value, suffix)
    if style == "bin":
        return "0b{:b}{}".format(value, suffix)
    if style == "oct":
        return "0%o%s" % (value, suffix)
    return "%d%s" % (value, suffix)


def function_return_types(tokens):
    """For each token index, the declared return type of the innermost
    function (or lambda with a trailing return type) whose body holds it,
    or None when that cannot be told."""
    types = [None] * len(tokens)
    stack = []  # one entry per open brace: the return type in force inside
    paren_match = {}
    opens = []
    for i, t in enumerate(tokens):
        if t.text == "(":
            opens.append(i)
        elif t.text == ")" and opens:
            paren_match[i] = opens.pop()
    for i, t in enumerate(tokens):
        if t.text == "{":
            stack.append(body_return_type(tokens, i, paren_match, stack[-1] if stack else None))
        elif t.text == "}":
            if stack:
                stack.pop()
        types[i] = stack[-1] if stack else None
    return types


def body_return_type(tokens, brace, paren_match, outer):
    """The return type of the function whose body opens at `brace`, the
    outer one if the brace opens a block, or None if unknown."""
    j = brace - 1
    trailing = []
    # Qualifiers between the parameter list and the body.
    while j >= 0 and tokens[j].kind == "id" and tokens[j].text in ("const", "override", "final", "noexcept",
                                                                     "mutable"):
        j -= 1
    # A trailing return type: ") -> bool {"
    k = j
    while k >= 0 and tokens[k].text not in (")", "->", ";", "{", "}"):
        trailing.insert(0, tokens[k].text)
        k -= 1
    if k >= 0 and tokens[k].text == "->" and trailing:
        return "".join(trailing)
    if j < 0 or tokens[j].text != ")":
        # else, do, try, a class body, an initializer list: not a function.
        if j >= 0 and tokens[j].text in ("else", "do", "try"):
            return outer
        if j >= 0 and tokens[j].text in ("=", ",", "(", "{", "return"):
            return outer  # a braced initializer
        return outer if outer is not None and tokens[j].text not in ("class", "struct", "namespace") else None
    open_paren = paren_match.get(j)
    if open_paren is None or open_paren == 0:
        return None
    name = tokens[open_paren - 1]
    if name.text in ("if", "for", "while", "switch", "catch"):
        return outer
    if name.text == "]":
        return None  # a lambda without a declared return type
    # Walk back over the qualified name, then collect the type before it.
    k = open_paren - 2
    while k >= 1 and tokens[k].text == "::" and tokens[k - 1].kind == "id":
        k -= 2
    words = []
    while k >= 0 and tokens[k].text not in (";", "{", "}", ":", ")", ",", "(", "=", "public", "private",
                                            "protected"):
        if tokens[k].text not in ("static", "inline", "virtual", "constexpr", "explicit", "[[nodiscard]]"):
            words.insert(0, tokens[k].text)
        k -= 1
    if k >= 0 and tokens[k].text == ":" and k >= 1 and tokens[k - 1].text == ")":
        return None  # a constructor's initializer list
    return "".join(words) if words else None


def find_tables(tokens):
    """Brace lists of three or more entries that are constants or brace
    groups of constants: lookup tables. Yields lists of (start, end) token
    index ranges of the entries."""
    opens = []
    for i, t in enumerate(tokens):
        if t.text == "{":
            opens.append(i)
        elif t.text == "}" and opens:
            start = opens.pop()
            entries = split_entries(tokens, start + 1, i)
            if len(entries) >= 3 and all(is_constant_entry(tokens, a, b) for a, b in entries):
                yield entries


def split_entries(tokens, a, b):
    entries, depth, first = [], 0, a
    for k in range(a, b):
        x = tokens[k].text
        if x in ("{", "(", "["):
            depth += 1
        elif x in ("}", ")", "]"):
            depth -= 1
        elif x == "," and depth == 0:
            entries.append((first, k))
            first = k + 1
    if first < b:
        entries.append((first, b))
    return entries


def is_constant_entry(tokens, a, b):
    """Literals, enumerators and brace groups of them; an entry made only of
    plain names is more likely an argument list than a table row."""
    if a >= b:
        return False
    if not any(tokens[k].kind in ("num", "str", "chr") or tokens[k].text == "::" for k in range(a, b)):
        return False
    for k in range(a, b):
        t = tokens[k]
        if t.kind in ("num", "str", "chr"):
            continue
        if t.text in ("{", "}", ",", "-", "true", "false", "nullptr"):
            continue
        # Named constants and enumerators: Qt::Key_A, kFoo, ID_CANCEL.
        if t.kind == "id" or t.text == "::":
            continue
        return False
    return True


def find_mutants(src, kinds, line_range):
    tokens = tokenize(src)
    types = function_return_types(tokens) if "return" in kinds else None
    mutants = []
    # A loop counter stepped the wrong way only hangs or crashes the tests:
    # a slow kill that teaches nothing.
    in_for_header = set()
    for i, t in enumerate(tokens):
        if t.text == "for" and i + 1 < len(tokens) and tokens[i + 1].text == "(":
            depth = 0
            for k in range(i + 1, len(tokens)):
                depth += {"(": 1, ")": -1}.get(tokens[k].text, 0)
                in_for_header.add(k)
                if depth == 0:
                    break
    # + on a line with a text or character literal most often joins texts.
    text_lines = {t.line for t in tokens if t.kind in ("str", "chr")}

    def add(kind, start, end, replacement, line, description):
        if kind in kinds and (line_range is None or line_range[0] <= line <= line_range[1]):
            mutants.append(Mutant(kind, start, end, replacement, line, description))

    for i, t in enumerate(tokens):
        binary = t.space_before and t.space_after
        prev = tokens[i - 1] if i > 0 else None
        if t.kind == "op" and binary:
            if t.text in COMPARISONS and not (t.text in ("<", ">") and prev is not None and prev.text == "template"):
                add("cmp", t.start, t.end, COMPARISONS[t.text], t.line, "%s -> %s" % (t.text, COMPARISONS[t.text]))
            elif t.text in ARITHMETIC and prev is not None and (prev.kind in ("id", "num") or prev.text in (")", "]")):
                if prev.kind == "id" and prev.text in ("return", "case", "operator"):
                    continue
                if t.text in ("+", "+=") and t.line in text_lines:
                    continue
                add("arith", t.start, t.end, ARITHMETIC[t.text], t.line, "%s -> %s" % (t.text, ARITHMETIC[t.text]))
            elif t.text in LOGICAL:
                add("logic", t.start, t.end, LOGICAL[t.text], t.line, "%s -> %s" % (t.text, LOGICAL[t.text]))
        elif t.kind == "op" and t.text in STEPS and i not in in_for_header:
            add("arith", t.start, t.end, STEPS[t.text], t.line, "%s -> %s" % (t.text, STEPS[t.text]))
        elif t.kind == "num":
            m = re.fullmatch(r"([0-9a-fA-FxXbB']+?)([uUlL]*)", t.text)
            if not m:
                continue
            value, style = integer_value(t.text)
            if value is None:
                continue
            suffix = m.group(2)
            for delta in (1, -1):
                if value + delta < 0 and (style != "dec" or "u" in suffix.lower()):
                    continue
                new = spell_integer(value + delta, style, suffix)
                if value + delta < 0:
                    new = "(%s)" % new
                add("const", t.start, t.end, new, t.line, "%s -> %s" % (t.text, new))
        elif t.kind == "id" and t.text == "return" and types is not None:
            j = i + 1
            depth = 0
            while j < len(tokens) and not (tokens[j].text == ";" and depth == 0):
                if tokens[j].text in ("(", "[", "{"):
                    depth += 1
                elif tokens[j].text in (")", "]", "}"):
                    depth -= 1
                j += 1
            if j >= len(tokens) or j == i + 1:
                continue
            first, last = tokens[i + 1], tokens[j - 1]
            expr = src[first.start:last.end]
            rtype = types[i]
            if rtype == "bool":
                if expr in ("true", "false"):
                    new = "false" if expr == "true" else "true"
                else:
                    new = "!(%s)" % expr
            elif rtype in NUMERIC_RETURN_TYPES:
                new = "-(%s)" % expr
                if expr == "0":
                    new = "1"
            else:
                continue
            add("return", first.start, last.end, new, t.line, "return %s -> return %s" % (short(expr), short(new)))

    if "table" in kinds:
        for entries in find_tables(tokens):
            rows = [split_entries(tokens, a + 1, b - 1) for a, b in entries
                    if tokens[a].text == "{" and tokens[b - 1].text == "}"]
            if len(rows) == len(entries) and len({len(r) for r in rows}) == 1 and len(rows[0]) >= 2:
                # Rows of a map: swapping whole rows keeps every key with its
                # value, so the values of a column trade places instead.
                pairs = [(r1[c], r2[c]) for c in range(1, len(rows[0])) for r1, r2 in zip(rows, rows[1:])]
            else:
                pairs = list(zip(entries, entries[1:]))
            for (a1, b1), (a2, b2) in pairs:
                s1 = src[tokens[a1].start:tokens[b1 - 1].end]
                s2 = src[tokens[a2].start:tokens[b2 - 1].end]
                if s1 == s2:
                    continue
                start, end = tokens[a1].start, tokens[b2 - 1].end
                middle = src[tokens[b1 - 1].end:tokens[a2].start]
                add("table", start, end, s2 + middle + s1, tokens[a1].line,
                    "swap %s and %s" % (short(s1), short(s2)))
    mutants.sort(key=lambda m: (m.start, m.kind))
    return mutants


def short(text, width=40):
    text = " ".join(text.split())
    return text if len(text) <= width else text[:width - 3] + "..."


# --- Building and testing ------------------------------------------------------

class Interrupted(Exception):
    pass


def on_signal(signum, _frame):
    raise Interrupted("signal %d" % signum)


def run(cmd, cwd, timeout, env=None, log=None):
    """Runs cmd; returns (exit code or None on time-out, output)."""
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True, text=True, errors="replace")
    try:
        out, _ = proc.communicate(timeout=timeout)
        return proc.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        return None, out
    except BaseException:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        raise


def suite_targets(build, suite):
    code, out = run(["ctest", "-N", "-R", suite, "-E", "_NOT_BUILT"], build, 300)
    names = re.findall(r"Test\s+#\d+: (\S+)", out)
    targets = []
    for name in names:
        target = name.split(".")[0]
        if target not in targets and os.path.exists(os.path.join(build, "tests", "bin", target)):
            targets.append(target)
    return names, targets


def restore_after_killed_run(backup):
    """Puts back a file that a run killed outright left mutated. False when
    the run that wrote the backup is still going."""
    if not os.path.exists(backup + ".path"):
        return True
    with open(backup + ".path") as f:
        pid, _, stale = f.read().partition("\n")
    try:
        os.kill(int(pid), 0)
        return False
    except (ProcessLookupError, ValueError):
        pass
    except PermissionError:
        return False
    print("A killed run left %s mutated; restoring it first." % stale.strip())
    shutil.copyfile(backup, stale.strip())
    os.remove(backup + ".path")
    return True


def main():
    parser = argparse.ArgumentParser(
        prog="scripts/mutants.sh", description="Mutation check of one source file against its tests.",
        epilog=USAGE_EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file", help="source file, relative to the repository root or absolute")
    parser.add_argument("suite", nargs="?", help="ctest -R pattern of the tests that guard FILE")
    parser.add_argument("--max-mutants", type=int, default=100, help="most mutants to try (default 100)")
    parser.add_argument("--max-seconds", type=int, default=3600, help="start no mutant after this (default 3600)")
    parser.add_argument("--kinds", default="cmp,arith,const,logic,table,return",
                        help="mutations to make, from cmp,arith,const,logic,table,return (default all)")
    parser.add_argument("--lines", help="only lines FROM-TO of FILE")
    parser.add_argument("--seed", type=int, default=1,
                        help="choice of mutants when there are more than --max-mutants (default 1)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-mutants"),
                        help="build folder of its own (default build-mutants)")
    parser.add_argument("--jobs", type=int, default=1, help="parallel build and test jobs (default 1)")
    parser.add_argument("--test-timeout", type=int, default=60, help="seconds per test before it counts as hung (default 60)")
    parser.add_argument("--list", action="store_true", help="print the mutants and stop")
    args = parser.parse_args()

    path = args.file if os.path.isabs(args.file) else os.path.join(ROOT, args.file)
    path = os.path.realpath(path)
    rel = os.path.relpath(path, ROOT)
    if not os.path.isfile(path) or rel.startswith(".."):
        parser.error("no source file %s in %s" % (args.file, ROOT))
    kinds = set(k for k in args.kinds.split(",") if k)
    unknown = kinds - {"cmp", "arith", "const", "logic", "table", "return"}
    if unknown:
        parser.error("unknown kinds: " + ", ".join(sorted(unknown)))
    line_range = None
    if args.lines:
        m = re.fullmatch(r"(\d+)-(\d+)", args.lines)
        if not m:
            parser.error("--lines takes FROM-TO")
        line_range = (int(m.group(1)), int(m.group(2)))

    build = os.path.realpath(args.build_dir)
    if build == os.path.realpath(os.path.join(ROOT, "build")):
        parser.error("the normal build folder is never used for mutants; choose another --build-dir")
    backup = os.path.join(build, "mutated-file-backup")
    if not args.list and not restore_after_killed_run(backup):
        print("Another mutation run is using %s; give this one a --build-dir of its own." % build)
        return 2

    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        original = f.read()
    mutants = find_mutants(original, kinds, line_range)
    total = len(mutants)
    if total > args.max_mutants:
        chosen = sorted(random.Random(args.seed).sample(range(total), args.max_mutants))
        mutants = [mutants[k] for k in chosen]
    if args.list:
        for m in mutants:
            print("%s:%d: [%s] %s" % (rel, m.line, m.kind, m.description))
        print("%d of %d mutants" % (len(mutants), total))
        return 0

    suite = args.suite
    if not suite:
        for pattern, default in DEFAULT_SUITES:
            if re.search(pattern, rel):
                suite = default
                break
        if not suite:
            parser.error("no default suite for %s: name one (a ctest -R pattern)" % rel)

    os.makedirs(build, exist_ok=True)
    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", os.path.dirname(ROOT))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    jobs = str(max(1, args.jobs))

    print("Mutation check of %s against ctest -R '%s' in %s" % (rel, suite, build))
    print("%d mutants (of %d found), at most %d s" % (len(mutants), total, args.max_seconds))
    sys.stdout.flush()

    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVESPER_BUILD_TESTS=ON"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        code, out = run(configure, ROOT, 600, env)
        if code != 0:
            print(out)
            print("Configuring %s failed." % build)
            return 2

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    started = time.monotonic()
    results = []
    try:
        # Only the test programs the suite names, when it names them: the
        # rest of the project can stay unbuilt here.
        code, out = run(["cmake", "--build", build, "--target", "help"], ROOT, 600, env)
        known = re.findall(r"^\.\.\. (\S+)", out, re.M)
        # A pattern naming cases ("^cli_tests\.SingleInstanceTest") names its program too.
        spelled = suite.replace("\\.", ".")
        guessed = [t for t in known
                   if t.endswith("_tests") and (re.search(suite, t + ".") or (t + ".") in spelled)]
        print("Building %s once, unmutated..." % (", ".join(guessed) if guessed else "everything"))
        sys.stdout.flush()
        first_build = ["cmake", "--build", build, "-j", jobs] + (["--target"] + guessed if guessed else [])
        code, out = run(first_build, ROOT, 7200, env)
        if code != 0:
            print(out[-4000:])
            print("The unmutated build fails; nothing to compare against.")
            return 2
        names, targets = suite_targets(build, suite)
        if not names:
            print("No test matches '%s'." % suite)
            return 2
        # Programs left unbuilt here stand in the list as <name>_NOT_BUILT.
        test_cmd = ["ctest", "-R", suite, "-E", "_NOT_BUILT", "--timeout", str(args.test_timeout), "-j", jobs, "--stop-on-failure"]
        code, out = run(test_cmd, build, args.test_timeout * len(names) + 60, env)
        if code != 0:
            print(out[-4000:])
            print("The tests fail without any mutant; fix that first.")
            return 2
        print("%d tests in %s pass unmutated." % (len(names), ", ".join(targets) or "no built program"))
        sys.stdout.flush()

        build_cmd = ["cmake", "--build", build, "-j", jobs]
        if targets:
            build_cmd += ["--target"] + targets
        mutant_env = dict(env)
        # Mutants are built once each; keeping them would only crowd out
        # the cache's useful entries.
        mutant_env["CCACHE_DISABLE"] = "1"

        shutil.copyfile(path, backup)
        with open(backup + ".path", "w") as f:
            f.write("%d\n%s" % (os.getpid(), path))
        for number, m in enumerate(mutants, 1):
            if time.monotonic() - started > args.max_seconds:
                print("Time is up after %d of %d mutants." % (number - 1, len(mutants)))
                break
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(m.apply(original))
            code, out = run(build_cmd, ROOT, 1800, mutant_env)
            if code != 0:
                outcome = "no build"
            else:
                code, out = run(test_cmd, build, args.test_timeout * len(names) + 60, env)
                if code is None:
                    outcome = "killed (hang)"
                elif code != 0:
                    failed = re.findall(r"\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|"
                                        r"Exception|Child aborted|[^)]*)\)", out)
                    outcome = "killed" + (" by " + failed[0] if failed else "")
                else:
                    outcome = "SURVIVED"
            results.append((m, outcome))
            print("[%d/%d] %s:%d: [%s] %s: %s" % (number, len(mutants), rel, m.line, m.kind, m.description,
                                                   outcome))
            sys.stdout.flush()
    except Interrupted as e:
        print("Stopped by %s." % e)
    finally:
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(original)
        for leftover in (backup, backup + ".path"):
            if os.path.exists(leftover):
                os.remove(leftover)
        print("%s restored." % rel)

    survivors = [(m, o) for m, o in results if o == "SURVIVED"]
    unbuilt = sum(1 for _, o in results if o == "no build")
    tried = len(results) - unbuilt
    lines = original.splitlines()
    print()
    print("%s: %d mutants tried, %d killed, %d survived, %d did not build (%.0f s)"
          % (rel, tried, tried - len(survivors), len(survivors), unbuilt, time.monotonic() - started))
    for m, _ in survivors:
        text = lines[m.line - 1].strip() if m.line - 1 < len(lines) else ""
        print("  %s:%d: [%s] %s    | %s" % (rel, m.line, m.kind, m.description, short(text, 70)))
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
