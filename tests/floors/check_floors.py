#!/usr/bin/env python3
"""The floors of the source tree, bottom up, and what each may include: every include of every
source file is found in the tree and checked against this table. A file that includes from a
floor above its own (or beside it, where the table does not name that floor), or writes the
system's include without its folder, fails the check with the file, the line and the reason.

    check_floors.py [--root DIR]    check the tree at DIR (default: this script's source tree)
    check_floors.py --self-test     check small trees of known verdicts, planted faults among them

The system's includes are written with their folder, relative to the top of the tree
("core/WavWriterCore.h"); the public header as "WavWriterInterfaces.h" (include/); the
platform's headers as the platform names them (<windows.h>, and natively the stand-in's
"standin/..." under platform/include)."""

import argparse
import os
import re
import sys
import tempfile

# (floor, folders, floors it may include): bottom up, each naming only floors before it. A
# folder is a floor with all its subfolders (tool/'s too).
FLOORS = [
    ("platform", ["platform"], []),
    ("include", ["include"], ["platform"]),
    ("owners", ["owners"], ["platform"]),
    ("baseclasses", ["baseclasses"], ["platform", "owners"]),
    ("format", ["format"], ["platform", "include"]),
    ("timetext", ["timetext"], ["format"]),
    ("core", ["core"], ["platform", "include", "owners", "baseclasses", "format"]),
    ("filter", ["filter"], ["platform", "include", "owners", "baseclasses", "format", "core"]),
    ("page", ["page"], ["platform", "include", "owners", "baseclasses", "format", "timetext"]),
    ("writer", ["writer"], ["platform", "include", "owners", "baseclasses", "format", "core", "filter", "page"]),
    ("module", ["module"], ["platform", "include", "owners", "baseclasses", "format", "core", "filter", "page",
                            "writer"]),
    ("host", ["host"], ["platform", "owners"]),
    ("tool", ["tool"], ["platform", "include", "owners", "baseclasses", "format", "timetext", "host"]),
    ("tests", ["tests"], ["platform", "include", "owners", "baseclasses", "format", "timetext", "core", "filter",
                          "page", "writer", "module", "host", "tool"]),
    ("bench", ["bench"], ["platform", "include", "owners", "baseclasses", "format", "timetext", "core", "filter",
                          "page", "writer", "module", "host", "tool"]),
]

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Where the platform's own headers lie natively; its files include each other as today.
PLATFORM_INCLUDE = "platform/include"


def check_table():
    seen = set()
    problems = []
    for floor, _, below in FLOORS:
        for other in below:
            if other not in seen:
                problems.append(f"the table: {floor} may include {other}, which is not below it")
        seen.add(floor)
    return problems


def floor_of(path):
    """The floor of a path relative to the root, or None."""
    first = path.split("/", 1)[0]
    for floor, folders, _ in FLOORS:
        if first in folders:
            return floor
    return None


def sources(root):
    for floor, folders, _ in FLOORS:
        for folder in folders:
            for where, dirs, names in os.walk(os.path.join(root, folder)):
                dirs[:] = sorted(d for d in dirs if not d.startswith("."))
                for name in sorted(names):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.relpath(os.path.join(where, name), root).replace(os.sep, "/")


def resolve(root, path, quote, name):
    """The tree file an include names (relative to the root), or None for one outside the tree;
    a second value says why a quoted include is wrong."""
    def exists(relative):
        return os.path.isfile(os.path.join(root, relative))
    here = os.path.dirname(path)
    in_platform = floor_of(path) == "platform"
    if in_platform:
        for base in (here, PLATFORM_INCLUDE, PLATFORM_INCLUDE + "/standin"):
            candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
            if exists(candidate):
                return candidate, None
    if name.startswith("include/") and exists(name):
        return name, f'the public header is included by its name alone: "{name[len("include/"):]}"'
    if not name.startswith("../") and exists(name) and floor_of(name):
        return name, None
    if exists("include/" + name):
        return "include/" + name, None
    if exists(PLATFORM_INCLUDE + "/" + name):
        return PLATFORM_INCLUDE + "/" + name, None
    if quote == '"':
        beside = os.path.normpath(os.path.join(here, name)).replace(os.sep, "/")
        if exists(beside):
            return beside, f'written without its folder: "{beside}"'
        return None, "no such file in the tree"
    return None, None


def check(root):
    problems = check_table()
    may = {floor: set(below) | {floor} for floor, _, below in FLOORS}
    count = 0
    for path in sources(root):
        count += 1
        floor = floor_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, name = match.groups()
                target, wrong = resolve(root, path, quote, name)
                where = f"{path}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
                if wrong:
                    problems.append(f"{where}: {wrong}")
                elif target and floor_of(target) not in may[floor]:
                    problems.append(f"{where}: {floor} includes from {floor_of(target)}, "
                                    f"which is not a floor it stands on")
    return count, problems


# Small trees and the verdicts the check must give them: (files, the problems' file:line, or none).
SELF_TESTS = [
    ("a floor on the ones below", {"core/A.h": '#include "format/F.h"\n#include <windows.h>\n',
                                   "format/F.h": '#include "WavWriterInterfaces.h"\n',
                                   "include/WavWriterInterfaces.h": "#include <windows.h>\n",
                                   "platform/include/windows.h": '#include "standin/types.h"\n',
                                   "platform/include/standin/types.h": ""}, []),
    ("an upward include", {"core/A.h": '#include "writer/W.h"\n', "writer/W.h": ""}, ["core/A.h:1"]),
    ("an include beside, not below", {"host/H.h": '#include "core/A.h"\n', "core/A.h": ""}, ["host/H.h:1"]),
    ("the tool's subfolders are one floor", {"tool/run/R.cpp": '#include "tool/cli/C.h"\n#include "format/F.h"\n',
                                             "tool/cli/C.h": "", "format/F.h": ""}, []),
    ("a floor below the tool includes it", {"module/M.cpp": '#include "tool/cli/C.h"\n', "tool/cli/C.h": ""},
     ["module/M.cpp:1"]),
    ("the tool includes the core", {"tool/run/R.cpp": '#include "core/A.h"\n', "core/A.h": ""}, ["tool/run/R.cpp:1"]),
    ("an include without its folder", {"core/A.cpp": '#include "A.h"\n', "core/A.h": ""}, ["core/A.cpp:1"]),
    ("the public header by its path", {"core/A.cpp": '#include "include/WavWriterInterfaces.h"\n',
                                       "include/WavWriterInterfaces.h": ""}, ["core/A.cpp:1"]),
    ("an include of nothing", {"filter/P.cpp": '\n#include "filter/Gone.h"\n'}, ["filter/P.cpp:2"]),
    ("an upward include in angle brackets", {"owners/O.h": "#include <baseclasses/B.h>\n", "baseclasses/B.h": ""},
     ["owners/O.h:1"]),
    ("the platform includes the system", {"platform/src/S.cpp": '#include "core/A.h"\n', "core/A.h": ""},
     ["platform/src/S.cpp:1"]),
]


def self_test():
    failures = 0
    for title, files, wanted in SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(text)
            _, problems = check(root)
            found = sorted(problem.split(": ", 1)[0] for problem in problems)
            if found != sorted(wanted):
                failures += 1
                print(f"FAIL {title}: wanted {sorted(wanted)}, found {problems}")
            else:
                print(f"ok   {title}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
    parser.add_argument("--self-test", action="store_true")
    arguments = parser.parse_args()
    if arguments.self_test:
        return self_test()
    count, problems = check(arguments.root)
    for problem in problems:
        print(problem)
    if count == 0:
        print(f"no source files under {arguments.root}")
        return 1
    print(f"{count} files, {len(problems)} includes against the floors")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
