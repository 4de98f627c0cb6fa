"""What the sandbox's own self-tests share: one server on a free loopback port per test class."""
import asyncio
import json
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# The seeded test agent and the account it can act for.
AGENT_PHONE = "+919800000001"
AGENT_CODE = "123456"
NORTHWIND = "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"

# How long a self-test waits for something it expects: a ceiling, never a speed check. The suite
# runs on a busy two-core machine beside other work, where what takes 50 ms alone may take seconds.
WAIT_S = 30


class ServerTestCase(unittest.IsolatedAsyncioTestCase):
    """Starts server.py once for the class, with `server_args` besides its port; `urls` and
    `base` are what it printed."""

    server_args = ()

    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), "--port", "0",
                                       *cls.server_args], stdout=subprocess.PIPE, text=True)
        cls.urls = json.loads(cls.server.stdout.readline())["urls"]
        cls.base = cls.urls["base"]

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)

    async def eventually(self, check, what):
        """The first truthy result of `check` (a coroutine function), polled until WAIT_S."""
        deadline = time.monotonic() + WAIT_S
        while True:
            result = await check()
            if result:
                return result
            if time.monotonic() > deadline:
                self.fail("no %s within %d s" % (what, WAIT_S))
            await asyncio.sleep(0.05)

    async def gql(self, name, variables, token=None, fields="", kind="mutation"):
        """One GraphQL request through `self.http` (a session the test opens); the whole reply."""
        headers = {"Authorization": "Bearer " + token} if token else {}
        body = {"query": "%s %s { %s }" % (kind, name, fields), "variables": variables}
        async with self.http.post(self.urls["gql"], json=body, headers=headers) as reply:
            return await reply.json()

    async def agent_tokens(self):
        """The test agent's own token, and one acting for Northwind."""
        await self.gql("RegisterV2", {"phone": AGENT_PHONE})
        own = (await self.gql("VerifyOTPV5", {"phone": AGENT_PHONE, "otp": AGENT_CODE, "version": 1,
                                              "device_id": "dev-1"}))["data"]["verifyOTP_v5"]["auth_token"]
        switched = await self.gql("RbacSwitchToAdmin", {"target_admin_id": NORTHWIND}, own,
                                  "rbac_switch_to_admin { auth_token id }")
        return own, switched["data"]["rbac_switch_to_admin"]["auth_token"]
