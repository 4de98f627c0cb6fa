#!/usr/bin/env python3
"""Every service member that shows or hides something on a screen is set off by the resting-pointer check.

The check (tests/shots/PointerCheck.cpp) sets off the events each whole-window page lists in its
`pointerEvents` (and tests/shots/window/ShellEvents.js for the strips under the header). An event
nobody listed is never tried: so every member of a service (`call.x`, `history.x`, ...) that a
`visible:` binding in qml/ reads must appear in some event line, or stand in the table below with
the reason it never changes under a resting pointer. A listed member that no binding reads any
more fails too, so the table stays true. Run as `pointer_events.py <source root>`; with
`--planted` it reads a member no event sets off as well, and passes only if that fails.
"""
import os
import re
import sys

SERVICES = ("call", "dialer", "history", "availability", "updater", "analytics", "contactsModel", "app",
            "dialerPerms", "audio", "media")
MEMBER = re.compile(r"(?<![\w.])(" + "|".join(SERVICES) + r")\.([A-Za-z_]\w*)")

# Members that show or hide something but never change while the agent rests on a page.
STEADY = {
    "availability.showToggle": "an account setting, read when the account is chosen",
    "dialerPerms.canImportContacts": "a permission of the account, fixed for the session",
    "call.prospectId": "the call's prospect: set as the call starts, before its screen shows",
    "call.prospectName": "the call's prospect: set as the call starts, before its screen shows",
    "call.prospectPhone": "the call's prospect: set as the call starts, before its screen shows",
    "call.hasProspect": "the call's prospect: set as the call starts, before its screen shows",
    "call.agentName": "the AI agent of the call: set as the call starts",
    "call.disposition": "the outcome the agent picks: the agent's own click",
    "history.openCallId": "the call the agent opens: the agent's own click",
    "call.state": "the call ending turns the screen into its wrap-up, a page of its own on the sheet",
    "call.endReason": "comes with the call ending (call.state)",
}


def visible_reads(root):
    """{member: [file:line, ...]} for every service member a `visible:` binding reads."""
    found = {}
    for dirpath, _, files in os.walk(os.path.join(root, "qml")):
        for name in sorted(files):
            if not name.endswith(".qml"):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if not re.match(r"\s*visible\s*:", line):
                        continue
                    for m in MEMBER.finditer(line):
                        where = "%s:%d" % (os.path.relpath(path, root), number)
                        found.setdefault(m.group(0), []).append(where)
    return found


def event_lines(root):
    """The text of every event line: each page's pointerEvents block and the shell's events."""
    shots = os.path.join(root, "tests", "shots")
    texts = []
    with open(os.path.join(shots, "window", "ShellEvents.js"), encoding="utf-8") as f:
        texts.append(f.read())
    for name in sorted(os.listdir(shots)):
        if not (name.startswith("Window") and name.endswith(".qml")):
            continue
        with open(os.path.join(shots, name), encoding="utf-8") as f:
            text = f.read()
        start = text.find("pointerEvents:")
        if start < 0:
            continue
        end = text.find("\n    ])", start)
        texts.append(text[start:end if end > 0 else len(text)])
    return "\n".join(texts)


def main():
    args = [a for a in sys.argv[1:] if a != "--planted"]
    planted = "--planted" in sys.argv[1:]
    root = args[0] if args else "."
    reads = visible_reads(root)
    if planted:
        reads.setdefault("call.plantedBanner", []).append("qml/planted.qml:1")
    events = event_lines(root)
    covered = {m.group(0) for m in MEMBER.finditer(events)}
    faults = []
    for member in sorted(reads):
        if member in covered or member in STEADY:
            continue
        faults.append("%s shows or hides something (%s) but no event line of the resting-pointer check sets it off"
                      % (member, ", ".join(reads[member])))
    for member in sorted(STEADY):
        if member not in reads:
            faults.append("%s is listed as steady but no visible: binding reads it any more" % member)
    if planted:
        caught = [f for f in faults if f.startswith("call.plantedBanner ")]
        print("planted member %s" % ("caught" if caught else "NOT caught"))
        return 0 if caught else 1
    for f in faults:
        print("FAIL " + f)
    print("%d members read by visible: bindings, %d faults" % (len(reads), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
