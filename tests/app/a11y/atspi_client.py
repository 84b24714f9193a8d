#!/usr/bin/python3
"""An accessibility client, as a screen reader is one, for the app tests.

Reads one application's accessibility tree over AT-SPI (python3-pyatspi). Run it with Debian's
own interpreter; it needs the session bus that the app's AT-SPI bridge uses.

    atspi_client.py walk APP    walks APP's tree over and over, as fast as the app answers, and
                                reads the object of every event a screen reader listens to;
                                prints "read N" every 20 objects and "walked N" after each
                                pass; stops at end of input.
    atspi_client.py dump APP    prints APP's tree once: one line per showing object,
                                "<depth>\t<role>\t<name>", then "end".
    atspi_client.py describe APP   as dump, with "\t<states>\t<text>" added to each line:
                                the states comma-separated, the text as the Text interface
                                gives it (a password field's is its mask).

    atspi_client.py keys APP K...  gives APP's window the keyboard and types each K as a person
                                would on a real keyboard (XTest): "ctrl+q", "Return", or any
                                other text, typed as it is; prints "typed".

APP is the application's name on the bus (the process's application name). Both wait up to 60 s
for it to appear. A call the app does not answer counts as a pass that found nothing; it is the
app's crash that the tests look for, not the client's.
"""

import sys
import time

import pyatspi


def find_application(name, patience=60.0):
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(index)
                if app is not None and app.name == name:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


READ = [0]


def visit(node, depth, seen, emit):
    """Reads what a screen reader reads of every object under node."""
    if node is None or depth > 60:
        return
    READ[0] += 1
    if emit is None and READ[0] % 20 == 0:
        print("read %d" % READ[0], flush=True)
    try:
        role = node.getRoleName()
        name = node.name
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        count = node.childCount
    except Exception:
        return
    key = (node.path if hasattr(node, "path") else id(node))
    if key in seen:
        return
    seen.add(key)
    if emit is not None and showing:
        emit(depth, role, name, node)
    # The reads a screen reader makes as focus moves: description, text, actions, geometry.
    try:
        node.description
        node.getIndexInParent()
        node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        pass
    try:
        text = node.queryText()
        text.getText(0, min(text.characterCount, 200))
    except Exception:
        pass
    try:
        action = node.queryAction()
        for index in range(action.nActions):
            action.getName(index)
    except Exception:
        pass
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        visit(child, depth + 1, seen, emit)


# The events a screen reader listens to; on each it reads the object the event is about.
EVENTS = (
    "object:children-changed",
    "object:state-changed",
    "object:property-change",
    "object:visible-data-changed",
    "object:text-changed",
    "focus:",
    "window:",
)


def read_event(event):
    for node in (event.source, getattr(event, "any_data", None)):
        if not isinstance(node, pyatspi.Accessible):
            continue
        try:
            node.name
            node.getRoleName()
            node.getState()
            node.childCount
            parent = node.parent
            if parent is not None:
                parent.name
        except Exception:
            pass


def walk(name):
    from gi.repository import GLib

    app = find_application(name)
    if app is None:
        print("no application named %s" % name, flush=True)
        return 2
    print("found %s" % name, flush=True)
    for event in EVENTS:
        pyatspi.Registry.registerEventListener(read_event, event)
    loop = GLib.MainLoop()
    passes = [0]

    def one_pass():
        # Events that came in meanwhile are read between passes, as they arrive.
        visit(app, 0, set(), None)
        passes[0] += 1
        print("walked %d" % passes[0], flush=True)
        return True

    def input_closed(*_):
        # The test ends the client by closing its input (or by going away).
        if not sys.stdin.buffer.read1(4096):
            loop.quit()
            return False
        return True

    GLib.idle_add(one_pass)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, input_closed)
    loop.run()
    return 0


def dump(name):
    app = find_application(name)
    if app is None:
        print("no application named %s" % name, flush=True)
        return 2

    def emit(depth, role, label, node):
        print("%d\t%s\t%s" % (depth, role, flat(label)))

    visit(app, 0, set(), emit)
    print("end", flush=True)
    return 0


# X modifier masks, and the keysyms of the named keys.
MODIFIERS = {"shift": 1 << 0, "ctrl": 1 << 2, "alt": 1 << 3}
KEYSYMS = {
    "Return": 0xFF0D, "Tab": 0xFF09, "Escape": 0xFF1B, "BackSpace": 0xFF08, "Delete": 0xFFFF,
    "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "space": 0x20,
}


def keysym(key):
    return KEYSYMS[key] if key in KEYSYMS else ord(key)


def press(names):
    """Holds the modifiers, clicks the last key, lets the modifiers go."""
    *modifiers, key = names
    mask = 0
    for modifier in modifiers:
        mask |= MODIFIERS[modifier]
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(keysym(key), None, pyatspi.KEY_SYM)
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_UNLOCKMODIFIERS)


def keys(name, sequence):
    app = find_application(name)
    if app is None:
        print("no application named %s" % name, flush=True)
        return 2
    window = app.getChildAtIndex(0)
    try:
        window.queryComponent().grabFocus()
    except Exception:
        pass
    time.sleep(0.3)
    for item in sequence:
        parts = item.split("+")
        if len(parts) > 1 and all(p in MODIFIERS for p in parts[:-1]):
            press(parts)
        elif item in KEYSYMS:
            press([item])
        else:
            pyatspi.Registry.generateKeyboardEvent(0, item, pyatspi.KEY_STRING)
        time.sleep(0.2)
    print("typed", flush=True)
    return 0


def flat(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def describe(name):
    """As dump, with two more columns: the object's states and its text, as a reader gets them."""
    app = find_application(name)
    if app is None:
        print("no application named %s" % name, flush=True)
        return 2

    def emit(depth, role, label, node):
        try:
            states = ",".join(pyatspi.stateToString(s) for s in node.getState().getStates())
        except Exception:
            states = ""
        try:
            text = node.queryText()
            text = text.getText(0, text.characterCount)
        except Exception:
            text = ""
        print("%d\t%s\t%s\t%s\t%s" % (depth, role, flat(label), states, flat(text)))

    visit(app, 0, set(), emit)
    print("end", flush=True)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "keys":
        return keys(argv[2], argv[3:])
    if len(argv) != 3 or argv[1] not in ("walk", "dump", "describe"):
        print(__doc__, file=sys.stderr)
        return 64
    # A call to a busy app waits 5 s before giving up, not the default 25 s.
    pyatspi.setTimeout(5000, 15000)
    return {"walk": walk, "dump": dump, "describe": describe}[argv[1]](argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
