#!/usr/bin/env python3
"""Checks that a library's source files call each other one way.

Reads the compiled objects of the library with nm: a file calls another when
it refers to a symbol the other defines. A circle is a set of files that reach
each other through their calls. It fails on a circle of more than three files
or one whose files lie in more than one folder (a few files of one folder may
share a knot); with --strict it fails on any circle. It prints every circle it
fails on with the symbols on its edges; with --levels it prints each file's
level (a file calls only files of lower levels, or of its own circle).

Usage: file_calls.py NM OBJECT_LIST_FILE [--strict] [--levels]
"""

import collections
import os
import subprocess
import sys


def file_name(path):
    # ".../vyr_toolkit_xaml_sys.dir/src/elements/tree.cpp.o" -> "elements/tree.cpp"
    tail = path.split("/src/", 1)[1] if "/src/" in path else path.rsplit("/", 1)[-1]
    return tail[:-2] if tail.endswith(".o") else tail


def read_calls(nm, objects):
    defined = {}
    used = collections.defaultdict(set)
    for path in objects:
        name = file_name(path)
        listing = subprocess.run([nm, "-C", path], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            # "ADDRESS TYPE NAME", or "TYPE NAME" without an address; names may hold blanks.
            fields = line.split(None, 1) if line[:1].isspace() else line.split(None, 2)[1:]
            if len(fields) != 2:
                continue
            kind, symbol = fields
            if kind == "U":
                used[name].add(symbol)
            elif kind in ("T", "D", "B", "R"):
                # Only strong global definitions: weak ones (inline functions,
                # templates) belong to every file that uses them.
                defined.setdefault(symbol, name)
    calls = {name: collections.defaultdict(set) for name in map(file_name, objects)}
    for name, symbols in used.items():
        for symbol in symbols:
            owner = defined.get(symbol)
            if owner is not None and owner != name:
                calls[name][owner].add(symbol)
    return calls


def circles(calls):
    """Strongly connected components of more than one file (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(calls):
        if root in index:
            continue
        work = [(root, iter(sorted(calls[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in index:
                    index[target] = low[target] = counter
                    counter += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(calls[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[node] = min(low[node], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


LARGEST_CIRCLE = 3


def faulty(component, strict):
    """Whether a circle breaks the rule: any circle when strict, else a large one or one across folders."""
    if strict:
        return True
    folders = {os.path.dirname(name) for name in component}
    return len(component) > LARGEST_CIRCLE or len(folders) > 1


def levels(calls, found):
    """Each file's level; the files of one circle share theirs."""
    circle_of = {name: tuple(component) for component in found for name in component}
    level = {}

    def of(name):
        group = circle_of.get(name, (name,))
        if group not in level:
            level[group] = 0  # the circles are folded, so what is left is acyclic
            targets = {circle_of.get(t, (t,)) for member in group for t in calls[member]} - {group}
            level[group] = 1 + max((of(target[0]) for target in targets), default=-1)
        return level[group]

    return {name: of(name) for name in calls}


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8") as listing:
        objects = [line.strip() for line in listing if line.strip() and "_autogen/" not in line]
    calls = read_calls(argv[1], objects)
    strict = "--strict" in argv[3:]
    found = circles(calls)
    faults = [component for component in found if faulty(component, strict)]
    for component in faults:
        print("These files call each other round:", ", ".join(component))
        for source in component:
            for target in sorted(calls[source]):
                if target in component:
                    names = sorted(symbol.split("(")[0] for symbol in calls[source][target])
                    print(f"  {source} -> {target}: {', '.join(names)}")
    if faults:
        return 1
    if "--levels" in argv[3:]:
        for name, value in sorted(levels(calls, found).items(), key=lambda item: (item[1], item[0])):
            print(value, name)
    for component in found:
        print("A small circle in one folder:", ", ".join(component))
    print(f"{len(calls)} files, {'no circle' if not found else 'no circle across folders or of more than three files'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
