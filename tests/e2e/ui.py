"""The application's window as the accessibility tree shows it, used with real X input."""
import atexit
import collections
import functools
import os
import subprocess

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import wire  # noqa: E402
from drive import DEFAULT_TIMEOUT, DriveError, grab, poll  # noqa: E402

ROOT = "/org/a11y/atspi/accessible/root"
NULL = "/org/a11y/atspi/null"
REGISTRY = "org.a11y.atspi.Registry"
ACCESSIBLE = "org.a11y.atspi.Accessible"

Rect = collections.namedtuple("Rect", "x y width height")


def _connect(address):
    # A window or bus that never answers fails the step, as a wait for it would.
    return wire.Connection(address.split(";")[0], timeout=DEFAULT_TIMEOUT)


@functools.lru_cache(maxsize=None)
def _bus():
    """The accessibility bus, asked directly: libatspi makes several round trips for what one
    call answers (an object's children, say), and every one of them is work for the window."""
    session = _connect(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    try:
        address = session.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0]
    finally:
        session.sock.close()
    bus = _connect(address)
    atexit.register(bus.sock.close)
    return bus


def start_registry():
    """Has the bus start the accessibility registry. On a busy machine a registry just started
    can leave the bus before it answers the first call; the next call starts it again."""
    def answered():
        try:
            _bus().call(REGISTRY, ROOT, ACCESSIBLE, "GetChildren")
            return True
        except wire.Error as e:
            if e.name not in ("org.freedesktop.DBus.Error.NoReply",
                              "org.freedesktop.DBus.Error.ServiceUnknown"):
                raise
            return False
    poll(answered, DEFAULT_TIMEOUT, "the accessibility registry to answer", interval=0.2)


def _bit(state):
    return 1 << int(state)


SHOWING, FOCUSED, ENABLED, CHECKED = (_bit(s) for s in (
    Atspi.StateType.SHOWING, Atspi.StateType.FOCUSED, Atspi.StateType.ENABLED,
    Atspi.StateType.CHECKED))
_pids = {}


def _state_bits(words):
    low, high = (list(words) + [0, 0])[:2]
    return low | high << 32


class Accessible:
    """One object of the tree, by its bus name and path. Every read is a call over the bus;
    an object gone meanwhile answers with a wire.Error."""

    def __init__(self, name, path):
        self.key = (name, path)

    def __eq__(self, other):
        return isinstance(other, Accessible) and self.key == other.key

    def __hash__(self):
        return hash(self.key)

    def _call(self, interface, method, signature="", *args):
        return _bus().call(self.key[0], self.key[1], interface, method, signature, args)

    def states(self):
        """The state bits (SHOWING, FOCUSED...)."""
        return _state_bits(self._call(ACCESSIBLE, "GetState")[0])

    def children(self):
        """The children, without those gone between counting and reading them."""
        return [Accessible(*c) for c in self._call(ACCESSIBLE, "GetChildren")[0] if c[1] != NULL]

    @staticmethod
    def all_reads(accs):
        """(states(), role()) of each, asked all at once; an Error for one gone meanwhile. The
        role is asked each time with the states: Qt hands the path of an object that went to
        the next new one."""
        replies = _bus().calls([(a.key[0], a.key[1], ACCESSIBLE, member, "", ())
                                for a in accs for member in ("GetState", "GetRole")])
        reads = []
        for acc, state, role in zip(accs, replies[0::2], replies[1::2]):
            if isinstance(state, wire.Error) or isinstance(role, wire.Error):
                reads.append(state if isinstance(state, wire.Error) else role)
            else:
                reads.append((_state_bits(state[0]), acc._role_name(role[0])))
        return reads

    def _role_name(self, role):
        try:
            return Atspi.role_get_name(Atspi.Role(role)) or ""
        except ValueError:  # a role this libatspi does not know: the object's own word
            return self._call(ACCESSIBLE, "GetRoleName")[0]

    def role(self):
        return self._role_name(self._call(ACCESSIBLE, "GetRole")[0])

    def name(self):
        return self._call("org.freedesktop.DBus.Properties", "Get", "ss", ACCESSIBLE, "Name")[0]

    def description(self):
        return self._call("org.freedesktop.DBus.Properties", "Get", "ss", ACCESSIBLE, "Description")[0]

    def interfaces(self):
        return self._call(ACCESSIBLE, "GetInterfaces")[0]

    def text(self):
        if "org.a11y.atspi.Text" not in self.interfaces():
            return ""
        return self._call("org.a11y.atspi.Text", "GetText", "ii", 0, -1)[0]

    def extents(self):
        """The place on screen, or None while the object offers none (Qt offers one only
        while the object's rectangle is not empty)."""
        if "org.a11y.atspi.Component" not in self.interfaces():
            return None
        return Rect(*self._call("org.a11y.atspi.Component", "GetExtents", "u",
                                int(Atspi.CoordType.SCREEN))[0])

    def process_id(self):
        name = self.key[0]
        if name not in _pids:
            _pids[name] = _bus().call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                      "s", (name,))[0]
        return _pids[name]


class Node:
    """One accessible object. Its states are read at once (the walk needs them); its name, text
    and place on screen only when asked, once: each read is a round trip over the bus, and a
    call page holds hundreds of nodes."""

    def __init__(self, acc, read=None):
        """read: the (states, role) a walk read for it with its siblings'."""
        self.acc = acc
        if read is None:
            states = acc.states()
        else:
            states, self.role = read
        self.showing = bool(states & SHOWING)
        self.focused = bool(states & FOCUSED)
        self.enabled = bool(states & ENABLED)
        self.checked = bool(states & CHECKED)

    @staticmethod
    def showing(children):
        """Those of children that show, their states and roles asked all at once (a search that
        stops early reads a few it did not need, and saves a round trip for each it did)."""
        return [Node(c, r) for c, r in zip(children, Accessible.all_reads(children))
                if not isinstance(r, wire.Error) and r[0] & SHOWING]

    def _read(self, get, gone):
        try:
            return get()
        except wire.Error:
            return gone  # the object went while we looked

    @functools.cached_property
    def role(self):
        return self._read(self.acc.role, "")

    @functools.cached_property
    def name(self):
        return self._read(self.acc.name, "")

    @functools.cached_property
    def text(self):
        return self._read(self.acc.text, "")

    @functools.cached_property
    def rect(self):
        return self._read(self.acc.extents, None)

    def label(self):
        return self.name or self.text

    def matches(self, role, name):
        """name: the exact name (or text when it has none), or a test of the label."""
        if role is not None and self.role != role:
            return False
        if callable(name):
            return bool(name(self.label()))
        return name is None or name == self.name or (not self.name and name == self.text)

    def __repr__(self):
        return "<%s %r%s>" % (self.role, self.label(), " focused" if self.focused else "")


class Ui:
    def __init__(self, proc, env):
        self.proc = proc
        self.env = env

    # -- reading the tree -----------------------------------------------------------------------

    def _application(self):
        if self.proc.poll() is not None:
            raise DriveError("the application exited with %s" % self.proc.returncode)
        for app in Accessible(REGISTRY, ROOT).children():
            try:
                if app.process_id() == self.proc.pid:
                    return app
            except wire.Error:
                continue
        return None

    def nodes(self):
        """Every showing node of the application's windows, depth first."""
        return list(self.walk())

    def walk(self):
        """The showing nodes of the application's windows, depth first, read as they are asked
        for: a search that stops at its first find reads no further."""
        app = self._application()
        if app is None:
            return
        try:
            stack = [Node(app)]
        except wire.Error:
            return  # gone while we looked
        while stack:
            node = stack.pop()
            try:
                children = node.acc.children()
            except wire.Error:
                continue  # gone while we looked
            yield node
            stack.extend(reversed(Node.showing(children)))

    def find(self, role=None, name=None):
        return [n for n in self.walk() if n.matches(role, name)]

    def first(self, role=None, name=None):
        """The first showing node with that role and name, or None."""
        return next((n for n in self.walk() if n.matches(role, name)), None)

    def holds(self, role, name, check):
        """Whether the first showing node with that role and name passes check: False while
        there is none, as for a moment while its page is laid out again."""
        node = self.first(role, name)
        return node is not None and check(node)

    def texts(self):
        return [n.label() for n in self.nodes() if n.label()]

    def wait_for(self, role=None, name=None, timeout=DEFAULT_TIMEOUT):
        """The first showing node with that role and name (or text)."""
        try:
            return poll(lambda: self.first(role, name), timeout,
                        "%s %r on screen" % (role or "anything", name))
        except DriveError as e:
            raise DriveError("%s; showing: %s" % (e, self.describe())) from None

    def wait_gone(self, role=None, name=None, timeout=DEFAULT_TIMEOUT):
        poll(lambda: self.first(role, name) is None, timeout, "%s %r to go" % (role, name))

    def focused(self):
        return next((n for n in self.walk() if n.focused), None)

    def describe(self):
        return "; ".join(repr(n) for n in self.nodes() if n.label())

    def nav_row_active(self, name, other="Contacts"):
        """Whether the sidebar row `name` is drawn as the page on screen: the tree does not say,
        the accent does (compared with another row, which is not active)."""
        rows = [self.wait_for("push button", n).rect for n in (name, other)]
        shot = grab(self.env["DISPLAY"])
        colours = [shot.mean(r.x + 2, r.y + 2, r.width - 4, r.height - 4) for r in rows]
        return max(abs(a - b) for a, b in zip(*colours)) > 4

    def confirm_button(self):
        """The sign-out dialog's confirm button, beside its Cancel (the profile page has a
        "Sign out" button of its own, earlier in the tree than the dialog's)."""
        self.wait_for("push button", "Cancel")
        return poll(lambda: (lambda b: b[-1] if len(b) >= 2 else None)(self.find("push button", "Sign out")),
                    what="the sign-out dialog's confirm button")

    # -- real input --------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    @staticmethod
    def place(node):
        """The node's place on screen, read again when the node had none: a control built after
        the window showed can have been read before it was laid out."""
        if node.rect is not None:
            return node.rect
        try:
            return node.acc.extents()
        except wire.Error:
            return None  # gone while we looked

    def click(self, node):
        """A real mouse click on the node's centre. Qt gives some controls no place on screen
        (no component); those are reached with Tab, as from the keyboard, and pressed."""
        r = self.place(node)
        if r is not None and r.width > 0 and r.height > 0:
            self.xdotool("mousemove", "--sync", r.x + r.width // 2, r.y + r.height // 2,
                         "click", "1")
            return
        self.press_by_keyboard(node.role, node.name)

    def move_pointer(self):
        """A small move of the resting pointer, as an agent's hand makes: what waits while the
        pointer rests (a list's new rows) comes then."""
        self.xdotool("mousemove_relative", "--sync", "--", "3", "3")

    def wait_for_past_rest(self, role, name, what=None):
        """Waits for a node that may come while the pointer rests where the last click left it:
        whenever a cue says something waits for the pointer, the hand moves a little, as an
        agent's would once they see it."""
        def found():
            node = next(iter(self.find(role, name)), None)
            if node is None and self.find(None, lambda n: bool(n) and "waiting for the pointer" in n):
                self.move_pointer()
            return node
        return poll(found, what=what or "%s %r, past a resting pointer" % (role, name))

    def wait_gone_past_rest(self, role, name, timeout=DEFAULT_TIMEOUT):
        """Waits for a node to go that may stay while the pointer rests where the last click left
        it: whenever a cue says something waits for the pointer, the hand moves a little."""
        def gone():
            if self.first(role, name) is None:
                return True
            if self.find(None, lambda n: bool(n) and "waiting for the pointer" in n):
                self.move_pointer()
            return False
        poll(gone, timeout, "%s %r to go, past a resting pointer" % (role, name))

    def press_by_keyboard(self, role, name):
        """Tabs to the control and presses it, as an agent without a mouse would."""
        for _ in range(40):
            now = self.focused()
            if now is not None and now.matches(role, name):
                self.key("space")
                return
            self.key("Tab")
            poll(lambda: repr(self.focused()) != repr(now), DEFAULT_TIMEOUT,
                 "the focus to move from %r" % now)
        raise DriveError("Tab never reaches %s %r" % (role, name))

    def scroll_into_view(self, find, timeout=DEFAULT_TIMEOUT, margin=0, up=False):
        """Wheels the page under the pointer down until find() gives a node wholly inside the
        window (pages taller than the window scroll as a whole). margin: how far inside the
        window's top and bottom edges it must be, for pages whose scroll area stops short of
        them (a node in that strip is clipped, not clickable). up: wheels up instead."""
        frame = self.wait_for("frame").rect

        def inside():
            node = next(iter(find()), None)
            r = node and self.place(node)
            if r is not None and r.y >= frame.y + margin \
                    and r.y + r.height <= frame.y + frame.height - margin:
                return node
            # A few notches a look: one look at a call page's tree takes a while, and the
            # node, once in, stays in for several notches.
            self.wheel(frame.x + frame.width // 2, frame.y + frame.height // 2, 3, up)
            return None
        return poll(inside, timeout, "a node to scroll into view", interval=0.2)

    def wheel(self, x, y, notches=1, up=False):
        """Notches of the mouse wheel over (x, y), down (or up)."""
        self.xdotool("mousemove", "--sync", x, y, "click", "--repeat", notches, "4" if up else "5")

    def window_ids(self, pid=None):
        """The application's visible top-level windows (or those of process pid)."""
        pid = self.proc.pid if pid is None else pid
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             env=self.env, capture_output=True, text=True).stdout.split()
        if not ids:
            raise DriveError("the application shows no window")
        return ids

    def focus_window(self):
        """The application's window raised and given the keyboard, as while the agent works in
        it: an unfocused window rests its motion."""
        wid = self.window_ids()[-1]
        self.xdotool("windowraise", wid)
        self.xdotool("windowfocus", "--sync", wid)

    def resize_window(self, width, height):
        """Sizes the application's top-level window, as an agent dragging its corner would."""
        for wid in self.window_ids():
            self.xdotool("windowsize", "--sync", wid, width, height)
        poll(lambda: (lambda f: f and f.rect.width == width and f.rect.height == height)(
            next(iter(self.find("frame")), None)), what="the window to take its new size")

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def key(self, *keys):
        self.xdotool("key", *keys)
