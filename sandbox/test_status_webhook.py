#!/usr/bin/python3
"""Self-checks of call control's status reports against a sandbox on loopback: the closing report
settles the call's status and its talk time, which the analytics rows then carry.

    /usr/bin/python3 sandbox/test_status_webhook.py
"""
import os
import sys
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import NORTHWIND, ServerTestCase  # noqa: E402

NORTHWIND_NUMBER = "99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3"
SINCE = "2000-01-01T00:00:00Z"


class StatusWebhookTest(ServerTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()

    async def asyncTearDown(self):
        await self.http.close()

    async def place_call(self, token):
        reply = await self.gql("MakeDirectCall", {"number": "+919812345678",
                                                  "client_token_id": NORTHWIND_NUMBER}, token)
        created = reply["data"]["OrvixCreateDirectCall"]
        self.assertEqual(created["status"], "initiated", created)
        return created["call_id"]

    async def report(self, call_id, status, duration):
        record = {"call_id": call_id, "CallStatus": status, "Direction": "outbound", "Duration": duration,
                  "HangupSource": "user"}
        async with self.http.post(self.urls["callControl"] + "/orvix/sip-direct-webhook",
                                  json={"input": {"request": record}}) as reply:
            self.assertEqual(reply.status, 200)
            return await reply.json()

    async def analytics_row(self, token, call_id):
        reply = await self.gql("GetAnalyticsCalls", {"client_id": NORTHWIND, "since": SINCE, "limit": 2000,
                                                      "offset": 0}, token, kind="query")
        self.assertNotIn("errors", reply, reply)
        rows = [r for r in reply["data"]["orvix_calls"] if r["id"] == call_id]
        self.assertEqual(len(rows), 1, reply)
        return rows[0]

    async def test_closing_report_brings_talk_time(self):
        own, token = await self.agent_tokens()
        calls = [await self.place_call(own) for _ in range(3)]
        for call_id, seconds in zip(calls, (79, 80, 81)):
            self.assertTrue((await self.report(call_id, "in-progress", 0))["known_call"])
            self.assertTrue((await self.report(call_id, "completed", seconds))["known_call"])
        rows = [await self.analytics_row(token, c) for c in calls]
        self.assertEqual([r["call_status"] for r in rows], ["completed"] * 3)
        self.assertEqual([r["duration"] for r in rows], [79, 80, 81])
        # Three calls of about 80 s add up to four minutes of talk time, not nothing.
        self.assertEqual(sum(r["duration"] for r in rows), 240)

    async def test_opening_report_keeps_no_talk_time(self):
        own, token = await self.agent_tokens()
        call_id = await self.place_call(own)
        await self.report(call_id, "in-progress", 0)
        self.assertFalse((await self.analytics_row(token, call_id)).get("duration"))


if __name__ == "__main__":
    unittest.main()
