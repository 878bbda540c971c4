#!/usr/bin/python3
"""The source layout of docs/10-architecture.md against the tree: every
folder and file it names (a `path/` or `path/name.ext`, `name.*` standing
for a header and its source) exists, and every folder of src/ is named in
its table as `src/NAME/`.

A path whose first part is a folder of src/ is taken inside src/ (the
layout writes `hydro/continuity.*` for src/hydro/continuity.*); any other
from the repository's root.

Usage: source_layout_test.py REPOSITORY
"""
import glob
import os
import re
import sys

CHAPTER = "docs/10-architecture.md"
SECTION = "## Source layout"


def layout_section(text):
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    return text[start:end if end >= 0 else len(text)]


def named_paths(section):
    """The backquoted names that are paths: they hold a slash."""
    return sorted({t for t in re.findall(r"`([^`\s]+)`", section)
                   if "/" in t and not t.startswith("-")})


def missing_paths(root, paths):
    layers = {d for d in os.listdir(os.path.join(root, "src"))
              if os.path.isdir(os.path.join(root, "src", d))}
    missing = []
    for path in paths:
        base = "src" if path.split("/")[0] in layers else ""
        full = os.path.join(root, base, path.rstrip("/"))
        hits = glob.glob(full)
        if not hits or (path.endswith("/") and not all(map(os.path.isdir, hits))):
            missing.append(path)
    return missing


def unnamed_layers(root, section):
    src = os.path.join(root, "src")
    return sorted(d for d in os.listdir(src)
                  if os.path.isdir(os.path.join(src, d)) and f"| `src/{d}/` |" not in section)


def main():
    root = sys.argv[1]
    section = layout_section(open(os.path.join(root, CHAPTER), encoding="utf-8").read())
    paths = named_paths(section)
    faults = [f"{CHAPTER}: names `{p}`, which is not in the tree" for p in missing_paths(root, paths)]
    faults += [f"{CHAPTER}: the folder src/{d}/ is not in the table of layers"
               for d in unnamed_layers(root, section)]
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(paths)} paths named, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
