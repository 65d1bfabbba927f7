#!/usr/bin/env python3
"""Reads a program's window through AT-SPI, as a screen reader does.

Usage: screen_reader.py APPLICATION SECONDS

Waits for the application of that name on the accessibility bus, writes its window's tree,
one line per object: "object <depth> <role>|<name>|<description>", then "ready", and for the
given number of seconds writes one line for each event that a screen reader hears from it:
"event <type>|<role of the source>|<text>". Each line is flushed at once.
"""

import sys
import time

import pyatspi


def say(line):
    sys.stdout.write(line.replace("\n", " ") + "\n")
    sys.stdout.flush()


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            if application is not None and application.name == name and application.childCount:
                return application
        time.sleep(0.1)
    return None


def walk(node, depth):
    say("object %d %s|%s|%s" % (depth, node.getRoleName(), node.name, node.description))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def main():
    name, seconds = sys.argv[1], float(sys.argv[2])
    application = find_application(name, 30)
    if application is None:
        say("error no application named %s" % name)
        return 1
    for i in range(application.childCount):
        walk(application.getChildAtIndex(i), 0)

    def heard(event):
        try:
            if event.host_application is None or event.host_application.name != name:
                return
            role = event.source.getRoleName() if event.source is not None else ""
            text = event.any_data if isinstance(event.any_data, str) else ""
            if not text and event.source is not None:
                text = event.source.name
            say("event %s|%s|%s|%s" % (event.type, role, text, event.detail1))
        except Exception as error:  # A source that is gone by now.
            say("event %s|gone|%s|0" % (event.type, error))

    for kind in ("object:property-change:accessible-name", "object:state-changed:showing",
                 "object:announcement", "object:text-changed", "window:", "object:children-changed"):
        pyatspi.Registry.registerEventListener(heard, kind)
    say("ready")

    def stop():
        pyatspi.Registry.stop()
        return False

    from gi.repository import GLib
    GLib.timeout_add(int(seconds * 1000), stop)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
