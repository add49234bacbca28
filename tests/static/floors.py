#!/usr/bin/env python3
"""The source is a house of three floors: the program's units (src/) on top,
the platform (src/platform/) in the middle, what every floor needs
(src/common/) at the bottom. Each file may include only its own floor and
those below, and no file may come back to itself through its includes.
Prints what breaks that and exits 1; with --graph, prints the graph too.

    floors.py SRC_DIR [--graph]
"""
import re
import sys
from pathlib import Path

FLOORS = {"units": 2, "platform": 1, "common": 0}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def floor_of(relative):
    parts = relative.parts
    if parts[0] in ("common", "platform"):
        return parts[0]
    return "units"


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit("usage: floors.py SRC_DIR [--graph]")
    src = Path(sys.argv[1]).resolve()
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    graph = {}
    problems = []
    for path in files:
        relative = path.relative_to(src)
        edges = []
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = next((c for c in (src / name, path.parent / name) if c.is_file()), None)
            if target is None:
                problems.append(f"{relative}: includes {name}, which is no file of src/")
                continue
            edges.append(target.relative_to(src))
        graph[relative] = edges
        for target in edges:
            if FLOORS[floor_of(target)] > FLOORS[floor_of(relative)]:
                problems.append(f"{relative} ({floor_of(relative)}) includes {target} ({floor_of(target)}), a floor above")

    # A cycle: a file met again while its own includes are still being walked.
    state = {}

    def walk(node, trail):
        state[node] = "open"
        for target in graph.get(node, []):
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target]
                problems.append("an include cycle: " + " -> ".join(map(str, cycle)))
            elif target not in state:
                walk(target, trail + [target])
        state[node] = "done"

    for node in graph:
        if node not in state:
            walk(node, [node])

    if "--graph" in sys.argv:
        for node, edges in graph.items():
            print(f"{node} [{floor_of(node)}]: " + ", ".join(map(str, edges)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
