"""An agent without a mouse outside the call: the weekly card's way to the statistics, their range
switch, the account menu, the system check under the settings button (read as a screen reader
reads it), the settings sheet's inbound numbers with their routing switch and Unassign,
a contact and its call button (from Tab, and from the search field with Down and Return),
where the keyboard lands after a sheet closes, when the window is resized mid-call across the width
where the call's controls change bar, after a call's wrap-up and after a restart, and in a
small window the controls below the fold brought into view as Tab lands on them. Only keys reach
the window; each control reached shows its ring."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
import keys  # noqa: E402


class KeyboardPagesTest(keys.KeyboardSteps, unittest.TestCase):
    def test_pages_without_a_mouse(self):
        with self.signed_in("keyboard_pages"):
            self.weekly_link()
            self.range_switch()
            self.account_menu()
            self.system_check()
            self.settings_sheet()
            self.contacts()
            self.done_leaves_the_keyboard_in_the_number_field()
            self.below_the_fold()
            self.restart_selects_the_number()

    def header_settings(self, node):
        """The header's settings button, not the rail's row of the same name: it is the higher."""
        tops = [self.ui.place(n).y for n in self.ui.find("push button", "Settings")]
        return self.ui.place(node).y == min(tops)

    def weekly_link(self):
        """The dialer's weekly card (shown in a window as wide as the screen) leads to the
        statistics: a named link the keyboard reaches (scrolled into view, ringed) and follows."""
        self.ui.resize_window(1280, 800)
        self.press("link", "Analytics")
        self.ui.wait_for("radio button", "By week")
        self.ui.resize_window(1100, 720)

    def account_menu(self):
        """The header's account menu opens on the account worked in, names itself, and Up and
        Down walk its rows; Escape hands the keyboard back to the pill."""
        ui = self.ui
        own = lambda n: n.startswith("My account")  # noqa: E731
        pill = lambda n: n.startswith("Account: ")  # noqa: E731
        self.press("push button", pill)
        ui.wait_for("dialog", "Switch account")
        self.assertFocusOn("menu item", own, "the account menu opened from the keyboard")
        ui.key("Down")
        self.assertFocusOn("menu item", lambda n: not own(n), "Down in the account menu")
        ui.key("Up")
        self.assertFocusOn("menu item", own, "Up in the account menu")
        ui.key("Escape")
        ui.wait_gone("dialog", "Switch account")
        self.assertFocusOn("push button", pill, "Escape from the account menu")

    def range_switch(self):
        ui = self.ui
        self.press("push button", "Calls")
        ui.wait_for("radio button", "By week")
        self.press("radio button", "By week", key="space")
        drive.poll(lambda: any(n.checked for n in ui.find("radio button", "By week")),
                   what="the range to switch to By week")
        self.press("radio button", "This week", key="Return", back=True)
        drive.poll(lambda: any(n.checked for n in ui.find("radio button", "This week")),
                   what="the range to switch back")

    def system_check(self):
        ui, run = self.ui, self.run_
        self.tab_to("push button", "Settings", where=self.header_settings)
        # On the button the flyout drops; a screen reader reads each check with its value and the
        # verdict. Tab goes into it.
        ui.wait_for("push button", "Check again")
        for row in ("Operating system: ", "Internet: ", "Microphone: ", "Speakers / headset: ", "Status: "):
            ui.wait_for("label", lambda n, row=row: n.startswith(row) and len(n) > len(row))
        self.tab_to("push button", "Check again")
        ui.key("Escape")
        ui.wait_gone("push button", "Check again")
        self.assertFocusOn("push button", "Settings", "Escape from the system check")

    def settings_sheet(self):
        ui = self.ui
        # The keyboard is on the header's settings button (the system check left it there).
        ui.key("Return")
        ui.wait_for("dialog", "Settings")
        self.press("push button", "Pick which numbers ring this dialer")
        switch = ui.wait_for("check box", lambda n: n.startswith("Rings this dialer "))
        was = switch.checked
        self.press("check box", switch.name, key="space")
        drive.poll(lambda: any(n.checked != was for n in ui.find("check box", switch.name)),
                   what="the routing switch to follow its key")
        self.tab_to("push button", lambda n: n.startswith("Unassign "))
        ui.key("Escape")
        ui.wait_gone("dialog", "Settings")
        self.assertFocusOn("push button", "Settings", "Escape from the settings sheet")

    def contacts(self):
        ui, run = self.ui, self.run_
        self.press("push button", "Contacts")
        # Down from the search field onto the first contact, and Tab on to its button that loads
        # the number into the dialer.
        self.tab_to("text", "Search contacts", ring=False)
        ui.key("Down")
        row = drive.poll(lambda: (lambda f: f if f is not None and f.role == "push button"
                                  and ", " in f.name else None)(self.focus()),
                         what="the keyboard on the first contact")
        self.assertRingShown(row, False, inside=True)
        name = row.name.split(", ")[0]
        load = self.tab_to("push button", lambda n: n.startswith("Put "))
        self.assertEqual(load.name, "Put the number of %s in the number field" % name)
        # Return in the search field opens the first contact, as a click on it would.
        self.tab_to("text", "Search contacts", back=True, ring=False)
        ui.key("Return")
        ui.wait_for("push button", lambda n: n.startswith("Close"))
        self.assertFocusOn("push button", row.name, "Return from the search field")
        # The call button hands the number to the dialer.
        self.press("push button", lambda n: n == "Call " + name)
        drive.poll(lambda: any(n.text for n in ui.find("text", "Number to call")),
                   what="the contact's number in the dialer")

    def done_leaves_the_keyboard_in_the_number_field(self):
        ui, run = self.ui, self.run_
        self.press("push button", "Call")
        calls.answer_when_asked(run)
        self.resized_mid_call()
        self.press("push button", "End call")
        self.press("push button", "Done")
        ui.wait_gone("push button", "Done")
        self.assertFocusOn("text", "Number to call", "after the wrap-up's Done")
        # The number just called is selected: the digits typed replace it.
        ui.type("98")
        drive.poll(lambda: any(n.text == "98" for n in ui.find("text", "Number to call")),
                   what="the typed digits in the number field")

    def resized_mid_call(self):
        """The call started from the keys has the keyboard on End call. The window narrowed and
        widened again across the width where the call's controls change bar: each time the
        keyboard is on End call in the bar shown, inside the window, with its ring, and Tab goes
        on from it and comes back to it."""
        self.assertFocusOn("push button", "End call", "the call started from the keys")
        for size in ((800, 600), (1100, 720)):
            what = "the window resized to %dx%d mid-call" % size
            self.ui.resize_window(*size)
            self.assertFocusOn("push button", "End call", what)
            self.assertInWindow(what)
            self.assertRingShown(self.focus(), False)

    def below_the_fold(self):
        """In an 800×600 window the dialer's setup column and the profile's last controls lie
        below the fold: each comes into view as Tab lands on it."""
        ui = self.ui
        ui.resize_window(800, 600)
        # The call-mode segments are toggles: whichever role the tree gives them.
        for role, name in (("combo box", lambda n: n.startswith("From number: ")),
                           (None, "Manual"), (None, "AI Agent"), ("check box", "Noise cancellation")):
            self.tab_to(role, name)
            self.assertInWindow("Tab on the dialer")
        self.press("push button", "Account")
        ui.wait_for("push button", "Check for updates")
        for name in ("Check for updates", "Sign out"):
            self.tab_to("push button", name)
            self.assertInWindow("Tab on the profile")

    def restart_selects_the_number(self):
        """Started again on the stored session, the dialer has the keyboard in the number field
        with the last number called selected: the digits typed replace it. Numbers show masked
        until the agent's permissions load; their answer is held until the field has the
        keyboard, as on a slow network, so the number shown in full arrives under it."""
        run = self.run_
        run.stop_app()
        run.sandbox.admin("fault", {"match": "DialerMyPermissions", "hold": "permissions", "times": 1})
        ui = self.ui = run.start_app({"ORVIX_WEBRTC": "0"})
        self.assertFocusOn("text", "Number to call", "after a restart")
        run.sandbox.admin("release", {"hold": "permissions"})
        drive.poll(lambda: any(n.text.startswith("+") and n.text[1:].isdigit()
                               for n in ui.find("text", "Number to call")),
                   what=lambda: "the number shown in full (the field holds %r)"
                   % [n.text for n in ui.find("text", "Number to call")])
        self.assertFocusOn("text", "Number to call", "once the number shows in full")
        ui.type("98")
        drive.poll(lambda: any(n.text == "98" for n in ui.find("text", "Number to call")),
                   what=lambda: "the typed digits to replace the number (the field holds %r)"
                   % [n.text for n in ui.find("text", "Number to call")])


if __name__ == "__main__":
    unittest.main()
