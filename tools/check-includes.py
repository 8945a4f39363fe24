#!/usr/bin/env python3
"""Holds the #include lines of src/ to the order of the floors.

Each folder under src/ is a floor (src/imaging/jpeg belongs to imaging) and may include headers of its own
floor and of the floors it is allowed to lean on, nothing above and nothing beside. src/ui/dialogs is a
floor of its own below the rest of src/ui: the main window opens the dialogs, so a dialog never includes
a header of the main window's side, and what both use lives in src/widgets. The plain C++ floor includes
no Qt header, and only widgets, ui and app include Qt Widgets headers.
Prints every violation as FILE:LINE: text and exits with 1 when there is any.

Usage: tools/check-includes.py [SOURCE_ROOT]   (default: the src/ folder beside this script's folder)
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
    "service": {"thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "widgets": {"catalogue", "settings", "util"},
    "ui/dialogs": {"widgets", "service", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "ui": {"ui/dialogs", "widgets", "service", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "app": {"ui", "ui/dialogs", "widgets", "service", "thumbs", "exiftool", "imaging", "catalogue", "settings",
            "util"},
}
# Floors that must stay plain C++ (fuzzed and benchmarked without Qt).
PLAIN = {"imaging"}
# Floors that may use Qt Widgets.
WIDGETS = {"widgets", "ui/dialogs", "ui", "app"}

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


def floor_of(path):
    """The floor of a path relative to the source root ("ui/dialogs/About.h"), or None: the longest
    floor name that is a leading part of it."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        name = "/".join(parts[:n])
        if name in ALLOWED:
            return name
    return None


def check(root):
    widgets = widget_headers()
    problems = []
    for dirpath, _, files in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            continue
        floor = floor_of(rel.replace(os.sep, "/") + "/")
        if floor is None:
            problems.append(f"{dirpath}: a folder that is no floor; add it to tools/check-includes.py")
            continue
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    where = f"{path}:{number}: {line.strip()}"
                    m = LOCAL.match(line)
                    if m:
                        target = floor_of(m.group(1)) if "/" in m.group(1) else None
                        if target is not None and target != floor and target not in ALLOWED[floor]:
                            problems.append(f"{where}  ({floor} may not include {target})")
                        continue
                    m = SYSTEM.match(line)
                    if not m:
                        continue
                    header = m.group(1).split("/")[-1]
                    qt = header.startswith("Q") or m.group(1).startswith("Qt")
                    if floor in PLAIN and qt:
                        problems.append(f"{where}  ({floor} is plain C++: no Qt)")
                    elif floor not in WIDGETS and header in widgets:
                        problems.append(f"{where}  ({floor} may not use Qt Widgets)")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    problems = check(os.path.normpath(root))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the order of the floors")
        return 1
    print("includes follow the order of the floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
