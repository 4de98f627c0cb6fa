"""The application's window as the accessibility tree shows it, used with real X input."""
import functools
import subprocess
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# PyGObject flags the interface getters as deprecated; libatspi 2.46 has nothing else.
warnings.filterwarnings("ignore", category=DeprecationWarning, module=__name__)

from drive import DEFAULT_TIMEOUT, DriveError, grab, poll  # noqa: E402


def start_registry():
    Atspi.get_desktop(0).get_child_count()


class Node:
    """One accessible object. Its states are read at once (the walk needs them); its name, text
    and place on screen only when asked, once: each read is a round trip over the bus, and a
    call page holds hundreds of nodes."""

    def __init__(self, acc):
        self.acc = acc
        states = acc.get_state_set()
        self.showing = states.contains(Atspi.StateType.SHOWING)
        self.focused = states.contains(Atspi.StateType.FOCUSED)
        self.enabled = states.contains(Atspi.StateType.ENABLED)
        self.checked = states.contains(Atspi.StateType.CHECKED)

    def _read(self, get, gone):
        try:
            return get()
        except gi.repository.GLib.Error:
            return gone  # the object went while we looked

    @functools.cached_property
    def role(self):
        return self._read(lambda: self.acc.get_role_name() or "", "")

    @functools.cached_property
    def name(self):
        return self._read(lambda: self.acc.get_name() or "", "")

    @functools.cached_property
    def text(self):
        def get():
            text = self.acc.get_text_iface()
            return Atspi.Text.get_text(text, 0, -1) if text else ""
        return self._read(get, "")

    @functools.cached_property
    def rect(self):
        def get():
            comp = self.acc.get_component_iface()
            return comp.get_extents(Atspi.CoordType.SCREEN) if comp else None
        return self._read(get, None)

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
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.proc.pid:
                    return app
            except gi.repository.GLib.Error:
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
        stack = [app]
        while stack:
            acc = stack.pop()
            try:
                node = Node(acc)
                if acc is not app and not node.showing:
                    continue
                count = acc.get_child_count()
                children = [acc.get_child_at_index(i) for i in range(count)]
            except gi.repository.GLib.Error:
                continue  # gone while we looked
            yield node
            stack.extend(c for c in reversed(children) if c is not None)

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
        """The node's place on screen. The bus caches which interfaces an object has; for
        controls built after the window first showed that list can lack the component, which a
        fresh read brings."""
        if node.rect is not None:
            return node.rect
        try:
            node.acc.clear_cache()
            comp = node.acc.get_component_iface()
            return comp.get_extents(Atspi.CoordType.SCREEN) if comp else None
        except gi.repository.GLib.Error:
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
