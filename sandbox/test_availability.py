#!/usr/bin/python3
"""Self-checks of the account tokens against a sandbox on loopback: a short lifetime set by the
test makes the next token expire when it says, and the backend refuses it after that.

    /usr/bin/python3 sandbox/test_availability.py
"""
import asyncio
import base64
import json
import os
import sys
import time
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import NORTHWIND, ServerTestCase  # noqa: E402

FEATURES = "orvix_client(where: {id: {_in: $ids}}) { features_enabled }"


def expiry(token):
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))["exp"]


class AccountTokenTest(ServerTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()

    async def asyncTearDown(self):
        await self.http.close()

    async def set_ttl(self, body):
        async with self.http.post(self.urls["admin"] + "availability/token_ttl", json=body) as reply:
            return reply.status

    async def features(self, token):
        body = {"query": "query ClientFeatures($ids: [uuid!]) { %s }" % FEATURES, "variables": {"ids": [NORTHWIND]}}
        async with self.http.post(self.urls["gql"], json=body, headers={"Authorization": "Bearer " + token}) as reply:
            return await reply.json()

    async def test_a_short_lived_token_expires_and_is_refused(self):
        own, long_lived = await self.agent_tokens()
        self.assertGreaterEqual(expiry(long_lived) - time.time(), 3500)
        self.assertEqual(await self.set_ttl({"seconds": 2}), 200)
        _, short = await self.agent_tokens()
        self.assertLessEqual(expiry(short) - time.time(), 2)
        self.assertNotIn("errors", await self.features(short))
        # Refused once its time is up; the one minted before still serves.
        await asyncio.sleep(max(0.0, expiry(short) - time.time()) + 1.1)
        self.assertIn("errors", await self.features(short))
        self.assertNotIn("errors", await self.features(long_lived))

    async def test_reset_restores_the_lifetime_and_bad_values_are_refused(self):
        for bad in ({"seconds": 0}, {"seconds": "5"}, {"seconds": True}, {}, []):
            self.assertEqual(await self.set_ttl(bad), 400, bad)
        self.assertEqual(await self.set_ttl({"seconds": 5}), 200)
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()
        _, token = await self.agent_tokens()
        self.assertGreaterEqual(expiry(token) - time.time(), 3500)


if __name__ == "__main__":
    unittest.main()
