"""An agent without a mouse: sign in, dial with a calling number picked from the list, mute, hold,
resume, hang up, file the call with a disposition, call the customer back from the history and
import contacts from a CSV file. Only keys reach the window; each control is reached with Tab,
shows the ring that says so, and is pressed with Return or Space."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
import keys  # noqa: E402

CUSTOMER = "9812345672"
CUSTOMER_E164 = "+91" + CUSTOMER
# A calling number other than the one the dialer starts with, found by searching the list.
FROM_SEARCH = "4718"  # +91 80 4718 2290
FROM_TOKEN_ID = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"
DISPOSITION = ("Not interested", "not_interested")
IMPORTED = [("Meera Iyer", "+919812300011"), ("Kabir Rao", "+919812300012")]


class KeyboardTest(keys.KeyboardSteps, unittest.TestCase):
    def test_journey_without_a_mouse(self):
        # The call's media on the WebSocket, where the bridge records what the app sent.
        with self.signed_in("keyboard") as run:
            self.assertEqual([(v["phone"], v["otp"]) for v in run.sandbox.operations("VerifyOTPV5")],
                             [("+91" + drive.AGENT_NUMBER, drive.AGENT_CODE)])
            call_id = self.dial()
            self.mute_hold_resume(call_id)
            self.hang_up_and_file(call_id)
            self.call_back_from_history()
            self.import_contacts()

    # -- the journey -----------------------------------------------------------------------------

    def dial(self):
        ui, run = self.ui, self.run_
        self.tab_to("text", "Number to call", ring=False)
        ui.type(CUSTOMER)
        drive.poll(lambda: ui.holds("text", "Number to call", lambda f: f.text == CUSTOMER),
                   what="the typed number in the field")
        self.press("combo box", lambda n: n.startswith("From number: "))
        ui.wait_for("text", "Search from number")
        ui.type(FROM_SEARCH)
        ui.key("Return")
        ui.wait_gone("text", "Search from number")
        ui.wait_for("combo box", lambda n: n.startswith("From number: ") and FROM_SEARCH in
                    n.replace(" ", ""))
        self.press("push button", "Call")
        made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall"),
                          what="the call to be created")
        self.assertEqual([(v["number"], v["client_token_id"]) for v in made],
                         [(CUSTOMER_E164, FROM_TOKEN_ID)])
        call_id = calls.answer_when_asked(run)
        ui.wait_for("push button", "End call")
        return call_id

    def mute_hold_resume(self, call_id):
        ui = self.ui
        self.press("push button", "Mute", key="space")
        ui.wait_for("push button", "Unmute")
        self.press("push button", "Hold")
        ui.wait_for("push button", "Resume")
        self.press("push button", "Resume", key="space")
        ui.wait_for("push button", "Hold")
        sent = [t.get("event") for s in self.run_.sandbox.admin(
            "bridge/ws/sessions?call_id=" + call_id)["sessions"]
            for t in s["text_in"] if isinstance(t, dict)]
        self.assertEqual([e for e in sent if e in ("hold", "unhold")], ["hold", "unhold"])

    def hang_up_and_file(self, call_id):
        ui, run = self.ui, self.run_
        self.press("push button", "End call")
        ui.wait_for("push button", "Done")
        self.assertEqual([v["call_id"] for v in run.sandbox.operations("HangUpCall")], [call_id])
        # The wrap-up's controls close the page: back from where the call bar was is shortest.
        self.press("push button", DISPOSITION[0], key="space", back=True)
        drive.poll(lambda: any(n.checked for n in ui.find("push button", DISPOSITION[0])),
                   what="the disposition to be picked")
        self.press("push button", "Done")
        ui.wait_gone("push button", "Done")
        drive.poll(lambda: self.call_data(call_id).get("disposition"),
                   what="the disposition to be saved")
        self.assertEqual(self.call_data(call_id).get("disposition"), DISPOSITION[1])

    def call_data(self, call_id):
        data = {}
        for v in self.run_.sandbox.operations("SaveCallData"):
            if v.get("call_id") == call_id:
                data.update((d["key"], d["value"]) for d in v["data"])
        return data

    def call_back_from_history(self):
        ui, run = self.ui, self.run_
        self.press("push button", "View all calls")
        # The list is one stop; the arrows walk its rows (the newest, this call, on top) and Tab
        # goes on to the current row's call-back button.
        self.tab_to("push button", lambda n: drive.digits_first(n).startswith("+"), ring=False)
        ui.key(*["Up"] * 8)
        back = self.tab_to("push button", lambda n: n.startswith("Call back "))
        self.assertEqual(back.name[len("Call back "):].replace(" ", ""), CUSTOMER_E164)
        ui.key("Return")
        made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall")[1:],
                          what="the call back to be created")
        self.assertEqual([v["number"] for v in made], [CUSTOMER_E164])
        # While it rings the keyboard is on the call's Cancel, without a Tab.
        cancel = lambda n: n in ("Cancel call", "Cancel")  # noqa: E731
        self.assertFocusOn("push button", cancel, "the call back started")
        # Nobody answers: the agent gives up on it.
        self.press("push button", cancel)
        drive.poll(lambda: len(run.sandbox.operations("HangUpCall")) == 2,
                   what="the call back to be cancelled")
        if ui.find("push button", "Done"):
            self.press("push button", "Done")
        ui.wait_gone("push button", "Done")
        # Filed, the keyboard is back on the call-back button the call was started from.
        self.assertFocusOn("push button", back.name, "the call back filed")
        self.tab_to("push button", back.name)

    def import_contacts(self):
        ui, run = self.ui, self.run_
        path = os.path.join(run.scratch, "contacts.csv")
        with open(path, "w") as f:
            f.write("name,phone\n" + "".join("%s,%s\n" % row for row in IMPORTED))
        self.press("push button", "Contacts")
        self.press("push button", "Import")
        # The file dialog opens on its file-name field: the path is typed there.
        ui.wait_for("dialog", lambda n: "CSV" in n)
        ui.type(path)
        ui.key("Return")
        done = drive.poll(lambda: run.sandbox.operations("ImportProspects"),
                          what="the contacts to be imported")
        self.assertEqual(sorted((o["name"], o["phone"]) for v in done for o in v["objects"]),
                         sorted(IMPORTED))
        ui.wait_for("alert", lambda n: n.startswith("Imported"))


if __name__ == "__main__":
    unittest.main()
