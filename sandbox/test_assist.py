#!/usr/bin/python3
"""Self-checks of the media bridge's call assist (assist_feed.py) over a real media WebSocket,
against a sandbox on loopback:

    /usr/bin/python3 sandbox/test_assist.py
"""
import asyncio
import json
import os
import sys
import time
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import WAIT_S, ServerTestCase  # noqa: E402

TEXT = aiohttp.WSMsgType.TEXT


class AssistTest(ServerTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        await self.post("reset", {})

    async def asyncTearDown(self):
        await self.http.close()

    async def post(self, path, body):
        """(status, reply) of an admin POST."""
        async with self.http.post(self.urls["admin"] + path, json=body) as reply:
            return reply.status, await reply.json()

    async def script(self, call_id, **keys):
        status, reply = await self.post("bridge/ws/script", dict(keys, call_id=call_id, audio="none"))
        self.assertEqual(status, 200, reply)

    async def session(self, call_id):
        async with self.http.get(self.urls["admin"] + "bridge/ws/sessions?call_id=" + call_id) as reply:
            return (await reply.json())["sessions"][-1]

    async def connect(self, call_id):
        return await self.http.ws_connect(self.urls["vantor"] + "/ws?callId=%s&sampleRate=8000" % call_id,
                                          timeout=WAIT_S)

    async def until(self, ws, wanted, timeout=WAIT_S):
        """Events up to and including the first named `wanted`."""
        events = []
        while True:
            msg = await asyncio.wait_for(ws.receive(), timeout)
            if msg.type != TEXT:
                self.fail("socket ended (%s) before %s; got %s" % (msg.type, wanted, events))
            events.append(json.loads(msg.data))
            if events[-1].get("event") == wanted:
                return events

    async def send(self, ws, event, **data):
        message = {"event": event, "data": data} if data else {"event": event}
        await ws.send_str(json.dumps(message))

    # -- sync -------------------------------------------------------------------------------------

    async def test_sync_answers_everything_sent_so_far(self):
        # A call the dialer does not know: the timeline runs from the connect.
        await self.script("as-1", assist={"scenario": "sales"})
        ws = await self.connect("as-1")
        await self.send(ws, "assist.sync")
        first = (await self.until(ws, "assist.state"))[-1]
        self.assertEqual((first["call_id"], first["enabled"], first["playbook"]["name"]),
                         ("as-1", True, "Home Loan Sales"))
        self.assertEqual([len(s["items"]) for s in first["playbook"]["stages"]], [4, 4, 4])
        self.assertEqual([c["kind"] for c in first["playbook"]["cards"]], ["situation", "situation", "violation"])
        self.assertEqual((first["items"], first["cards"], first["fields"], first["answers"]), ({}, {}, {}, []))

        deltas = await self.until(ws, "assist.disposition")
        self.assertEqual(len(deltas), 10)
        self.assertTrue(all(d["call_id"] == "as-1" for d in deltas))
        await self.post("bridge/ws/send", {"call_id": "as-1", "event": {
            "event": "assist.field", "call_id": "as-1", "key": "city", "value": "Mumbai"}})
        await self.until(ws, "assist.field")
        await self.send(ws, "assist.tick", item_id="purpose", covered=True, at=2.0)
        await self.send(ws, "assist.tick", item_id="greet", covered=False, at=2.1)
        await self.send(ws, "assist.dismiss", card_id="guarantee", at=2.2)
        await self.send(ws, "assist.field_ack", key="monthly_income", accepted=False, value="1,20,000", at=2.3)
        await self.send(ws, "assist.sync")
        now = (await self.until(ws, "assist.state"))[-1]

        self.assertEqual(now["playbook"], first["playbook"])
        self.assertEqual({k: (v["covered"], v["source"]) for k, v in now["items"].items()},
                         {"greet": (False, "manual"), "recording": (True, "ai"), "loan_amount": (True, "ai"),
                          "purpose": (True, "manual")})
        self.assertEqual(now["items"]["purpose"]["covered_at"], 2.0)
        self.assertEqual(now["items"]["greet"]["quote"], "Good morning, this is Priya from Orvix Home Loans")
        self.assertEqual({k: (v["fired"], v.get("dismissed", False)) for k, v in now["cards"].items()},
                         {"guarantee": (True, True), "price_objection": (True, False)})
        self.assertEqual(now["cards"]["guarantee"]["quote"], "your loan is sure to be approved")
        self.assertEqual(now["fields"], {"city": "Mumbai", "loan_amount": 4500000})
        self.assertEqual([(a["id"], a["auto"]) for a in now["answers"]], [("auto-1", True)])
        self.assertEqual(now["disposition"], {"key": "interested", "sub_key": "callback"})

        await ws.close()
        actions = (await self.session("as-1"))["assist_actions"]
        self.assertEqual([(a["event"], a["at"]) for a in actions],
                         [("assist.tick", 2.0), ("assist.tick", 2.1), ("assist.dismiss", 2.2),
                          ("assist.field_ack", 2.3)])
        self.assertEqual(actions[2]["data"], {"card_id": "guarantee", "at": 2.2})
        self.assertTrue(all(abs(a["received_at_ms"] / 1000.0 - time.time()) < 60 for a in actions))

    async def test_state_on_connect_and_a_disabled_scenario(self):
        await self.script("as-2", assist={"scenario": "empty", "send_state_on_connect": True})
        ws = await self.connect("as-2")
        state = (await self.until(ws, "assist.state"))[-1]
        self.assertEqual((state["call_id"], state["enabled"], state["reason"]),
                         ("as-2", False, "no playbook for this campaign"))
        await ws.close()

    async def test_without_assist_actions_are_recorded_but_nothing_answered(self):
        await self.script("as-3")
        ws = await self.connect("as-3")
        await self.send(ws, "assist.sync")
        await self.send(ws, "assist.search", id="q1", query="rates", at=1.5)
        # The hold's reply comes first: neither the sync nor the search got one.
        await self.send(ws, "hold")
        self.assertEqual(await self.until(ws, "holdChanged"), [{"event": "holdChanged", "held": True}])
        await ws.close()
        actions = (await self.session("as-3"))["assist_actions"]
        self.assertEqual([(a["event"], a["data"]["id"], a["at"]) for a in actions], [("assist.search", "q1", 1.5)])

    # -- search -----------------------------------------------------------------------------------

    async def test_search_answered_late_or_never(self):
        await self.script("as-4", assist={"scenario": "sales", "search": {
            "delay_ms": 300, "answers": {"rates": "never", "fees": {"answer": "Nil", "delay_ms": 0}}}})
        ws = await self.connect("as-4")
        await self.send(ws, "assist.search", id="s-never", query="rates", at=1)
        await self.send(ws, "assist.search", id="s-kb", query=" Documents for Salaried", at=1)
        asked = time.monotonic()
        await self.send(ws, "assist.search", id="s-fees", query="fees", at=1)
        fees = (await self.until(ws, "assist.answer"))[-1]
        self.assertEqual((fees["id"], fees["answer"], fees["found"], fees["auto"]), ("s-fees", "Nil", True, False))
        kb = [e for e in await self.until(ws, "assist.answer") if e["event"] == "assist.answer"]
        self.assertGreaterEqual(time.monotonic() - asked, 0.25)
        # "rates" was asked first with the same delay: had it been answered, it would be first.
        self.assertEqual([e["id"] for e in kb], ["s-kb"])
        self.assertEqual((kb[0]["call_id"], kb[0]["query"], kb[0]["found"]),
                         ("as-4", " Documents for Salaried", True))
        self.assertEqual(kb[0]["sources"][0]["source"], "kb/documents")
        await self.send(ws, "assist.search", id="s-none", query="unknown", at=1)
        unknown = (await self.until(ws, "assist.answer"))[-1]
        self.assertEqual((unknown["id"], unknown["found"]), ("s-none", False))
        await self.send(ws, "assist.sync")
        state = (await self.until(ws, "assist.state"))[-1]
        self.assertEqual([a["id"] for a in state["answers"]][:3], ["s-none", "s-kb", "s-fees"])
        await ws.close()

        await self.script("as-5", assist={"scenario": "sales", "search": "never"})
        ws = await self.connect("as-5")
        await self.send(ws, "assist.search", id="s1", query="fees", at=1)
        await self.send(ws, "assist.sync")
        # An answer (delay 0) would have been sent before the sync's state.
        self.assertNotIn("assist.answer", [e["event"] for e in await self.until(ws, "assist.state")])
        await ws.close()

    # -- script checks ----------------------------------------------------------------------------

    async def test_bad_assist_scripts_are_refused(self):
        bad = {
            "not an object": "sales",
            "unknown key": {"scenario": "sales", "speed": 1},
            "missing fixture": {"scenario": "nosuch"},
            "path in the name": {"scenario": "../auth"},
            "scenario without state": {"scenario": {"timeline": []}},
            "delta of another kind": {"scenario": {"state": {"enabled": True},
                                                   "timeline": [{"at_ms": 0, "event": {"event": "hold"}}]}},
            "negative at_ms": {"scenario": {"state": {"enabled": True}, "timeline": [
                {"at_ms": -1, "event": {"event": "assist.item"}}]}},
            "search text": {"search": "later"},
            "search delay": {"search": {"delay_ms": "300"}},
            "search answer": {"search": {"answers": {"q": 5}}},
            "state on connect": {"send_state_on_connect": "yes"},
        }
        for name, assist in bad.items():
            with self.subTest(name):
                status, reply = await self.post("bridge/ws/script", {"call_id": "as-6", "assist": assist})
                self.assertEqual(status, 400, reply)
                self.assertIn("assist", reply["error"])
        status, _ = await self.post("bridge/ws/script", {"call_id": "as-6", "assist": {
            "scenario": {"state": {"enabled": True}}, "search": {"delay_ms": 0, "answers": {"q": "never"}},
            "send_state_on_connect": False}})
        self.assertEqual(status, 200)


if __name__ == "__main__":
    unittest.main()
