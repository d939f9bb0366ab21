#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists brevin's main window as a screen reader finds it through AT-SPI, and checks it.

Runs inside a D-Bus session with the accessibility bus (scripts/accessibility-tree.sh
sets one up). Prints one line a node: its role, its name and whom it is labelled by.
Exits 1 when an input is unnamed or unlabelled, or when the pending-error label shows.
"""
import sys
import time

import pyatspi

WINDOW = "TI92's BREVIN for Graphlink (v0.1)"
# role, name, the caption that labels it
INPUTS = [
    ("combo box", "COM Port Number", "COM Port Number :"),
    ("list", "ROM size", "ROM size :"),
    ("text", "Choose Destination for ROM file", "Choose Destination for ROM file :"),
    ("push button", "Do the Brevin", None),
]


def find_window(timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == WINDOW:
                    return window
        time.sleep(0.2)
    return None


def related(node, kind):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == kind:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def labelled_by(node):
    return related(node, pyatspi.RELATION_LABELLED_BY)


def labels(node):
    return related(node, pyatspi.RELATION_LABEL_FOR)


def walk(node, depth, nodes):
    nodes.append(node)
    by = labelled_by(node)
    targets = labels(node)
    print("  " * depth + f"[{node.getRoleName()}] {node.name!r}"
          + (f" labelled by {by}" if by else "")
          + (f" label for {targets}" if targets else ""))
    for child in node:
        if child is not None:
            walk(child, depth + 1, nodes)


def main():
    window = find_window(timeout=20)
    if window is None:
        print(f"no window {WINDOW!r} on the accessibility bus", file=sys.stderr)
        return 1
    nodes = []
    walk(window, 0, nodes)

    failures = []
    if window.getRoleName() != "frame":
        failures.append(f"the window is a {window.getRoleName()!r}, not a frame")
    for role, name, caption in INPUTS:
        found = [n for n in nodes if n.getRoleName() == role and n.name == name]
        if not found:
            failures.append(f"no {role} named {name!r}")
            continue
        # Qt's list views report no labelled-by of their own; their caption's label-for
        # ties the two all the same.
        captions = [n for n in nodes if n.getRoleName() == "label" and n.name == caption]
        if caption and caption not in labelled_by(found[0]) and not any(
                name in labels(c) for c in captions):
            failures.append(f"{role} {name!r} is not labelled by {caption!r}")
    if any(n.name == "ErrorText" for n in nodes):
        failures.append("the pending-error label is in the tree")
    for failure in failures:
        print("FAIL  " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
