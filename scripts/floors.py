#!/usr/bin/env python3
"""The floors of the libraries, computed from the sources alone.

A library's floor is its place in the top CMakeLists.txt's VX_MODULES (and,
within one folder, the order of its vx_module calls): lowest first. A library
may include and link only libraries on its floor or below. Prints:
  - the floors table: library, folder, floor, link deps;
  - every include of a header of a higher library, "named" when the including
    file's opening comment names that crossing (the header, its folder or its
    library), else "unnamed";
  - every link dependency that points up;
  - the include cycles between libraries (strongly connected components).
Exits 1 when there is an unnamed upward include or an upward link dependency,
0 otherwise; --report always exits 0.
"""
import argparse
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inc")


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] if not line.lstrip().startswith("#") else ""
                     for line in text.splitlines())


def cmake_calls(text, command):
    """The argument lists of every call of command in CMake text (comments removed)."""
    out = []
    for m in re.finditer(r"\b" + re.escape(command) + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        out.append(text[m.end():i - 1])
    return out


def cmake_args(body):
    return re.findall(r'"[^"]*"|[^\s]+', body)


class Library:
    def __init__(self, name, folder, floor):
        self.name = name
        self.folder = folder  # the VX_MODULES entry it was declared in
        self.floor = floor
        self.dirs = []
        self.files = []  # extra single sources (target_sources)
        self.excludes = []
        self.deps = []


def read_modules(root):
    top = strip_cmake_comments(open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read())
    sets = [cmake_args(b) for b in cmake_calls(top, "set")]
    modules = next((a[1:] for a in sets if a and a[0] == "VX_MODULES"), [])
    libs = []
    for folder in modules:
        path = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        text = strip_cmake_comments(open(path, encoding="utf-8").read())
        here = os.path.join(root, folder)
        for body in cmake_calls(text, "vx_module"):
            args = cmake_args(body)
            lib = Library(args[0], folder, len(libs))
            key = None
            for a in args[1:]:
                if a in ("DIRS", "DEPS", "EXCLUDE"):
                    key = a
                elif key == "DIRS":
                    lib.dirs.append(a.strip('"'))
                elif key == "DEPS":
                    lib.deps.append(a)
                elif key == "EXCLUDE":
                    lib.excludes.append(re.compile(a.strip('"').replace("\\\\", "\\")))
            libs.append(lib)
        for body in cmake_calls(text, "target_sources"):
            args = cmake_args(body)
            lib = next((l for l in libs if l.name == args[0]), None)
            if lib is None:
                continue
            for a in args[1:]:
                if a.startswith("${CMAKE_CURRENT_SOURCE_DIR}/"):
                    rel = os.path.relpath(os.path.join(here, a.split("/", 1)[1]), root)
                    lib.files.append(rel)
    return libs


def assign_files(root, libs):
    """Every source file of a library, as the vx_module globs pick them, path relative to root."""
    owner = {}
    for lib in libs:
        for d in lib.dirs:
            for dirpath, dirnames, filenames in os.walk(os.path.join(root, d)):
                dirnames[:] = [x for x in dirnames if not x.startswith(".")]
                for f in filenames:
                    if not f.endswith((".h", ".cpp")):
                        continue
                    full = os.path.join(dirpath, f)
                    if any(rx.search(full) for rx in lib.excludes):
                        continue
                    # A file globbed by two libraries belongs to the deeper folder's.
                    rel = os.path.relpath(full, root)
                    prev = owner.get(rel)
                    if prev is None or len(d) > prev[1]:
                        owner[rel] = (lib, len(d))
        # A source added by hand brings its header along: the glob of the
        # folder above lists the header too, but the code is this library's.
        for rel in lib.files:
            owner[rel] = (lib, 1 << 30)
            header = os.path.splitext(rel)[0] + ".h"
            if os.path.exists(os.path.join(root, header)):
                owner[header] = (lib, 1 << 30)
    return {rel: lib for rel, (lib, _) in owner.items()}


def opening_comment(text):
    """The comment lines before the first line of code (#pragma once skipped)."""
    lines = []
    in_block = False
    for line in text.splitlines():
        s = line.strip()
        if in_block:
            lines.append(s)
            if "*/" in s:
                in_block = False
            continue
        if not s or s == "#pragma once":
            continue
        if s.startswith("//"):
            lines.append(s[2:])
        elif s.startswith("/*"):
            lines.append(s[2:])
            in_block = "*/" not in s
        else:
            break
    return " ".join(lines)


# Words with which an opening comment declares that its file climbs on purpose
# ("Crossing: ...", "Climbs to ...", "crosses up to ...", "the declared cycle").
CROSSING_RE = re.compile(r"\bcrossing\b|\bclimbs?\b|\bcrosses up\b|\bdeclared cycle\b", re.I)


def names_crossing(comment, header, lib):
    """Does the opening comment name the crossing to this header of lib?

    Either it says that the file climbs (CROSSING_RE) or it names the header,
    its folder, or the higher library by name or folder."""
    if not comment:
        return False
    if CROSSING_RE.search(comment):
        return True
    stem = os.path.splitext(os.path.basename(header))[0]
    words = {stem, header, os.path.dirname(header), lib.name, lib.folder}
    words.update(lib.dirs)
    for w in words:
        if w and re.search(r"(?<![\w/])" + re.escape(w) + r"(?![\w])", comment):
            return True
    return False


def resolve(root, rel_from, inc, owner):
    here = os.path.dirname(rel_from)
    for cand in (os.path.normpath(os.path.join(here, inc)), os.path.normpath(inc)):
        if cand in owner:
            return cand
    return None


def tarjan(nodes, edges):
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(comp)

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            visit(v)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--report", action="store_true", help="print everything, always exit 0")
    ap.add_argument("--root", default=ROOT, help="source tree (default: this script's project)")
    opts = ap.parse_args()
    root = os.path.abspath(opts.root)

    libs = read_modules(root)
    by_name = {l.name: l for l in libs}
    owner = assign_files(root, libs)

    # Include edges between libraries, and the upward ones one by one.
    edges = {}
    upward = []  # (file, line, header, from lib, to lib, named)
    for rel in sorted(owner):
        lib = owner[rel]
        try:
            text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        comment = None
        for m in INCLUDE_RE.finditer(text):
            target = resolve(root, rel, m.group(1), owner)
            if target is None:
                continue
            to = owner[target]
            if to is lib:
                continue
            edges.setdefault(lib.name, set()).add(to.name)
            if to.floor > lib.floor:
                if comment is None:
                    comment = opening_comment(text)
                line = text.count("\n", 0, m.start()) + 1
                upward.append((rel, line, target, lib, to, names_crossing(comment, target, to)))

    up_links = [(l, by_name[d]) for l in libs for d in l.deps
                if d in by_name and by_name[d].floor > l.floor]

    print("== floors (lowest first)")
    print(f"{'floor':>5}  {'library':<26} {'folder':<28} link deps (module libraries)")
    for l in libs:
        deps = " ".join(d for d in l.deps if d in by_name)
        print(f"{l.floor:>5}  {l.name:<26} {l.folder:<28} {deps}")

    print("\n== includes of a header of a higher library")
    for rel, line, target, lib, to, named in upward:
        print(f"{'named  ' if named else 'unnamed'}  {rel}:{line}  {lib.name}({lib.floor}) -> "
              f"{to.name}({to.floor})  {target}")

    print("\n== link dependencies that point up")
    for l, d in up_links:
        print(f"  {l.name}({l.floor}) -> {d.name}({d.floor})")

    comps = [sorted(c, key=lambda n: by_name[n].floor)
             for c in tarjan([l.name for l in libs], edges) if len(c) > 1]
    print("\n== include cycles between libraries")
    for c in sorted(comps, key=len, reverse=True):
        print(f"  {len(c)} libraries: {' '.join(c)}")

    files_up = {u[0] for u in upward}
    named_files = {u[0] for u in upward if u[5]}
    silent_files = {u[0] for u in upward if not u[5]}
    in_cycles = sum(len(c) for c in comps)
    unnamed = sum(1 for u in upward if not u[5])
    print("\n== summary")
    print(f"libraries: {len(libs)}; in include cycles: {in_cycles}"
          f" (largest {max((len(c) for c in comps), default=0)})")
    print(f"files including a header of a higher library: {len(files_up)}"
          f" ({len(files_up - silent_files)} naming every crossing, {len(silent_files)} with an unnamed one;"
          f" {len(named_files)} naming at least one)")
    print(f"upward includes: {len(upward)} ({len(upward) - unnamed} named, {unnamed} unnamed)")
    print(f"upward link dependencies: {len(up_links)}")

    failing = unnamed or up_links
    if opts.report or not failing:
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
