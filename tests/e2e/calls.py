"""Calls placed through the window one after another, and what the process holds between them.

    run.sandbox.admin("calls/script", ANSWER_AT_ONCE)
    place_call(run, ui, "9812345679", hear="Hello")   # dial, answered, heard, End call, Done
    ui, call_id = to_wrapup(run, "9812345674")        # start, sign in, 800x600, dial, End call
    edit_record_field(ui, "Loan Account", "PL-NEW")   # typed over beside the call, then saved
    process_counts(run.app.pid)                       # {"threads": n, "fds": n}
    live_items(run, 1)                                # the window's items after the 1st wrap-up
"""
import collections
import os
import re

import drive
from test_signin import sign_in

# Every call created after this is answered as soon as it is asked about.
ANSWER_AT_ONCE = {"call_id": "*", "statuses": [{"status": "in-progress", "after_ms": 0}]}
# The app's own line (ORVIX_DEBUG) each time a call's wrap-up ends.
LIVE_ITEMS = re.compile(r"\[diag\] live items (\d+) objects (\d+)")
# The sandbox's outcome catalogue, as the wrap-up's chips name its entries.
OUTCOMES = {"Interested": "interested", "Callback requested": "callback", "Not interested": "not_interested",
            "No answer": "no_answer", "Wrong number": "wrong_number", "Do not call": "do_not_call",
            "Festive offer accepted": "festive_offer"}
SUB_OUTCOMES = {"Later today": "callback_today", "Later this week": "callback_this_week",
                "Branch visit booked": "demo_booked", "Send details on WhatsApp": "send_details",
                "Rate too high": "price_too_high", "Renewed elsewhere": "using_competitor"}
WRAPUP_KEYS = ("disposition", "disposition_sub", "disposition_note")


def place_call(run, ui, number, hear=None):
    """Dials number, waits for the answer (and for a label `hear` on screen when given), hangs
    up and files the call with Done."""
    dial(run, ui, number, hear)
    hang_up_and_file(ui)


def dial(run, ui, number, hear=None):
    """From the dialer page to the answered call: the number typed over the last one, Call, then
    End call on screen (with the label `hear` when given). Checks the number the call went to."""
    before = len(run.sandbox.operations("MakeDirectCall"))
    field = first(ui, "the number field", ("text", "Number to call"))[0]
    ui.click(field)
    ui.key("ctrl+a")  # the last call's number is still in the field
    ui.type(number)
    ui.click(first(ui, "the Call button to be enabled",
                   ("push button", lambda n, node: n == "Call" and node.enabled))[0])
    made = drive.poll(lambda: run.sandbox.operations("MakeDirectCall")[before:],
                      what="the call to be created")
    if [v["number"] for v in made] != ["+91" + number]:
        raise drive.DriveError("called %s, not +91%s" % (made, number))
    specs = [("push button", "End call")] + ([("label", hear)] if hear is not None else [])
    first(ui, "the answered call", *specs)


def to_wrapup(run, number, wrapup_seconds=None):
    """Starts the app without media, signs in, sizes the window to 800x600, dials number (the
    sandbox answering it at once) and hangs up by keyboard: returns (ui, call id) with the
    wrap-up and its Done on screen. `wrapup_seconds` sets the agent's wrap-up length first."""
    run.sandbox.admin("calls/script", ANSWER_AT_ONCE)
    if wrapup_seconds is not None:
        set_wrapup_length(run, wrapup_seconds)
    ui = run.start_app({"ORVIX_WEBRTC": "0"})
    sign_in(run, ui)
    ui.resize_window(800, 600)
    dial(run, ui, number)
    call_id = drive.poll(lambda: next((v["call_id"] for v in
                                       run.sandbox.operations("CallStatus")), None),
                         what="the call's id")
    # At this size the call bar lies under the page's fold, where the tree still places it.
    ui.wait_for("push button", "End call")
    ui.press_by_keyboard("push button", "End call")
    ui.wait_for("push button", "Done")
    return ui, call_id


def set_wrapup_length(run, seconds):
    """The agent's wrap-up length, written where the app keeps its settings, before it starts."""
    folder = os.path.join(run.env["XDG_CONFIG_HOME"], "com.orvix")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "OrvixDialerQt.conf"), "a") as f:
        f.write("[General]\nwrapup_seconds=%d\n" % seconds)


def answer_when_asked(run):
    """Waits for the call's first status poll, has the sandbox answer that call at once, and
    returns its id."""
    call_id = drive.poll(lambda: next((v["call_id"] for v in
                                       run.sandbox.operations("CallStatus")), None),
                         what="the call's status to be asked for")
    run.sandbox.admin("calls/script", {"call_id": call_id,
                                       "statuses": [{"status": "in-progress", "after_ms": 0}]})
    return call_id


def hang_up_and_file(ui):
    """End call, then Done in the wrap-up, back on the dialer page."""
    ui.click(first(ui, "End call", ("push button", "End call"))[0])
    # A wrap-up with a suggestion is taller than the window: Done may be below the fold.
    def done_in_view():
        done, frame = find(ui, ("push button", "Done"), ("frame", None))
        if not done or not frame:
            return None
        r, f = ui.place(done[0]), frame[0].rect
        if r is not None and r.y >= f.y and r.y + r.height <= f.y + f.height:
            return done[0]
        ui.wheel(f.x + f.width // 2, f.y + f.height // 2)
        return None
    ui.click(drive.poll(done_in_view, what="Done in view", interval=0.2))
    drive.poll(lambda: (lambda done, call: not done and call)(
        *find(ui, ("push button", "Done"), ("push button", "Call"))),
        what="the dialer page back, the wrap-up gone")


def find(ui, *specs):
    """One pass over the window's showing nodes: for each (role, name) the matching nodes, name
    being the exact name (or text) or a test of (label, node). Reads a node in full only when
    its role matches, which keeps a pass short while the window is busy drawing a call."""
    found = [[] for _ in specs]
    for node in ui.walk():
        wanted = [i for i, (r, _) in enumerate(specs) if r == node.role]
        for i in wanted:
            name = specs[i][1]
            if name is None or (name(node.label(), node) if callable(name)
                                else node.matches(node.role, name)):
                found[i].append(node)
    return found


def first(ui, what, *specs, timeout=drive.DEFAULT_TIMEOUT):
    """The first node of each spec, once one pass finds them all."""
    found = drive.poll(lambda: (lambda f: f if all(f) else None)(find(ui, *specs)), timeout,
                       what, interval=0.1)
    return [nodes[0] for nodes in found]


def wrapup_shown(ui):
    """(disposition, sub-disposition, note) as the wrap-up shows them."""
    chips, note = find(ui, ("push button", None), ("text", "Disposition note"))
    chosen = [n.name for n in chips if n.checked]
    disp = next((OUTCOMES[n] for n in chosen if n in OUTCOMES), "")
    sub = next((SUB_OUTCOMES[n] for n in chosen if n in SUB_OUTCOMES), "")
    return disp, sub, note[0].text if note else None


def wrapup_stored(run, call_id):
    """(disposition, sub-disposition, note) as the backend's latest rows of the call hold them."""
    rows = {}
    for d in run.sandbox.admin("calls/data?call_id=" + call_id)["data"]:
        rows[d["key"]] = d["value"]
    return tuple(rows.get(k, "") for k in WRAPUP_KEYS)


def wait_stored_as_shown(run, call_id, shown):
    """Waits until the backend holds the wrap-up as it was shown (its writes land one after
    another); fails with what it holds instead."""
    stored = []

    def as_shown():
        stored[:] = [wrapup_stored(run, call_id)]
        return stored[0] == shown
    try:
        drive.poll(as_shown, what="the wrap-up to be stored")
    except drive.DriveError:
        if stored[0] != shown:
            raise drive.DriveError("the backend holds %r, the wrap-up showed %r"
                                   % (stored[0], shown)) from None
        raise


def process_counts(pid):
    """The process's threads and open file descriptors."""
    return {"threads": len(os.listdir("/proc/%d/task" % pid)),
            "fds": len(os.listdir("/proc/%d/fd" % pid))}


def thread_names(pid):
    """How many of the process's threads carry each name."""
    names = collections.Counter()
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names[f.read().strip()] += 1
        except FileNotFoundError:  # ended while we looked
            pass
    return dict(names)


def live_items(run, calls):
    """(items, objects) the app logged when the wrap-up of call number `calls` ended."""
    path = run.debug_log()

    def logged():
        found = []
        for name in (path + ".3", path + ".2", path + ".1", path):  # oldest first, as rotated
            if os.path.exists(name):
                with open(name, errors="replace") as f:
                    found += LIVE_ITEMS.findall(f.read())
        return found if len(found) >= calls else None
    found = drive.poll(logged, what="the app's live-items line after call %d" % calls)
    items, objects = found[calls - 1]
    return int(items), int(objects)


def dial_stored_customer(run, ui, number, label):
    """Dials a customer from the dialer page, waits for their stored field `label` beside the
    call and returns the call's id."""
    before = len(run.sandbox.operations("CallStatus"))
    dial(run, ui, number)
    ui.wait_for("text", lambda n: n.startswith(label + ": "))
    return drive.poll(lambda: next((v["call_id"] for v in run.sandbox.operations("CallStatus")[before:]),
                                   None), what="the call's id")


def edit_record_field(ui, label, value):
    """Types over the customer's stored field `label` beside the call (a wide window's contact
    panel names each "<label>: <value>"), then saves the record with the nearest Save."""
    field = ui.wait_for("text", lambda n: n.startswith(label + ": "))
    ui.click(field)
    drive.poll(lambda: next((n for n in ui.find("text", lambda m: m.startswith(label + ": "))
                             if n.focused), None), what="%s to take the keyboard" % label)
    ui.key("ctrl+a")
    ui.type(value)
    ui.key("Return")
    ui.wait_for("text", label + ": " + value)
    ui.click(nearest_save(ui, "text", label + ": " + value))


def nearest_save(ui, role, name):
    """The Save button of the panel that holds the node (role, name): the nearest one."""
    anchor = ui.place(ui.wait_for(role, name))
    buttons = drive.poll(lambda: [(b, ui.place(b)) for b in ui.find("push button", "Save")
                                  if ui.place(b) is not None], what="the Save buttons")
    return min(buttons, key=lambda br: abs(br[1].x - anchor.x) + abs(br[1].y - anchor.y))[0]


def record_writes(run):
    """The writes of customers' records that reached the backend, oldest first."""
    return [r for r in run.sandbox.admin("requests")["requests"]
            if r.get("op") == "UpdateProspectData"]


def pick_agent(ui, search):
    """Call mode "AI Agent", then the one agent whose name matches search."""
    # The call-mode card sits below the fold of the dialer page.
    ui.scroll_into_view(lambda: ui.find("push button", "AI Agent"))
    ui.click(ui.wait_for("push button", "AI Agent"))
    # The picker's trigger is named by the agent it shows.
    ui.click(ui.wait_for("push button", lambda n: n.startswith("AI agent: ")))
    ui.click(ui.wait_for("text", "Search agents"))
    ui.type(search)
    # "All Agents" (manual) heads the list whatever the search.
    ui.click(drive.poll(lambda: (lambda rows: rows[1] if len(rows) == 2 else None)(
        ui.find("list item")), what="one agent left besides All Agents"))
    ui.wait_gone("list item")


def set_presence(ui, now, then):
    """From presence `now` to `then` through the header's pill."""
    ui.click(ui.wait_for("push button", "Presence: " + now))
    ui.click(ui.wait_for("radio button", then))
    ui.wait_for("push button", "Presence: " + then)
