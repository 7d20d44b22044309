#!/usr/bin/python3
# Prints the accessibility tree of the application named on the command
# line, one node a line: depth, role, name, then the states that matter
# (sensitive, showing, checked, selected, focusable), tab-separated. Exits
# 3 while the application is not on the bus yet.
import sys

import pyatspi

STATES = [
    ("sensitive", pyatspi.STATE_SENSITIVE),
    ("showing", pyatspi.STATE_SHOWING),
    ("checked", pyatspi.STATE_CHECKED),
    ("selected", pyatspi.STATE_SELECTED),
    ("focusable", pyatspi.STATE_FOCUSABLE),
]


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def walk(node, depth, out):
    states = node.getState()
    flags = ",".join(name for name, state in STATES if states.contains(state))
    out.append("%d\t%s\t%s\t%s" % (depth, node.getRoleName(), clean(node.name), flags))
    if depth > 20:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == wanted:
            out = []
            walk(app, 0, out)
            print("\n".join(out))
            return 0
    return 3


sys.exit(main())
