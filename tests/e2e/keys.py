"""The keyboard as an agent without a mouse uses it: which control has it, Tab (or Shift+Tab) on
to a control, a check that the control shows the ring that says so, and a press with a key.

A test mixes KeyboardSteps in and sets self.ui, self.run_ and self.ringless (the controls the
keyboard reached that did not show it, told at the end)."""
import drive

# How many Tab presses may lie between one control and the next in a journey.
TAB_LIMIT = 60


class KeyboardSteps:
    # Where the ring is looked for: "outside" the control's edges (the kit's ring around a
    # button), or "around" them, on either side of the edge (a ring drawn inside a row, or
    # round the visible part of a taller target).
    ring_place = "outside"

    def focus(self):
        """The node with the keyboard, in one pass over the window: the innermost of those that
        say they have it (a focus scope says so too for what is inside it)."""
        from gi.repository import GLib  # late, as in drive: ui binds to the run's bus on import
        from ui import Atspi, Node
        app = self.ui._application()
        stack = [app] if app is not None else []
        found = None
        while stack:
            acc = stack.pop()
            try:
                states = acc.get_state_set()
                if acc is not app and not states.contains(Atspi.StateType.SHOWING):
                    continue
                if states.contains(Atspi.StateType.FOCUSED):
                    found = Node(acc)
                stack.extend(reversed([acc.get_child_at_index(k)
                                       for k in range(acc.get_child_count())]))
            except GLib.Error:
                continue  # gone while we looked
        return found

    def tab_to(self, role, name, back=False, ring=True):
        """Presses Tab (Shift+Tab when back) until the control has the keyboard, and checks that
        it shows so. Fails with the stops passed on the way when it never comes."""
        passed = []
        for _ in range(TAB_LIMIT):
            now = self.focus()
            if now is not None and now.matches(role, name):
                if ring:
                    self.assertRingShown(now, back)
                return now
            passed.append(repr(now))
            self.ui.key("shift+Tab" if back else "Tab")
            try:
                drive.poll(lambda: repr(self.focus()) != passed[-1], 1.5, interval=0.1)
            except drive.DriveError:
                pass  # a stop the tree does not show, or the same control drawn anew
        raise drive.DriveError("Tab never reaches %s %r; it passes %s"
                               % (role, name, " → ".join(passed)))

    def press(self, role, name, key="Return", back=False):
        self.tab_to(role, name, back)
        self.ui.key(key)

    def assertRingShown(self, node, back):
        """The pixels at the control's edge change when the keyboard leaves it: a ring was
        drawn there."""
        r = self.ui.place(node)
        self.assertIsNotNone(r, "%r has no place on screen" % node)
        with_focus = drive.grab(self.run_.env["DISPLAY"])
        here = repr(node)
        self.ui.key("Tab" if back else "shift+Tab")
        drive.poll(lambda: repr(self.focus()) != here, 5, "the focus to leave %s" % here)
        try:
            drive.poll(lambda: self.ring_gone(with_focus, drive.grab(self.run_.env["DISPLAY"]), r), 3,
                       interval=0.1)
        except drive.DriveError:
            self.ringless.append(repr(node))
        self.ui.key("shift+Tab" if back else "Tab")
        drive.poll(lambda: repr(self.focus()) == here, 5, "the focus back on %s" % here)

    def ring_gone(self, before, after, r):
        if self.ring_place == "outside":
            return max(abs(a - b) for a, b in zip(self.band(before, r), self.band(after, r))) > 8
        # As many changed pixels as a ring one pixel wide round the control would have.
        return after.changed(before, r.x - 3, r.y - 3, r.width + 6, r.height + 6) >= r.width + r.height

    @staticmethod
    def band(shot, r):
        """Mean colours of the 2-px strips along each edge, just outside the rectangle."""
        strips = [(r.x - 3, r.y - 3, r.width + 6, 2), (r.x - 3, r.y + r.height + 1, r.width + 6, 2),
                  (r.x - 3, r.y, 2, r.height), (r.x + r.width + 1, r.y, 2, r.height)]
        return [c for s in strips for c in shot.mean(*s)]
