#!/usr/bin/python3
"""Self-checks of the planted mode (server.py --planted) against a sandbox on loopback: the
agent, its accounts, mappings and AI agents carry customer data for ids and the services take
them as they take uuids; error texts, notifications and the gateway's connection ids quote a
customer too.

    /usr/bin/python3 sandbox/test_planted.py
"""
import asyncio
import json
import os
import struct
import sys
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import planted  # noqa: E402
from selftest import AGENT_CODE, AGENT_PHONE, NORTHWIND, ServerTestCase  # noqa: E402

AGENT = planted.IDS["3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"]
ACCOUNT = planted.IDS[NORTHWIND]
AI_AGENT = planted.IDS["0e38902f-b1f2-5726-9079-35b67def9d57"]
GRPC = "/notification.NotificationService/"
GRPC_HEADERS = {"Content-Type": "application/grpc-web+proto", "Accept": "application/grpc-web+proto",
                "X-Grpc-Web": "1", "Authorization": "Bearer tok"}


def grpc_frame(message):
    body = message.SerializeToString()
    return struct.pack(">BI", 0, len(body)) + body


class PlantedTest(ServerTestCase):
    server_args = ("--planted",)

    async def asyncSetUp(self):
        import grpc_gateway  # the gateway's own messages, to read what it sends
        self.messages = grpc_gateway.MESSAGES
        self.http = aiohttp.ClientSession()
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()

    async def asyncTearDown(self):
        await self.http.close()

    async def sign_in(self):
        await self.gql("RegisterV2", {"phone": AGENT_PHONE})
        reply = await self.gql("VerifyOTPV5", {"phone": AGENT_PHONE, "otp": AGENT_CODE, "version": 1,
                                               "device_id": "dev-1"})
        return reply["data"]["verifyOTP_v5"]

    async def test_ids_are_planted_and_taken_where_uuids_are(self):
        signed_in = await self.sign_in()
        own = signed_in["auth_token"]
        mapped = await self.gql("RbacMappedAccounts", {}, own, "rbac_mapped_accounts { mapped_accounts }")
        switched = await self.gql("RbacSwitchToAdmin", {"target_admin_id": ACCOUNT}, own,
                                  "rbac_switch_to_admin { auth_token id }")
        registered = await self.gql("InsertCallFcmToken", {
            "platform": "web", "token": "t", "type": "website", "client_id": ACCOUNT, "device_id": "d"}, own)
        rows = [
            ("the agent's id", signed_in["id"], AGENT),
            ("its accounts", [r["client_id"] for r in mapped["data"]["rbac_mapped_accounts"]["mapped_accounts"]],
             [ACCOUNT, planted.IDS["7d1f3a90-2c4b-4e8d-9a6f-1b3c5d7e9f02"],
              planted.IDS["c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57"]]),
            ("a switch to one of them", switched["data"]["rbac_switch_to_admin"]["id"], ACCOUNT),
            ("a registration for it", registered.get("errors"), None),
        ]
        for what, got, expected in rows:
            with self.subTest(what):
                self.assertEqual(got, expected)

    async def test_error_texts_quote_a_customer(self):
        refused = await self.gql("VerifyOTPV5", {"phone": AGENT_PHONE, "otp": "000000", "version": 1,
                                                 "device_id": "dev-1"})
        async with self.http.post(self.urls["admin"] + "fault",
                                  json={"match": "RegisterV2", "error": "scripted"}) as reply:
            await reply.json()
        scripted = await self.gql("RegisterV2", {"phone": AGENT_PHONE})
        for what, reply in (("the backend's own", refused), ("a scripted one", scripted)):
            with self.subTest(what):
                self.assertTrue(reply["errors"][0]["message"].endswith(planted.QUOTED), reply)

    async def test_notifications_and_connections_quote_a_customer(self):
        request = self.messages["AddConnectionRequest"](client_id=AGENT, device_id="d-1")
        async with self.http.post(self.base + GRPC + "AddConnection", data=grpc_frame(request),
                                  headers=GRPC_HEADERS) as reply:
            body = await reply.read()
        connection = self.messages["AddConnectionReply"]()
        connection.ParseFromString(body[5:5 + struct.unpack(">I", body[1:5])[0]])
        # The response's headers go out with its first byte: the stream is read once it is open.
        opening = asyncio.ensure_future(self.http.post(
            self.base + GRPC + "StreamNotifications", headers=GRPC_HEADERS,
            data=grpc_frame(self.messages["StreamRequest"](connection_id=connection.connection_id))))

        async def opened():
            async with self.http.get(self.urls["admin"] + "grpc/connections") as reply:
                return any(c["streams"] for c in (await reply.json())["connections"])
        await self.eventually(opened, "open stream")
        async with self.http.post(self.urls["admin"] + "incoming/ring",
                                  json={"caller": "+91" + planted.PHONES[1], "agent_id": AI_AGENT}) as r:
            ring = await r.json()
        stream = await asyncio.wait_for(opening, 30)
        try:
            notification = self.messages["Notification"]()
            while notification.type != "inbound":
                head = await asyncio.wait_for(stream.content.readexactly(5), 30)
                notification.ParseFromString(await asyncio.wait_for(
                    stream.content.readexactly(struct.unpack(">I", head[1:])[0]), 30))
        finally:
            stream.close()
        rows = [
            ("the connection's id",
             any(p in connection.connection_id for p in planted.NAMES + planted.EMAILS + planted.PHONES), True),
            ("delivered", ring["delivered"], 1),
            ("the owner", (notification.client_id, ring["owner_client_id"]), (ACCOUNT, ACCOUNT)),
            ("the text", notification.text.endswith(planted.QUOTED), True),
            ("the caller's name", json.loads(notification.extra).get("caller_name"), planted.NAMES[0]),
        ]
        for what, got, expected in rows:
            with self.subTest(what):
                self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()
