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

    atspi_client.py drive APP STEP...   does each step as a person would, prints "step N"
                                after each and "done" at the end, or "failed at N: ..." and
                                stops.
                                Steps that name an object ("ROLE/NAME", the showing object of
                                that role whose name is NAME) wait up to 60 s for it:
                                  wait ROLE/NAME    until it shows
                                  gone ROLE/NAME    until none shows
                                  focus ROLE/NAME   gives it the keyboard
                                  click ROLE/NAME   clicks its middle with the mouse (XTest)
                                  key K             gives APP's window the keyboard and
                                                    types K on it (XTest): a chord such as
                                                    "ctrl+q", a key ("Return", "Tab",
                                                    "Escape"...) or text as it is

APP is the application's name on the bus (the process's application name). Each mode waits up
to 60 s for it to appear. A call the app does not answer counts as a pass that found nothing; it
is the app's crash that the tests look for, not the client's. Keys and clicks go through Xlib
and XTest (libX11, libXtst) to $DISPLAY.
"""

import ctypes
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


class XServer:
    """The X server of $DISPLAY through Xlib and XTest, as a person's keyboard and mouse."""

    class Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    MODIFIERS = {"shift": 0xFFE1, "ctrl": 0xFFE3, "alt": 0xFFE9}
    KEYSYMS = {
        "Return": 0xFF0D, "Tab": 0xFF09, "Escape": 0xFF1B, "BackSpace": 0xFF08,
        "Delete": 0xFFFF, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54,
        "space": 0x20,
    }

    def __init__(self):
        x = self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XInternAtom", "XKeycodeToKeysym"):
            getattr(x, name).restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        x.XGetWindowProperty.argtypes = ([ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                          ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                          ctypes.c_ulong] + [ctypes.c_void_p] * 5)
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_ulong]
        x.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        # A window that goes away under a request is an error to ignore, not a reason to exit.
        self.ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda *_: 0)
        x.XSetErrorHandler(self.ignore)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def windows_of(self, pid):
        """The mapped top-level windows of a process (by their _NET_WM_PID), oldest first."""
        x, display = self.x, self.display
        atom = x.XInternAtom(display, b"_NET_WM_PID", 1)
        root = x.XDefaultRootWindow(display)
        root_out, parent, children = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        count = ctypes.c_uint()
        if not atom or not x.XQueryTree(display, root, ctypes.byref(root_out),
                                        ctypes.byref(parent), ctypes.byref(children),
                                        ctypes.byref(count)):
            return []
        found = []
        windows = ctypes.cast(children, ctypes.POINTER(ctypes.c_ulong))
        for index in range(count.value):
            window = windows[index]
            kind, size, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), \
                ctypes.c_ulong()
            data = ctypes.c_void_p()
            if x.XGetWindowProperty(display, window, atom, 0, 1, 0, 0, ctypes.byref(kind),
                                    ctypes.byref(size), ctypes.byref(items),
                                    ctypes.byref(after), ctypes.byref(data)) != 0:
                continue
            owner = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if items.value else 0
            if data:
                x.XFree(data)
            attributes = self.Attributes()
            if owner == pid and x.XGetWindowAttributes(display, window, ctypes.byref(attributes)) \
                    and attributes.map_state == 2:
                found.append(window)
        if children:
            x.XFree(children)
        # Ids grow as windows are made; the stacking order changes with every raise.
        return sorted(found)

    def focus(self, window):
        """Gives a window the keyboard, as a window manager does when it is clicked."""
        self.x.XRaiseWindow(self.display, window)
        self.x.XSetInputFocus(self.display, window, 1, 0)
        self.x.XSync(self.display, 0)

    def keycode(self, symbol):
        """The key of a keysym and whether it needs shift; none when the keyboard lacks it."""
        code = self.x.XKeysymToKeycode(self.display, symbol)
        if not code:
            return None, False
        return code, self.x.XKeycodeToKeysym(self.display, code, 0) != symbol

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x.XSync(self.display, 0)
        time.sleep(0.005)

    def chord(self, names):
        """Holds the modifiers, clicks the last key, lets the modifiers go."""
        *modifiers, last = names
        held = [self.keycode(self.MODIFIERS[m])[0] for m in modifiers]
        symbol = self.KEYSYMS[last] if last in self.KEYSYMS else ord(last)
        code, shifted = self.keycode(symbol)
        if code is None:
            raise RuntimeError("no key for %r" % last)
        if shifted and "shift" not in modifiers:
            held.append(self.keycode(self.MODIFIERS["shift"])[0])
        for modifier in held:
            self.key(modifier, True)
        self.key(code, True)
        self.key(code, False)
        for modifier in reversed(held):
            self.key(modifier, False)

    def type(self, item):
        """A chord such as "ctrl+q", a named key, or text typed as it is."""
        parts = item.split("+")
        if len(parts) > 1 and all(p in self.MODIFIERS for p in parts[:-1]):
            self.chord(parts)
        elif item in self.KEYSYMS:
            self.chord([item])
        else:
            for char in item:
                self.chord([char])
        time.sleep(0.1)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x.XSync(self.display, 0)
        time.sleep(0.05)
        for down in (1, 0):
            self.xtst.XTestFakeButtonEvent(self.display, 1, down, 0)
            self.x.XSync(self.display, 0)
            time.sleep(0.05)


def focus_application(server, app):
    """Gives the application's first mapped window the X input focus; false when it has none."""
    windows = server.windows_of(app.get_process_id())
    if not windows:
        return False
    server.focus(windows[0])
    time.sleep(0.1)
    return True


def find_showing(node, role, name, depth=0):
    if node is None or depth > 60:
        return None
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING) and depth > 0:
            return None
        if node.getRoleName() == role and (node.name or "") == name:
            return node
        count = node.childCount
    except Exception:
        return None
    for index in range(count):
        try:
            found = find_showing(node.getChildAtIndex(index), role, name, depth + 1)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


def wait_for(app, target, present=True, patience=60.0):
    role, _, name = target.partition("/")
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        found = find_showing(app, role, name)
        if (found is not None) == present:
            return found if present else True
        time.sleep(0.1)
    return None


def drive(name, steps):
    app = find_application(name)
    if app is None:
        print("no application named %s" % name, flush=True)
        return 2
    server = XServer()
    for number, step in enumerate(steps, 1):
        verb, _, argument = step.partition(" ")
        try:
            if verb == "key":
                if not focus_application(server, app):
                    raise RuntimeError("no window")
                server.type(argument)
            elif verb in ("wait", "gone", "focus", "click"):
                found = wait_for(app, argument, present=verb != "gone")
                if found is None:
                    raise RuntimeError("nothing like %s" % argument)
                if verb == "focus":
                    if not focus_application(server, app):
                        raise RuntimeError("no window")
                    found.queryComponent().grabFocus()
                    time.sleep(0.1)
                elif verb == "click":
                    box = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    server.click(box.x + box.width // 2, box.y + box.height // 2)
                    time.sleep(0.2)
            else:
                raise RuntimeError("no step %s" % verb)
        except Exception as error:
            print("failed at %d (%s): %s" % (number, step, error), flush=True)
            return 1
        print("step %d" % number, flush=True)
    print("done", flush=True)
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
    drives = len(argv) >= 4 and argv[1] == "drive"
    if not drives and (len(argv) != 3 or argv[1] not in ("walk", "dump", "describe")):
        print(__doc__, file=sys.stderr)
        return 64
    # A call to a busy app waits 5 s before giving up, not the default 25 s.
    pyatspi.setTimeout(5000, 15000)
    if drives:
        return drive(argv[2], argv[3:])
    return {"walk": walk, "dump": dump, "describe": describe}[argv[1]](argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
