"""Planted mode (server.py --planted): customer data where a real service may put it.

A backend, the bridge or the notification gateway chooses its ids and texts, and nothing stops
one from making them of a customer's name, e-mail address or phone number: an account named after
its owner, a mapping keyed by an address, an error that quotes the record it refused. In this
mode the sandbox does so in everything the client only echoes back or writes to its log, so a test
can look for these values where they must never show:

- the fixtures' ids of the test agent, of the accounts it belongs to, of its mappings and of the
  AI agents (IDS), everywhere they occur; the services take them wherever they take a uuid;
- the ids the bridge gives its peers, lines and phone legs, and the gateway its connections;
- every GraphQL error text, a scripted one too, and the bridge's error messages;
- the notifications' text and the caller's name in their details, and the heartbeats' text.

Everything else (call ids, calling-number and prospect ids, names shown to the agent, protocol
words) is as without the mode, so the client works as usual.
"""
import itertools
import json

NAMES = ("Meenakshi Venkataraman", "Ravindra Kulkarni", "Anjali Deshpande", "Harpreet Ahluwalia")
EMAILS = ("meenakshi.venkataraman@example.org", "ravindra.kulkarni@example.net",
          "anjali.deshpande@example.net", "harpreet.ahluwalia@example.com")
PHONES = ("9383017465", "9845067123", "9722048816", "9900451267")

# The fixtures' ids and what stands in their place: no "+", "&", "#", "%", "/" or quote, which a
# URL's query or a settings key would read as something else.
IDS = {
    # the test agent
    "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10": EMAILS[0],
    # the accounts it is a member of
    "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93": "%s %s %s" % (NAMES[1], PHONES[1][:5], PHONES[1][5:]),
    "7d1f3a90-2c4b-4e8d-9a6f-1b3c5d7e9f02": EMAILS[2],
    "c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57": "91" + PHONES[2],
    # its mappings
    "0e7a4c1d-93b2-4f65-8d2a-5c1e7b9f3a04": EMAILS[3],
    "5b8d2f6e-1a3c-4e7b-9d0f-2c4a6e8b0d13": NAMES[3],
    "a2c4e6f8-0b1d-4f3a-8c5e-7a9b1d3f5e60": "mapping-" + PHONES[3],
    # the AI agents
    "602cb6bf-4222-53e3-905d-1f7650a42de7": "%s %s" % (NAMES[0], PHONES[0]),
    "992e3f87-a65e-5469-8637-96dc8a0aa9ed": EMAILS[1],
    "58e3021a-9d06-5e21-8d00-2f19a1aa72c5": NAMES[2],
    "dd48f029-c053-595f-a4b0-01a27baec8d6": PHONES[3],
    "0643a0c6-e1d7-5325-b8c1-b50852acf5bb": EMAILS[3],
    "f28f7004-23de-56d2-88ea-c03fd65438c5": NAMES[1],
    "af2200d8-10e7-5b76-aaf3-f6f4aea44295": "agent " + PHONES[2],
    "0e38902f-b1f2-5726-9079-35b67def9d57": "%s <%s>" % (NAMES[3], EMAILS[3]),
}

# What a free text quotes of the record it is about.
QUOTED = " (customer %s, %s, +91 %s %s)" % (NAMES[0], EMAILS[0], PHONES[0][:5], PHONES[0][5:])

active = False
_serial = itertools.count(1)


def enable():
    global active
    active = True


def fixtures(loaded):
    """The fixtures with their ids planted (unchanged when the mode is off)."""
    if not active:
        return loaded
    text = json.dumps(loaded)
    for fixture_id, planted in IDS.items():
        text = text.replace(fixture_id, planted)
    return json.loads(text)


def is_id(value):
    """True for an id this mode put where a uuid was."""
    return active and value in IDS.values()


def new_id(prefix, made):
    """An id a service gives something it made: `made` as without the mode, else a customer's
    name, address or number behind the same prefix, one of its own each time."""
    if not active:
        return made
    n = next(_serial)
    return "%s%s %s" % (prefix, (NAMES + EMAILS + PHONES)[n % 12], n)


def with_customer(text):
    """A free text (an error, a notification's), quoting a customer's record in this mode."""
    return text + QUOTED if active else text
