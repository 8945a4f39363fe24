#!/usr/bin/env python3
"""Holds the #include lines of src/ to the order of the floors.

Each folder under src/ is a floor (src/imaging/jpeg belongs to imaging, src/ui/dialogs to ui) and may
include headers of its own floor and of the floors it is allowed to lean on, nothing above and nothing
beside. The plain C++ floor includes no Qt header, and no floor below ui includes a Qt Widgets header.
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
    "ui": {"service", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
    "app": {"ui", "service", "thumbs", "exiftool", "imaging", "catalogue", "settings", "util"},
}
# Floors that must stay plain C++ (fuzzed and benchmarked without Qt).
PLAIN = {"imaging"}
# Floors that may use Qt Widgets.
WIDGETS = {"ui", "app"}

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


def check(root):
    widgets = widget_headers()
    problems = []
    for dirpath, _, files in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            continue
        floor = rel.split(os.sep)[0]
        if floor not in ALLOWED:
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
                        target = m.group(1).split("/")[0]
                        if "/" in m.group(1) and target != floor and target not in ALLOWED[floor]:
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
