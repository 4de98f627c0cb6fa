"""The keyboard as an agent without a mouse uses it: which control has it, Tab (or Shift+Tab) on
to a control, a check that the control shows the ring that says so, and a press with a key.

A test mixes KeyboardSteps in and runs its journey inside signed_in(), which sets self.ui,
self.run_ and self.ringless (the controls the keyboard reached that did not show it, told at the
end)."""
import contextlib
import os

import drive
from test_signin import sign_in

# How many Tab presses may lie between one control and the next in a journey.
TAB_LIMIT = 60
# How long a call rings unanswered before the client gives up on it: longer than a journey runs,
# as a Tab walk on a busy machine can take longer than the client's own minute.
NO_ANSWER_MS = 3600 * 1000
# The wrap-up's countdown, as the agent sets it in the settings: the longest they offer.
WRAPUP_SECONDS = 600
# How long a control's surroundings may go on changing before a shot of its ring is taken anyway.
SETTLE_LIMIT = 3.0


class KeyboardSteps:
    # Where the ring is looked for: "outside" the control's edges (the kit's ring around a
    # button), or "around" them, on either side of the edge (a ring drawn inside a row, or
    # round the visible part of a taller target).
    ring_place = "outside"

    @contextlib.contextmanager
    def signed_in(self, name, bridge_script=None):
        """A run whose calls ring at once, until answered or ended, and carry their media on the
        WebSocket (where the bridge plays `bridge_script`), with the agent signed in by keys.
        Every control the journey reached must have shown its ring."""
        with drive.Run(name) as run:
            self.run_ = run
            self.ringless = []
            run.sandbox.admin("calls/script", {"call_id": "*",
                                               "statuses": [{"status": "ringing", "after_ms": 0}]})
            if bridge_script is not None:
                run.sandbox.admin("bridge/ws/script", bridge_script)
            # The wrap-up waits for the journey to file it: its countdown would otherwise race a
            # Tab walk on a busy machine.
            config = os.path.join(run.env["XDG_CONFIG_HOME"], "com.orvix")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "OrvixDialerQt.conf"), "w") as f:
                f.write("[General]\nwrapup_seconds=%d\n" % WRAPUP_SECONDS)
            self.ui = run.start_app({"ORVIX_WEBRTC": "0", "ORVIX_NO_ANSWER_MS": str(NO_ANSWER_MS)})
            sign_in(run, self.ui)  # typed and sent with Return; the tour closes with Escape
            yield run
            self.assertEqual(self.ringless, [], "controls that show no focus ring")

    def focus(self):
        """The node with the keyboard, in one pass over the window: the innermost of those that
        say they have it (a focus scope says so too for what is inside it). A dialog that says
        so holds a control the bus has not told us of yet (rows a list builds after it shows):
        the window is read again once."""
        found = self._focus_walk()
        if found is not None and found.role == "dialog":
            found = self._focus_walk()
        return found

    def _focus_walk(self):
        from ui import Node
        from wire import Error
        app = self.ui._application()
        try:
            stack = [Node(app)] if app is not None else []
        except Error:
            return None  # gone while we looked
        found = None
        while stack:
            node = stack.pop()
            if node.focused:
                # In the window those that say so form one chain, each inside the last:
                # what is left to walk lies outside this one. (A widget dialog's views say
                # so of their current cell too; no journey walks the keys in one.)
                found = node
                stack.clear()
            try:
                children = node.acc.children()
            except Error:
                continue  # gone while we looked
            stack.extend(reversed(Node.showing(children)))
        return found

    def tab_to(self, role, name, back=False, ring=True, where=None):
        """Presses Tab (Shift+Tab when back) until the control has the keyboard, and checks that
        it shows so. where: a further test of the node, for controls that share a name. Fails
        with the stops passed on the way when it never comes."""
        passed = []
        now = self.focus()
        for _ in range(TAB_LIMIT):
            if now is not None and now.matches(role, name) and (where is None or where(now)):
                if ring:
                    self.assertRingShown(now, back)
                return now
            passed.append(repr(now))
            self.ui.key("shift+Tab" if back else "Tab")
            # The walk that saw the keyboard move is the next stop: a walk of the whole window
            # is the dearest step of a journey.
            def moved():
                f = self.focus()
                return (f,) if repr(f) != passed[-1] else None
            try:
                now = drive.poll(moved, 1.5, interval=0.1)[0]
            except drive.DriveError:
                now = self.focus()  # a stop the tree does not show, or the same control drawn anew
        raise drive.DriveError("Tab never reaches %s %r; it passes %s"
                               % (role, name, " → ".join(passed)))

    def press(self, role, name, key="Return", back=False, where=None):
        self.tab_to(role, name, back, where=where)
        self.ui.key(key)

    def assertFocusOn(self, role, name, what):
        """The keyboard is on that control now (waiting a little for it to land)."""
        try:
            drive.poll(lambda: (lambda f: f is not None and f.matches(role, name))(self.focus()))
        except drive.DriveError:
            self.fail("%s: the keyboard is on %r" % (what, self.focus()))

    def assertInWindow(self, what):
        """The control with the keyboard lies wholly inside the window. The tree calls a control
        showing wherever its page placed it, clipped away or not: its place says where it is."""
        node = self.focus()
        frame = self.ui.wait_for("frame").rect
        r = node is not None and self.ui.place(node)
        self.assertTrue(r and r.x >= frame.x and r.y >= frame.y and r.x + r.width <= frame.x + frame.width
                        and r.y + r.height <= frame.y + frame.height,
                        "%s: %r lies at %s, outside the window at %s" % (
                            what, node, r and (r.x, r.y, r.width, r.height),
                            (frame.x, frame.y, frame.width, frame.height)))

    def assertRingShown(self, node, back, inside=False):
        """The pixels at the control's edge change when the keyboard leaves it (or, where they did
        not, when it comes back): a ring was drawn there. inside: look just within the edges, for a list row whose ring the list's clip keeps
        within the row."""
        self.assertIsNotNone(self.ui.place(node), "%r has no place on screen" % node)
        display = self.run_.env["DISPLAY"]
        with_focus, r = self.settled(node)
        here = repr(node)
        self.ui.key("Tab" if back else "shift+Tab")
        drive.poll(lambda: repr(self.focus()) != here, what="the focus to leave %s" % here)
        without = None
        try:
            drive.poll(lambda: self.ring_gone(with_focus, drive.grab(display), r, inside), interval=0.1)
        except drive.DriveError:
            # A starved machine may not yet have drawn the ring's fade-in when its shot was taken,
            # so that shot and one without the keyboard read the same: the ring must then come
            # back against the control settled without it.
            without, _ = self.settled(node)
        # Forward again, until the keyboard is back: once the system check under the settings
        # button has opened (the keyboard rested on the button long enough, as on a busy machine),
        # Tab from the button enters it, and Tab from its control goes on from the button; a row
        # whose own button is the stop after it (a recent call's) is entered on the row by the
        # step back, so the step forward lands on its button first.
        forward = "shift+Tab" if back else "Tab"
        away = repr(self.focus())
        self.ui.key(forward)
        for _ in range(3):
            def moved():
                f = self.focus()
                return (f,) if f is not None and repr(f) != away else None
            now = drive.poll(moved, what=lambda: "the focus back on %s (it is on %r)" % (here, self.focus()))[0]
            if repr(now) == here:
                break
            away = repr(now)
            self.ui.key(forward)
        else:
            self.fail("the focus back on %s: Tab goes on to %r" % (here, self.focus()))
        if without is not None:
            try:
                drive.poll(lambda: self.ring_gone(without, drive.grab(display), r, inside), interval=0.1)
            except drive.DriveError:
                self.ringless.append(repr(node))

    def settled(self, node):
        """A shot of the display and the control's place once neither changes any more: the tree
        says a control has the keyboard before the frame that draws its ring is on screen, and a
        page that scrolls the control into view moves it meanwhile. A region that never settles
        (something animating beside it) is taken as it is after a while."""
        display = self.run_.env["DISPLAY"]
        def now():
            try:
                where = node.acc.extents()
            except Exception:  # gone while we looked
                where = None
            return drive.grab(display), where or self.ui.place(node)
        last = now()
        def steady():
            nonlocal last
            shot, r = now()
            same = r == last[1] and shot.changed(last[0], r.x - 3, r.y - 3, r.width + 6, r.height + 6) == 0
            last = (shot, r)
            return same
        try:
            drive.poll(steady, SETTLE_LIMIT, interval=0.1)
        except drive.DriveError:
            pass
        return last

    @staticmethod
    def in_system_check(node):
        return node is not None and node.matches("push button", "Check again")

    def ring_gone(self, before, after, r, inside=False):
        if inside or self.ring_place == "outside":
            return max(abs(a - b) for a, b in zip(self.band(before, r, inside),
                                                  self.band(after, r, inside))) > 8
        # As many changed pixels as a ring one pixel wide round the control would have.
        return after.changed(before, r.x - 3, r.y - 3, r.width + 6, r.height + 6) >= r.width + r.height

    @staticmethod
    def band(shot, r, inside=False):
        """Mean colours of the 2-px strips along each edge, just outside the rectangle (just
        inside it when asked)."""
        if inside:
            strips = [(r.x + 1, r.y + 1, r.width - 2, 2), (r.x + 1, r.y + r.height - 3, r.width - 2, 2),
                      (r.x + 1, r.y + 3, 2, r.height - 6), (r.x + r.width - 3, r.y + 3, 2, r.height - 6)]
        else:
            strips = [(r.x - 3, r.y - 3, r.width + 6, 2), (r.x - 3, r.y + r.height + 1, r.width + 6, 2),
                      (r.x - 3, r.y, 2, r.height), (r.x + r.width + 1, r.y, 2, r.height)]
        return [c for s in strips for c in shot.mean(*s)]
