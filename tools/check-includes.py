#!/usr/bin/env python3
"""Holds the #include lines of src/ and tests/ to the order of the floors.

Each folder under src/ is a floor (src/imaging/jpeg belongs to imaging) and may include headers of its own
floor and of the floors it is allowed to lean on, nothing above and nothing beside. src/ui/dialogs is a
floor of its own below the rest of src/ui: the main window opens the dialogs, so a dialog never includes
a header of the main window's side, and what both use lives in src/widgets. The plain C++ floor includes
no Qt header, and only widgets, ui and app include Qt Widgets headers.

The tests of a floor (tests/FLOOR/...) may include what the floor may, the tests' own headers of those
floors, and tests/support; they may use Qt Core, Gui and Test whatever their floor (a test of the plain
C++ floor compares with Qt's decoder), but Qt Widgets only where the floor may. The tests of ui/dialogs
count as tests of ui: a dialog's test opens it the way the main window does. tests/support, which every
test links, may include the floors below widgets and ui.

Both kinds of #include are read: "floor/Header.h", and <floor/Header.h> when it names a header of the
project (a file under src/ or tests/).

Prints every violation as FILE:LINE: text and exits with 1 when there is any.

Usage: tools/check-includes.py [ROOT ...]
  Each ROOT is the project's src/ or tests/ folder, told apart by its name (default: both, beside this
  script's folder).
"""
import os
import re
import sys

# The floors from the bottom up, each with the floors it may include.
ALLOWED = {
    "util": set(),
    "settings": {"util"},
    "catalogue": {"settings", "util"},
    "imaging": {"util"},
    "thumbs": {"imaging", "catalogue", "settings", "util"},
    "exiftool": {"catalogue", "settings", "util"},
    "metaread": {"catalogue", "settings", "util"},
    "service": {"metaread", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "widgets": {"catalogue", "settings", "util"},
    "ui/dialogs": {"widgets", "service", "metaread", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "ui": {"ui/dialogs", "widgets", "service", "metaread", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "app": {"ui", "ui/dialogs", "widgets", "service", "metaread", "thumbs", "exiftool", "imaging", "catalogue", "settings",
            "util"},
}
# Floors that must stay plain C++ (fuzzed and benchmarked without Qt).
PLAIN = {"imaging"}
# Floors that may use Qt Widgets.
WIDGETS = {"widgets", "ui/dialogs", "ui", "app"}

# What every test shares, and what it may include.
SUPPORT = "support"
SUPPORT_ALLOWED = {"service", "metaread", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"}
# Floors whose tests count as tests of another floor.
TEST_FLOOR = {"ui/dialogs": "ui"}
# Tests of the service that still live in a lower floor's folder, where they grew up: they count as the
# service's until they move to tests/service, and leave this list then.
SERVICE_TESTS_ELSEWHERE = {
    "exiftool/tst_readkeywords.cpp",
    "metaread/tst_ownreadheld.cpp",
}
# Folders of tests/ that hold no code (the fixtures).
TEST_DATA = {"data"}

LOCAL = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
SOURCES = (".h", ".hpp", ".cpp", ".inc")


def widget_headers():
    """Names of the Qt Widgets headers (QWidget, QDialog, ...), from the installed module."""
    names = set()
    for base in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"):
        if os.path.isdir(base):
            names.update(n for n in os.listdir(base) if not n.endswith(".h"))
    return names


def floor_of(path, names):
    """The floor of a path relative to a root ("ui/dialogs/About.h"), or None: the longest of names that
    is a leading part of it."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        name = "/".join(parts[:n])
        if name in names:
            return name
    return None


def check(root, tests, project_roots):
    """The violations in the tree of root, a src/ folder or (tests true) a tests/ folder."""
    widgets = widget_headers()
    names = set(ALLOWED) | ({SUPPORT} if tests else set())
    problems = []

    def project_header(include):
        return any(os.path.isfile(os.path.join(r, include)) for r in project_roots)

    for dirpath, dirnames, files in os.walk(root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel == ".":
            continue
        if tests and rel.split("/")[0] in TEST_DATA:
            continue
        floor = floor_of(rel + "/", names)
        if floor is None:
            problems.append(f"{dirpath}: a folder that is no floor; add it to tools/check-includes.py")
            continue
        if tests:
            floor = TEST_FLOOR.get(floor, floor)
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(dirpath, name)
            own = floor
            if tests and f"{rel}/{name}" in SERVICE_TESTS_ELSEWHERE:
                own = "service"
            if not tests:
                allowed = ALLOWED[own] | {own}
            elif own == SUPPORT:
                allowed = SUPPORT_ALLOWED | {SUPPORT}
            else:
                allowed = ALLOWED[own] | {own, SUPPORT}
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    where = f"{path}:{number}: {line.strip()}"
                    m = LOCAL.match(line)
                    project = bool(m)
                    if not m:
                        m = SYSTEM.match(line)
                        if not m:
                            continue
                        project = "/" in m.group(1) and project_header(m.group(1))
                    include = m.group(1)
                    if project:
                        target = floor_of(include, names) if "/" in include else None
                        if target is not None and target not in allowed:
                            problems.append(f"{where}  ({own} may not include {target})")
                        continue
                    header = include.split("/")[-1]
                    qt = header.startswith("Q") or include.startswith("Qt")
                    if own in PLAIN and qt and not tests:
                        problems.append(f"{where}  ({own} is plain C++: no Qt)")
                    elif own not in WIDGETS and header in widgets:
                        problems.append(f"{where}  ({own} may not use Qt Widgets)")
    if tests:
        for listed in sorted(SERVICE_TESTS_ELSEWHERE):
            if not os.path.isfile(os.path.join(root, listed)):
                problems.append(f"{root}/{listed}: gone; take it off SERVICE_TESTS_ELSEWHERE")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    roots = sys.argv[1:] or [os.path.join(here, "..", "src"), os.path.join(here, "..", "tests")]
    problems = []
    for root in roots:
        root = os.path.normpath(os.path.abspath(root))
        kind = os.path.basename(root)
        if kind not in ("src", "tests") or not os.path.isdir(root):
            print(f"{root}: not the project's src/ or tests/ folder")
            return 2
        parent = os.path.dirname(root)
        project_roots = [os.path.join(parent, "src"), os.path.join(parent, "tests")]
        problems += check(root, kind == "tests", project_roots)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the order of the floors")
        return 1
    print("includes follow the order of the floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
