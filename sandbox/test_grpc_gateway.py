#!/usr/bin/python3
"""Self-checks of the notification gateway (gRPC-web) and the routing service's heartbeat
acknowledgement, with a raw aiohttp client against a sandbox on loopback:

    /usr/bin/python3 sandbox/test_grpc_gateway.py
"""
import asyncio
import os
import struct
import sys
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import ServerTestCase  # noqa: E402

PREFIX = "/notification.NotificationService/"
HEADERS = {"Content-Type": "application/grpc-web+proto", "Accept": "application/grpc-web+proto",
           "X-Grpc-Web": "1", "Authorization": "Bearer tok"}
API_KEY = "k7m2pq9xw4z"


def varint(n):
    out = b""
    while n >= 0x80:
        out += bytes([(n & 0x7f) | 0x80])
        n >>= 7
    return out + bytes([n])


def string(field, text):
    data = text.encode()
    return varint(field << 3 | 2) + varint(len(data)) + data


def frame(payload, flags=0):
    return struct.pack(">BI", flags, len(payload)) + payload


def frames(data):
    out = []
    while len(data) >= 5:
        flags, n = struct.unpack(">BI", data[:5])
        out.append((flags, data[5:5 + n]))
        data = data[5 + n:]
    return out


def fields(message):
    """Length-delimited fields by number (this message uses no others)."""
    out, pos = {}, 0
    while pos < len(message):
        key = message[pos]
        n = message[pos + 1]
        out[key >> 3] = message[pos + 2:pos + 2 + n].decode()
        pos += 2 + n
    return out


class GatewayTest(ServerTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        await self.admin("reset", {})

    async def asyncTearDown(self):
        await self.http.close()

    async def admin(self, path, body=None):
        url = self.urls["admin"] + path
        if body is None:
            async with self.http.get(url) as reply:
                return await reply.json()
        async with self.http.post(url, json=body) as reply:
            return await reply.json()

    async def register(self, client="c-1", device="d-1"):
        body = frame(string(1, client) + string(2, device))
        async with self.http.post(self.base + PREFIX + "AddConnection", data=body, headers=HEADERS) as r:
            data = await r.read()
            return r.headers.get("grpc-status"), data

    async def open_stream(self, connection_id):
        """The response, as a task: its headers go out with the first byte or the end."""
        reply = asyncio.ensure_future(self.http.post(self.base + PREFIX + "StreamNotifications",
                                                     data=frame(string(1, connection_id)), headers=HEADERS))

        async def opened():
            return any(x["streams"] for x in (await self.admin("grpc/connections"))["connections"])
        await self.eventually(opened, "open stream")
        return reply

    async def connected(self):
        status, body = await self.register()
        self.assertEqual(status, "0")
        (flags, message), (tflags, trailer) = frames(body)
        self.assertEqual((flags, tflags), (0, 0x80))
        self.assertIn(b"grpc-status:0", trailer)
        return fields(message)[3]

    async def test_requests_are_checked_and_recorded(self):
        bad = dict(HEADERS, Accept="application/json")
        async with self.http.post(self.base + PREFIX + "AddConnection", data=frame(b"") + frame(b""),
                                  headers=bad) as r:
            self.assertEqual(r.headers["grpc-status"], "3")
        connection_id = await self.connected()
        requests = (await self.admin("grpc/connections"))["requests"]
        self.assertEqual(len(requests[0]["problems"]), 2)
        self.assertEqual(requests[1]["problems"], [])
        self.assertEqual(requests[1]["message"], {"client_id": "c-1", "device_id": "d-1"})
        conn = (await self.admin("grpc/connections"))["connections"][0]
        self.assertEqual((conn["connection_id"], conn["device_id"], conn["streams"]), (connection_id, "d-1", 0))

    async def test_unknown_and_empty_connections_end_by_header(self):
        for cid, status in (("nope", "9"), ("", "3")):
            async with self.http.post(self.base + PREFIX + "StreamNotifications",
                                      data=frame(string(1, cid)), headers=HEADERS) as r:
                self.assertEqual(r.headers["grpc-status"], status)
                self.assertEqual(await r.read(), b"")

    async def test_notifications_raw_chunks_and_each_end(self):
        cid = await self.connected()
        reply = await self.open_stream(cid)
        self.assertEqual((await self.admin("grpc/notify", {"client_id": "c-1", "fields": {
            "call_id": "k", "9": "ring"}}))["sent"], 1)
        await self.admin("grpc/heartbeat", {})
        raw = frame(string(6, "r")) + frame(b"grpc-status: 0", 0x80)
        await self.admin("grpc/notify", {"raw_hex": raw.hex(), "split_at": [1, 3, 9]})
        self.assertEqual((await self.admin("grpc/end", {"how": "header", "status": 9}))["error"],
                         "headers already sent")
        await self.admin("grpc/end", {"how": "trailer", "status": 9, "message": "gone"})
        data = await (await reply).read()
        got = frames(data)
        self.assertEqual(fields(got[0][1]), {6: "k", 9: "ring"})
        self.assertEqual(fields(got[1][1])[9], "heartbeat")
        self.assertEqual(got[2], (0, string(6, "r")))
        self.assertEqual(got[3], (0x80, b"grpc-status: 0"))
        self.assertEqual(got[4], (0x80, b"grpc-status:9\r\ngrpc-message:gone\r\n"))

        reply = await self.open_stream(cid)
        await self.admin("grpc/end", {"how": "header", "status": 14})
        self.assertEqual((await reply).headers["grpc-status"], "14")

        reply = await self.open_stream(cid)
        await self.admin("grpc/notify", {"client_id": "c-1", "fields": {"call_id": "x"}})
        await self.admin("grpc/end", {"how": "drop"})
        with self.assertRaises(aiohttp.ClientError):
            await (await reply).read()

    async def test_silence_and_restart(self):
        cid = await self.connected()
        reply = await self.open_stream(cid)
        await self.admin("grpc/silent", {"on": True})
        self.assertEqual((await self.admin("grpc/heartbeat", {}))["sent"], 0)
        # Down long enough that a busy machine still registers while it is.
        self.assertEqual((await self.admin("grpc/restart", {"down_ms": 3000}))["dropped"], 1)
        with self.assertRaises(aiohttp.ClientError):
            await (await reply).read()
        self.assertEqual((await self.register())[0], "14")

        async def back():
            return (await self.register())[0] == "0"
        await self.eventually(back, "registration after the restart")

    async def test_open_streams_get_periodic_heartbeats_unless_silent(self):
        cid = await self.connected()
        reply = await self.open_stream(cid)
        await self.admin("grpc/heartbeats", {"every_ms": 100})

        async def beats():
            return (await self.admin("grpc/connections"))["connections"][0]["beats"]

        async def three():
            return await beats() >= 3
        await self.eventually(three, "three heartbeats")
        await self.admin("grpc/silent", {"on": True})
        silenced = await beats()
        self.assertGreaterEqual(silenced, 3)
        await asyncio.sleep(0.3)  # three periods: a beat while silent would be counted
        self.assertEqual(await beats(), silenced)
        await self.admin("grpc/end", {"how": "trailer", "status": 0})
        got = frames(await (await reply).read())
        self.assertEqual(len(got), silenced + 1)
        self.assertTrue(all(fields(m)[9] == "heartbeat" for _, m in got[:-1]))

    async def test_a_client_that_goes_away_ends_its_stream_without_a_write(self):
        cid = await self.connected()
        reply = await self.open_stream(cid)
        reply.cancel()

        async def ended():
            return (await self.admin("grpc/connections"))["connections"][0]["streams"] == 0
        await self.eventually(ended, "end of the stream")
        self.assertEqual((await self.admin("grpc/notify", {"client_id": "c-1", "fields": {
            "call_id": "late"}}))["sent"], 0)

    async def test_acknowledgement_404_for_an_unknown_or_dropped_connection(self):
        cid = await self.connected()

        async def ack(connection_id):
            async with self.http.post(self.urls["kestrin"] + "/heartbeat_ack",
                                      params={"client_device": connection_id}, data="{}",
                                      headers={"X-API-KEY": API_KEY,
                                               "Content-Type": "application/json"}) as r:
                return r.status
        self.assertEqual(await ack(cid), 200)
        self.assertEqual((await self.admin("grpc/connections"))["connections"][0]["acks"], 1)
        await self.admin("grpc/forget", {})
        self.assertEqual(await ack(cid), 404)
        self.assertEqual(await ack("never-registered"), 404)

    async def test_a_readiness_push_whose_client_left_is_not_applied(self):
        push = self.urls["kestrin"] + "/set_availability"
        headers = {"X-API-KEY": API_KEY, "Content-Type": "application/json"}
        # Held until its client has left, however long that takes on a busy machine.
        await self.http.post(self.urls["admin"] + "fault", json={
            "match": "/kestrin/set_availability", "hold": "left", "times": 1})
        held = asyncio.ensure_future(self.http.post(
            push, params={"client_id": "c-1", "device_id": "d-1", "ready": "true"}, data="{}", headers=headers))
        async def arrived():
            return (await self.admin("requests?path=/kestrin/set_availability"))["requests"]
        await self.eventually(arrived, "the held push")
        held.cancel()
        async with self.http.post(push, params={"client_id": "c-1", "device_id": "d-1", "ready": "false"},
                                  data="{}", headers=headers) as r:
            self.assertEqual(r.status, 200)
        await self.http.post(self.urls["admin"] + "release", json={"hold": "left"})
        async def abandoned():
            return (await self.admin("kestrin"))["abandoned"]
        await self.eventually(abandoned, "the abandoned push")
        k = await self.admin("kestrin")
        self.assertEqual([e["ready"] for e in k["abandoned"]], [True])
        self.assertEqual([e["ready"] for e in k["applied"]], [False])
        self.assertFalse(k["devices"]["c-1/d-1"]["ready"])

    async def test_refuse(self):
        await self.admin("grpc/refuse", {"status": 7, "times": 1})
        self.assertEqual((await self.register())[0], "7")
        self.assertEqual((await self.register())[0], "0")


if __name__ == "__main__":
    unittest.main()
