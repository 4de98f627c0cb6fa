#!/usr/bin/python3
"""Self-checks of the account tokens against a sandbox on loopback: a short lifetime set by the
test makes the next token expire when it says, and the backend refuses it after that; an
account's features changed by the test are what the next features query reads.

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

    async def test_a_revoked_token_is_refused_before_its_time(self):
        own, revoked = await self.agent_tokens()
        _, other = await self.agent_tokens()
        async with self.http.post(self.urls["admin"] + "availability/revoke", json={"token": revoked}) as reply:
            self.assertEqual(reply.status, 200)
        self.assertIn("errors", await self.features(revoked))
        self.assertNotIn("errors", await self.features(other))
        self.assertNotIn("errors", await self.features(own))
        async with self.http.post(self.urls["admin"] + "availability/revoke", json={"token": 1}) as reply:
            self.assertEqual(reply.status, 400)

    async def test_reset_restores_the_lifetime_and_bad_values_are_refused(self):
        for bad in ({"seconds": 0}, {"seconds": "5"}, {"seconds": True}, {}, []):
            self.assertEqual(await self.set_ttl(bad), 400, bad)
        self.assertEqual(await self.set_ttl({"seconds": 5}), 200)
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()
        _, token = await self.agent_tokens()
        self.assertGreaterEqual(expiry(token) - time.time(), 3500)

    async def set_features(self, body):
        async with self.http.post(self.urls["admin"] + "availability/features", json=body) as reply:
            return reply.status

    async def test_an_accounts_features_change_until_reset(self):
        _, token = await self.agent_tokens()

        def listed(reply):
            enabled = reply["data"]["orvix_client"][0]["features_enabled"]
            return json.loads(enabled)["features"] if isinstance(enabled, str) else enabled["features"]

        self.assertIn("ai-recommendation", listed(await self.features(token)))
        self.assertEqual(await self.set_features({"client_id": NORTHWIND, "features": ["orvix-dialer"]}), 200)
        self.assertEqual(listed(await self.features(token)), ["orvix-dialer"])
        for bad in ({"client_id": NORTHWIND}, {"client_id": NORTHWIND, "features": "orvix-dialer"},
                    {"client_id": NORTHWIND, "features": [1]}, []):
            self.assertEqual(await self.set_features(bad), 400, bad)
        self.assertEqual(await self.set_features({"client_id": "nobody", "features": []}), 404)
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()
        _, token = await self.agent_tokens()
        self.assertIn("ai-recommendation", listed(await self.features(token)))


if __name__ == "__main__":
    unittest.main()
