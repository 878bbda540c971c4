#!/usr/bin/python3
"""The documents kept true to the tree.

layout: the source layout of docs/10-architecture.md against the tree. Every
folder and file it names (a `path/` or `path/name.ext`, `name.*` standing for
a header and its source) exists, and every folder of src/ is named in its
table as `src/NAME/`. A path whose first part is a folder of src/ is taken
inside src/ (the layout writes `hydro/continuity.*` for
src/hydro/continuity.*); any other from the repository's root.

links: every link of the front page and the chapters leads somewhere. A
relative link names a file or folder of the repository, and a link to a
section (`file.md#section`, `#section`) names a heading of that file, by the
anchor a Markdown renderer gives it (lower case, punctuation dropped, blanks
as hyphens, a repeated heading numbered -1, -2, ...).

Usage: documents_test.py REPOSITORY layout|links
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


LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def prose(text):
    """The text outside code blocks (indented or fenced) and code spans."""
    kept, fenced = [], False
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    "):
            continue
        kept.append(re.sub(r"`[^`]*`", "", line))
    return "\n".join(kept)


def anchors(path):
    seen, found = {}, set()
    for line in open(path, encoding="utf-8").read().split("\n"):
        m = re.match(r"^#{1,6} (.*)", line)
        if not m:
            continue
        a = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
        n = seen.get(a, 0)
        seen[a] = n + 1
        found.add(a if n == 0 else f"{a}-{n}")
    return found


def faults_of(root, page):
    faults = []
    here = os.path.dirname(page)
    for target in LINK.findall(prose(open(page, encoding="utf-8").read())):
        if re.match(r"^[a-z]+:", target):
            continue  # a web address or mail: not checked here
        path, _, section = target.partition("#")
        full = os.path.normpath(os.path.join(here, path)) if path else page
        name = os.path.relpath(page, root)
        if not os.path.exists(full):
            faults.append(f"{name}: the link ({target}) leads to no file")
        elif section and full.endswith(".md") and section not in anchors(full):
            faults.append(f"{name}: the link ({target}) names no heading of {os.path.relpath(full, root)}")
    return faults

def layout_faults(root):
    section = layout_section(open(os.path.join(root, CHAPTER), encoding="utf-8").read())
    paths = named_paths(section)
    faults = [f"{CHAPTER}: names `{p}`, which is not in the tree" for p in missing_paths(root, paths)]
    faults += [f"{CHAPTER}: the folder src/{d}/ is not in the table of layers"
               for d in unnamed_layers(root, section)]
    return f"{len(paths)} paths named", faults


def link_faults(root):
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    return f"{len(pages)} pages read", [f for page in pages for f in faults_of(root, page)]


def main():
    root = os.path.abspath(sys.argv[1])
    read, faults = {"layout": layout_faults, "links": link_faults}[sys.argv[2]](root)
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{read}, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
