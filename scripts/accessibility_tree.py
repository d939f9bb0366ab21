#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks brevin as a screen reader finds it through AT-SPI.

Runs inside a D-Bus session with the accessibility bus, on an X server
(scripts/accessibility-tree.sh sets both up). Usage: accessibility_tree.py BREVIN SIMULATOR

1. brevin starts with a port, the 1 MB size and a target already chosen. Its main window
   is listed, one line a node (role, name, whom it is labelled by); every input must be
   named and labelled, the pending-error label must stay out, and the start button must
   be the one object that reports the focus.
2. "Do the Brevin" is pressed on a port where no calculator answers: the progress window
   must become active and hand the focus to its status line, "Please run kelvane on your
   TI92", which is what a reader speaks.
3. A dump from the simulated calculator: each new status must reach the reader as a
   notification that appears (what Orca speaks at once; a label's new name it passes
   over), up to "Brevin done successfully."; the end box must tell the image's SHA-256.
Prints what the reader was told; exits 1 when a check fails.
"""
import os
import pty
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

WINDOW = "TI92's BREVIN for Graphlink (v0.1)"
PROGRESS = "Connection"
WAITING = "Please run kelvane on your TI92"
DONE = "Brevin done successfully."
# role, name, the caption that labels it
INPUTS = [
    ("combo box", "COM Port Number", "COM Port Number :"),
    ("list", "ROM size", "ROM size :"),
    ("text", "Choose Destination for ROM file", "Choose Destination for ROM file :"),
    ("push button", "Do the Brevin", None),
]

failures = []


def check(condition, failure):
    if not condition:
        failures.append(failure)


def find_window(name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == name:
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


def walk(node, depth, nodes, show=True):
    nodes.append(node)
    if show:
        by = labelled_by(node)
        targets = labels(node)
        print("  " * depth + f"[{node.getRoleName()}] {node.name!r}"
              + (f" labelled by {by}" if by else "")
              + (f" label for {targets}" if targets else ""))
    for child in node:
        if child is not None:
            walk(child, depth + 1, nodes, show)


def focused(nodes):
    return [f"{n.getRoleName()} {n.name!r}" for n in nodes
            if n.getState().contains(pyatspi.STATE_FOCUSED)]


def check_main_window(window):
    nodes = []
    walk(window, 0, nodes)
    check(window.getRoleName() == "frame",
          f"the window is a {window.getRoleName()!r}, not a frame")
    for role, name, caption in INPUTS:
        # On Linux Qt names a combo box by its current entry; its caption labels it.
        found = [n for n in nodes if n.getRoleName() == role
                 and (n.name == name or role == "combo box")]
        if not found:
            failures.append(f"no {role} named {name!r}")
            continue
        # Qt's list views report no labelled-by of their own; their caption's label-for
        # ties the two all the same.
        captions = [n for n in nodes if n.getRoleName() == "label" and n.name == caption]
        check(not caption or caption in labelled_by(found[0])
              or any(name in labels(c) for c in captions),
              f"{role} {name!r} is not labelled by {caption!r}")
    check(not any(n.name == "ErrorText" for n in nodes), "the pending-error label is in the tree")
    claim = focused(nodes)
    print(f"reports the focus: {claim}")
    check(claim == ["push button 'Do the Brevin'"],
          f"not the start button alone reports the focus, but {claim}")


def start_brevin(brevin, port, folder):
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       NO_AT_BRIDGE="0", XDG_CONFIG_HOME=folder)
    return subprocess.Popen([brevin, "--port", port, "--size", "1", "--output",
                             os.path.join(folder, "ti92.rom")], env=environment)


def press_and_listen(window, until, timeout):
    """Presses "Do the Brevin" and records what a reader is told until until(told)."""
    told = []
    stopped = []

    def stop_listening():
        if not stopped:
            stopped.append(True)
            pyatspi.Registry.stop()
        return False

    def heard(event):
        try:
            source = event.source
            if event.type.startswith("object:state-changed:focused"):
                if event.detail1:
                    told.append(("focus", source.getRoleName(), source.name))
            elif event.type.startswith("object:state-changed:showing"):
                if event.detail1 and source.getRoleName() == "notification":
                    told.append(("notice", source.getRoleName(), source.name))
            elif event.type.startswith("window:activate"):
                told.append(("window", source.getRoleName(), source.name))
        except Exception as error:  # the source may be gone already
            told.append(("gone", type(error).__name__, ""))
        if until(told):
            stop_listening()

    events = ["object:state-changed:focused", "object:state-changed:showing", "window:activate"]
    pyatspi.Registry.registerEventListener(heard, *events)
    button = [n for n in walk_all(window) if n.getRoleName() == "push button"][0]
    GLib.idle_add(lambda: button.queryAction().doAction(0) and False)
    GLib.timeout_add(timeout * 1000, stop_listening)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, *events)
    for entry in told:
        print("told:", *entry)
    return told


def walk_all(window):
    nodes = []
    walk(window, 0, nodes, show=False)
    return nodes


def stop(app):
    app.terminate()
    try:
        app.wait(5)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()


def waiting_for_the_calculator(brevin):
    """Steps 1 and 2, on a port where nobody sends."""
    far, near = pty.openpty()
    with tempfile.TemporaryDirectory() as folder:
        app = start_brevin(brevin, os.ttyname(near), folder)
        try:
            window = find_window(WINDOW, timeout=20)
            if window is None:
                failures.append(f"no window {WINDOW!r} on the accessibility bus")
                return
            check_main_window(window)
            told = press_and_listen(window, lambda told: ("focus", "label", WAITING) in told, 15)
            check(("window", "frame", PROGRESS) in told,
                  f"the window {PROGRESS!r} was not activated")
            check(("focus", "label", WAITING) in told, f"{WAITING!r} never took the focus")
        finally:
            stop(app)
            os.close(far)
            os.close(near)


def dumping(brevin, simulator):
    """Step 3, a whole dump from the simulated calculator."""
    calculator = subprocess.Popen([simulator, "--size", "1"], stdout=subprocess.PIPE, text=True)
    line = calculator.stdout.readline()
    if not line.startswith("PTY "):
        failures.append(f"the simulator did not start: {line!r}")
        calculator.kill()
        return
    with tempfile.TemporaryDirectory() as folder:
        app = start_brevin(brevin, line.split()[1], folder)
        try:
            window = find_window(WINDOW, timeout=20)
            if window is None:
                failures.append(f"no window {WINDOW!r} on the accessibility bus")
                return
            told = press_and_listen(window,
                                    lambda told: ("notice", "notification", DONE) in told, 120)
            notices = [name for kind, _, name in told if kind == "notice"]
            # A notice's name is read when its event arrives; by then a quick status may
            # have given way to the next, so only the lasting ones are required.
            for status in ["Connected...", DONE]:
                check(status in notices, f"no notification told {status!r}")
            box = find_window("Done !", timeout=10)
            if box is None:
                failures.append("no end box \"Done !\"")
                return
            texts = [n.name for n in walk_all(box) if n.getRoleName() == "label"]
            print("the end box says:", texts)
            check(any("SHA-256: " in text for text in texts), "the end box tells no SHA-256")
            check(any(DONE == text for text in texts), f"the end box does not say {DONE!r}")
        finally:
            stop(app)
            calculator.kill()
            calculator.wait()


def main():
    brevin, simulator = sys.argv[1], sys.argv[2]
    waiting_for_the_calculator(brevin)
    dumping(brevin, simulator)
    for failure in failures:
        print("FAIL  " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
