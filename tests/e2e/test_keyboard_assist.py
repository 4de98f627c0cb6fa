"""An agent without a mouse during a call with call assist: ask the knowledge base, then reach
every control of the assist panel and the capture board with Tab and Shift+Tab, each showing the
ring that says so, and with keys dismiss a battle card, tick a checklist item, unfold the earlier
answers, dismiss one of them, add a field to the capture board and save it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calls  # noqa: E402
import drive  # noqa: E402
import keys  # noqa: E402

CUSTOMER = "9812345673"
# The bridge plays the "sales" assist scenario on the call: items ticked, fields heard, the
# "No guaranteed approval" and then the "Rate too high" card fired, and an automatic answer.
BRIDGE_SCRIPT = {"call_id": "*", "audio": "tone", "tone_hz": 440, "assist": {"scenario": "sales"}}
# The scenario's knowledge base answers the first; the second finds nothing, which is an answer too.
QUESTIONS = ["documents for salaried", "processing fee"]
FIRED_CARD = ("price_objection", "Rate too high")
OPEN_ITEM = ("purpose", "State the purpose of the call")
# The agent's account has no preset fields: one is added by name and filled in.
NEW_FIELD = ("budget", "Budget", "5000000")


def starts(prefix):
    return lambda n: n.startswith(prefix)


class KeyboardAssistTest(keys.KeyboardSteps, unittest.TestCase):
    # The assist controls draw their ring inside a row or round the visible bar of a taller
    # target: it is looked for on both sides of the edge.
    ring_place = "around"

    def test_assist_without_a_mouse(self):
        with self.signed_in("keyboard-assist", BRIDGE_SCRIPT):
            self.call_id = self.dial()
            self.ask()
            self.battle_cards()
            self.checklist()
            self.answers()
            self.save()

    def dial(self):
        ui, run = self.ui, self.run_
        self.tab_to("text", "Number to call", ring=False)
        ui.type(CUSTOMER)
        self.press("push button", "Call")
        call_id = calls.answer_when_asked(run)
        ui.wait_for("push button", "End call")
        # The scenario has played out: the card that fired last opened its list (entries show
        # only in an open list), the automatic answer came.
        ui.wait_for("push button", FIRED_CARD[1])
        ui.wait_for("push button", lambda n: n.startswith("Dismiss answer: "))
        return call_id

    def assist_actions(self, event):
        return [a["data"] for s in self.run_.sandbox.admin(
            "bridge/ws/sessions?call_id=" + self.call_id)["sessions"]
            for a in s.get("assist_actions", []) if a["event"] == event]

    def ask(self):
        """Two questions typed into the question box; each comes back as an answer card."""
        ui = self.ui
        self.tab_to("text", "Ask the knowledge base")
        for q in QUESTIONS:
            ui.type(q)
            ui.key("Return")
            ui.wait_for("push button", "Dismiss answer: " + q)

    def battle_cards(self):
        """Back from the question box: the rules list, the cards of the open list and its head;
        the fired card is dismissed with Return and the keyboard stays on its title."""
        ui = self.ui
        self.tab_to("push button", starts("Never do ("), back=True)
        self.tab_to("push button", "Not interested now", back=True)
        self.press("push button", "Dismiss card: " + FIRED_CARD[1], back=True)
        ui.wait_gone("push button", "Dismiss card: " + FIRED_CARD[1])
        drive.poll(lambda: {"card_id": FIRED_CARD[0]} in
                   [{"card_id": d.get("card_id")} for d in self.assist_actions("assist.dismiss")],
                   what="the card's dismissal to reach the bridge")
        drive.poll(lambda: (lambda f: f is not None and f.matches("push button", FIRED_CARD[1]))(
            self.focus()), what="the keyboard on the dismissed card's title")
        self.tab_to("push button", FIRED_CARD[1], back=True)
        self.tab_to("push button", starts("If the customer… ("), back=True)

    def checklist(self):
        """The items of the stage ahead and in play, one ticked with Space, then the bars."""
        ui = self.ui
        self.tab_to("check box", "Ask when they plan to buy", back=True)
        self.press("check box", OPEN_ITEM[1], key="space", back=True)
        drive.poll(lambda: any(n.checked for n in ui.find("check box", OPEN_ITEM[1])),
                   what="the item to be ticked")
        drive.poll(lambda: OPEN_ITEM[0] in [d.get("item_id") for d in self.assist_actions("assist.tick")],
                   what="the tick to reach the bridge")
        for stage in ("Stage 3 of 3: Closing", "Stage 2 of 3: Discovery", "Stage 1 of 3: Opening"):
            self.tab_to("push button", starts(stage), back=True)

    def answers(self):
        """The fold unfolds with Return; an earlier answer is dismissed with Return; the newest
        answer's dismiss mark."""
        ui = self.ui
        self.press("push button", lambda n: n.startswith("Show ") and n.endswith(" earlier answers"),
                   back=True)
        ui.wait_for("push button", "Hide earlier answers")
        self.press("push button", "Dismiss answer: " + QUESTIONS[0])
        ui.wait_gone("push button", "Dismiss answer: " + QUESTIONS[0])
        drive.poll(lambda: self.focus() is not None, what="the keyboard to stay in the panel")
        self.tab_to("push button", "Dismiss answer: " + QUESTIONS[1], back=True)

    def save(self):
        """A field added to the capture board by name, then its Save, back past the board's
        fields, pressed with Return."""
        ui, run = self.ui, self.run_
        self.tab_to("text", "New field name", back=True)
        ui.type(NEW_FIELD[0])
        ui.key("Return")
        # The new field's entry lies just before the box; leaving it for Save keeps the value.
        self.tab_to("text", NEW_FIELD[1], back=True)
        ui.type(NEW_FIELD[2])
        self.press("push button", "Save", back=True)
        drive.poll(lambda: [(d["key"], d["value"]) for v in run.sandbox.operations("SaveCallData")
                            if v.get("call_id") == self.call_id for d in v["data"]
                            if d["key"] == NEW_FIELD[0]] == [(NEW_FIELD[0], NEW_FIELD[2])],
                   what="the board to be saved with the new field")
        ui.wait_for("push button", "Saved")


if __name__ == "__main__":
    unittest.main()
