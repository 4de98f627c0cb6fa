#!/usr/bin/python3
"""Self-checks of the media bridge's WebSocket side and of the scripted call statuses, against a
sandbox on loopback:

    /usr/bin/python3 sandbox/test_media_ws.py
"""
import asyncio
import base64
import json
import os
import subprocess
import sys
import unittest
import warnings
from urllib.parse import parse_qs, urlsplit

import aiohttp

warnings.filterwarnings("ignore", category=DeprecationWarning)
import audioop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

AGENT_PHONE = "+919800000001"
AGENT_CODE = "123456"
NORTHWIND = "9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93"
OWN_NUMBER = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"
NORTHWIND_NUMBER = "99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3"
TEXT, BINARY = aiohttp.WSMsgType.TEXT, aiohttp.WSMsgType.BINARY


class MediaSocketTest(unittest.IsolatedAsyncioTestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), "--port", "0"],
                                      stdout=subprocess.PIPE, text=True)
        cls.urls = json.loads(cls.server.stdout.readline())["urls"]
        cls.base = cls.urls["base"]
        cls.ws_base = cls.urls["vantor"]

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)

    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        await self.admin("reset", {})

    async def asyncTearDown(self):
        await self.http.close()

    # -- helpers ---------------------------------------------------------------------------

    async def admin(self, path, body=None):
        url = self.urls["admin"] + path
        if body is None:
            async with self.http.get(url) as reply:
                return await reply.json()
        async with self.http.post(url, json=body) as reply:
            return await reply.json()

    async def sessions(self):
        return (await self.admin("bridge/ws/sessions"))["sessions"]

    async def ended_session(self, call_id):
        """The record of a call's session once the bridge has finished with it."""
        for _ in range(100):
            found = [s for s in await self.sessions() if s["call_id"] == call_id]
            if found and not found[0]["open"]:
                return found[0]
            await asyncio.sleep(0.05)
        self.fail("the session of %s is still open" % call_id)

    async def gql(self, name, variables, token=None, fields=""):
        headers = {"Authorization": "Bearer " + token} if token else {}
        body = {"query": "mutation %s { %s }" % (name, fields), "variables": variables}
        async with self.http.post(self.urls["gql"], json=body, headers=headers) as reply:
            return await reply.json()

    async def sign_in(self):
        """The test agent's own token, and an account token acting for Northwind."""
        await self.gql("RegisterV2", {"phone": AGENT_PHONE})
        own = (await self.gql("VerifyOTPV5", {"phone": AGENT_PHONE, "otp": AGENT_CODE, "version": 1,
                                              "device_id": "dev-1"}))["data"]["verifyOTP_v5"]["auth_token"]
        switched = await self.gql("RbacSwitchToAdmin", {"target_admin_id": NORTHWIND}, own,
                                  "rbac_switch_to_admin { auth_token id }")
        return own, switched["data"]["rbac_switch_to_admin"]["auth_token"]

    async def place_call(self, token, number_id=OWN_NUMBER):
        reply = await self.gql("MakeDirectCall", {"number": "+919812345678", "client_token_id": number_id},
                               token)
        created = reply["data"]["OrvixCreateDirectCall"]
        self.assertEqual(created["status"], "initiated", created)
        return created["call_id"], created["websocket"]

    async def call_status(self, call_id, token):
        reply = await self.gql("CallStatus", {"call_id": call_id}, token)
        if "errors" in reply:
            return reply["errors"][0]["message"]
        rows = reply["data"]["orvix_calls"]
        return rows[0]["call_status"] if rows else None

    async def connect(self, url, extra="&role=human&wire=bin&codec=ulaw"):
        return await self.http.ws_connect(url + extra, timeout=5)

    async def until(self, ws, wanted, timeout=10):
        """Messages up to and including the first text event named `wanted`: (events, frames)."""
        events, frames = [], []
        while True:
            msg = await asyncio.wait_for(ws.receive(), timeout)
            if msg.type == BINARY:
                frames.append(msg.data)
            elif msg.type == TEXT:
                events.append(json.loads(msg.data))
                if events[-1].get("event") == wanted:
                    return events, frames
            else:
                self.fail("socket ended (%s) before %s; got %s" % (msg.type, wanted, events))

    async def end_of(self, ws, timeout=10):
        """The first message that is not audio, or the end of the socket."""
        while True:
            msg = await asyncio.wait_for(ws.receive(), timeout)
            if msg.type == BINARY or (msg.type == TEXT and '"playAudio"' in msg.data):
                continue
            return msg

    # -- the socket ----------------------------------------------------------------------------

    async def test_outbound_call_rings_joins_streams_and_ends_on_hang_up(self):
        own, _ = await self.sign_in()
        call_id, url = await self.place_call(own)
        self.assertEqual(urlsplit(url).path, "/ws/")
        self.assertEqual(parse_qs(urlsplit(url).query), {"callId": [call_id], "sampleRate": ["8000"]})

        ws = await self.connect(url)
        events, _ = await self.until(ws, "ringback")
        self.assertEqual(events, [{"event": "wireAck", "codec": "ulaw"}, {"event": "ringback", "active": True}])
        uplink = bytes([0x56, 1, 1, 0]) + audioop.lin2ulaw(bytes(320), 2)
        for _ in range(5):
            await ws.send_bytes(uplink)
        pcm = base64.b64encode(bytes(320)).decode()
        await ws.send_str(json.dumps({"event": "media", "media": {"contentType": "audio/x-l16",
                                                                  "sampleRate": 8000, "payload": pcm}}))

        # On the fixture's clock: ringing after 1 s, answered after 5 s.
        events, frames = await self.until(ws, "peerJoined")
        self.assertEqual(await self.call_status(call_id, own), "in-progress")
        self.assertEqual([e["event"] for e in events], ["ringback", "peerJoined"])
        self.assertEqual(events[0], {"event": "ringback", "active": False})
        self.assertGreater(len(frames), 50)
        self.assertTrue(all(f[:4] == bytes([0x56, 2, 1, 0]) and len(f) == 164 for f in frames))
        self.assertGreater(audioop.rms(audioop.ulaw2lin(frames[-1][4:], 2), 2), 5000, "a tone, not silence")

        reply = await self.gql("HangUpCall", {"client_id": own_account(own), "call_id": call_id}, own)
        self.assertEqual(reply["data"]["orvixCallHangUp"]["affected_rows"], 1)
        ended = await self.end_of(ws)
        self.assertEqual(json.loads(ended.data), {"event": "callEnded", "status": "completed"})
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)
        self.assertEqual(ws.close_code, 1000)

        session = await self.ended_session(call_id)
        self.assertEqual((session["call_id"], session["path"], session["query"]["wire"]), (call_id, "/ws/", "bin"))
        self.assertEqual((session["binary_in"], session["first_binary_in"], session["json_media_in"]),
                         (5, "56010100", 1))
        self.assertEqual(session["first_json_media_in"]["media"]["sampleRate"], 8000)
        self.assertEqual(session["play_audio_out"], 0)
        self.assertGreaterEqual(session["binary_out"], len(frames))
        self.assertEqual((session["closed_by"], session["close_code"]), ("bridge", 1000))

    async def test_refused_and_stalled_handshakes(self):
        url = self.ws_base + "/ws?callId=hs-1&sampleRate=8000"
        await self.admin("bridge/ws/script", {"call_id": "hs-1", "handshake": "refuse", "refuse_status": 403})
        with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
            await self.connect(url)
        self.assertEqual(refused.exception.status, 403)

        await self.admin("bridge/ws/script", {"call_id": "hs-1", "handshake": "stall"})
        with self.assertRaises(asyncio.TimeoutError):
            await asyncio.wait_for(self.connect(url), 1.5)
        self.assertEqual(len((await self.admin("requests?path=/ws"))["requests"]), 2, "the request came in")

        await self.admin("bridge/ws/script", {"call_id": "hs-1", "handshake": "accept"})
        ws = await asyncio.wait_for(self.connect(url), 5)
        self.assertEqual((await self.until(ws, "wireAck"))[0], [{"event": "wireAck", "codec": "ulaw"}])
        await ws.close()
        shakes = [(s["handshake"], s["http_status"]) for s in await self.sessions()]
        self.assertEqual(shakes, [("refuse", 403), ("stall", None), ("accept", 101)])

    async def test_drop_ends_without_a_close_frame(self):
        await self.admin("bridge/ws/script", {"call_id": "drop-1", "drop_after_ms": 300})
        scripted = await self.connect(self.ws_base + "/ws?callId=drop-1&sampleRate=8000")
        by_admin = await self.connect(self.ws_base + "/ws?callId=drop-2&sampleRate=8000")
        self.assertEqual((await by_admin.receive()).type, TEXT, "the session is up")
        self.assertEqual((await self.admin("bridge/ws/drop", {"call_id": "drop-2"}))["sessions"], 1)
        for ws in (scripted, by_admin):
            msg = await asyncio.wait_for(ws.receive(), 10)
            while msg.type in (TEXT, BINARY):
                msg = await asyncio.wait_for(ws.receive(), 10)
            self.assertIn(msg.type, (aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.ERROR))
            self.assertEqual(ws.close_code, 1006)
        records = {c: await self.ended_session(c) for c in ("drop-1", "drop-2")}
        for call_id in ("drop-1", "drop-2"):
            self.assertEqual((records[call_id]["dropped"], records[call_id]["close_code"]), (True, None))
        self.assertGreater(records["drop-1"]["binary_out"], 5, "echo sessions stream silence until dropped")

    async def test_withheld_wire_ack_sends_play_audio(self):
        await self.admin("bridge/ws/script", {"call_id": "json-1", "wire_ack": "none", "audio": "tone"})
        await self.admin("bridge/ws/script", {"call_id": "l16-1", "audio": "tone"})
        withheld = await self.connect(self.ws_base + "/ws?callId=json-1&sampleRate=8000")
        asked_l16 = await self.connect(self.ws_base + "/ws?callId=l16-1&sampleRate=8000", "&wire=bin&codec=l16")

        self.assertEqual((await self.until(asked_l16, "wireAck"))[0], [{"event": "wireAck", "codec": "l16"}])
        msg = await asked_l16.receive()
        self.assertEqual((msg.type, msg.data[:4], len(msg.data)), (BINARY, bytes([0x56, 2, 0, 0]), 324))

        for _ in range(25):
            msg = await withheld.receive()
            self.assertEqual(msg.type, TEXT)
            event = json.loads(msg.data)
            self.assertEqual(event["event"], "playAudio")
        pcm = base64.b64decode(event["media"]["payload"])
        self.assertEqual(len(pcm), 320)
        self.assertGreater(audioop.rms(pcm, 2), 5000)
        await withheld.close()
        await asked_l16.close()
        records = {c: await self.ended_session(c) for c in ("json-1", "l16-1")}
        self.assertIsNone(records["json-1"]["wire_ack"])
        self.assertEqual(records["json-1"]["binary_out"], 0)
        self.assertGreaterEqual(records["json-1"]["play_audio_out"], 25)

    async def test_opening_send_and_checkpoint(self):
        await self.admin("bridge/ws/script", {"call_id": "*", "audio": "none", "opening": [
            {"event": "peerJoined", "client_id": "p1", "delay_ms": 300},
            {"event": "ringback", "active": True}]})
        ws = await self.connect(self.ws_base + "/ws?callId=open-1&sampleRate=8000")
        events, frames = await self.until(ws, "peerJoined")
        self.assertEqual(events, [{"event": "wireAck", "codec": "ulaw"}, {"event": "ringback", "active": True},
                                  {"event": "peerJoined", "client_id": "p1"}])
        self.assertEqual(frames, [])

        sent = await self.admin("bridge/ws/send", {"call_id": "open-1", "event": {"event": "checkpoint"}})
        self.assertEqual(sent, {"ok": True, "sent": 1})
        self.assertEqual(await self.until(ws, "checkpoint"), ([{"event": "checkpoint"}], []))
        await ws.send_str('{"event":"playedStream","name":"audio"}')
        await ws.send_str('{"event":"assist.sync"}')
        await ws.close()
        session = await self.ended_session("open-1")
        self.assertEqual(session["text_in"], [{"event": "playedStream", "name": "audio"}, {"event": "assist.sync"}])
        self.assertEqual((session["closed_by"], session["close_code"]), ("client", 1000))

    async def test_hangup_event_completes_the_call(self):
        own, _ = await self.sign_in()
        call_id, url = await self.place_call(own)
        ws = await self.connect(url)
        await self.until(ws, "ringback")
        await ws.send_str('{"event":"hangup","reason":"user"}')
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)
        self.assertEqual(ws.close_code, 1000)
        self.assertEqual(await self.call_status(call_id, own), "completed")
        reply = await self.gql("HangUpCall", {"client_id": own_account(own), "call_id": call_id}, own)
        self.assertEqual(reply["data"]["orvixCallHangUp"]["affected_rows"], 0)
        self.assertEqual((await self.sessions())[0]["text_in"], [{"event": "hangup", "reason": "user"}])

    async def test_reset_closes_live_sockets(self):
        ws = await self.connect(self.ws_base + "/ws?callId=r-1&sampleRate=8000")
        self.assertEqual((await ws.receive()).type, TEXT)
        await self.admin("reset", {})
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)
        self.assertEqual(ws.close_code, 1001)
        self.assertEqual(await self.sessions(), [])

    # -- scripted calls ------------------------------------------------------------------------

    async def test_scripted_statuses_visibility_and_summary(self):
        own, northwind = await self.sign_in()
        await self.admin("calls/script", {"call_id": "*", "visible": "owner", "summary": "Wants a callback",
                                          "summary_after_ms": 1200, "statuses": [
                                              {"status": "ringing", "after_ms": 400},
                                              {"status": "Busy", "after_ms": 1200}]})
        call_id, url = await self.place_call(own, NORTHWIND_NUMBER)
        ws = await self.connect(url)
        self.assertEqual(await self.call_status(call_id, northwind), "initiated")
        self.assertIsNone(await self.call_status(call_id, own), "the own account does not own the call")
        summary = await self.gql("CallSummary", {"id": call_id}, northwind)
        self.assertEqual(summary["data"]["orvix_calls_by_pk"], {"summary": None})

        seen = []
        while not seen or seen[-1] != "Busy":
            status = await self.call_status(call_id, northwind)
            if not seen or seen[-1] != status:
                seen.append(status)
            await asyncio.sleep(0.05)
        self.assertEqual(seen, ["initiated", "ringing", "Busy"])
        self.assertIsNone(await self.call_status(call_id, own))
        summary = await self.gql("CallSummary", {"id": call_id}, northwind)
        self.assertEqual(summary["data"]["orvix_calls_by_pk"], {"summary": "Wants a callback"})

        # A terminal status ends the media socket like a hang-up does; no peerJoined before it.
        events, _ = await self.until(ws, "callEnded")
        self.assertEqual([e["event"] for e in events], ["wireAck", "ringback", "callEnded"])
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)

        await self.admin("calls/script", {"call_id": call_id, "visible": "empty"})
        self.assertEqual([await self.call_status(call_id, t) for t in (own, northwind)], [None, None])
        await self.admin("calls/script", {"call_id": call_id, "visible": "error"})
        self.assertIn("scripted", await self.call_status(call_id, northwind))
        await self.admin("calls/script", {"call_id": call_id, "visible": "all"})
        self.assertEqual([await self.call_status(call_id, t) for t in (own, northwind)], ["Busy", "Busy"])

    async def test_status_the_socket_does_not_follow_and_sample_rates(self):
        own, _ = await self.sign_in()
        await self.admin("calls/script", {"statuses": [{"status": "no-answer", "after_ms": 0}],
                                          "ws_follows_status": False, "sample_rate": 16000})
        call_id, url = await self.place_call(own)
        self.assertEqual(parse_qs(urlsplit(url).query)["sampleRate"], ["16000"])
        await self.admin("bridge/ws/script", {"call_id": call_id, "opening": [{"event": "ringback", "active": True,
                                                                              "delay_ms": 500}]})
        ws = await self.connect(url)
        self.assertEqual(await self.call_status(call_id, own), "no-answer")
        events, frames = await self.until(ws, "ringback")
        self.assertNotIn("callEnded", [e["event"] for e in events], "the socket outlives the status")
        self.assertTrue(frames and all(len(f) == 4 + 320 for f in frames), "20 ms of mu-law at 16 kHz")
        await ws.close()

        await self.admin("calls/script", {"sample_rate": None})
        call_id, url = await self.place_call(own)
        self.assertEqual(parse_qs(urlsplit(url).query), {"callId": [call_id]})

    async def test_inbound_row_is_the_owners_and_streams_at_once(self):
        own, northwind = await self.sign_in()
        created = await self.admin("calls/inbound", {"caller": "+919811100000", "lang": "en"})
        call_id = created["call_id"]
        self.assertEqual(created["owner_client_id"], NORTHWIND, "the account the agent is mapped into")
        url = urlsplit(created["websocket"])
        self.assertEqual((url.path, parse_qs(url.query)), ("/ws", {
            "callId": [call_id], "sampleRate": ["8000"], "role": ["human"], "transcriptionLanguage": ["en"]}))
        self.assertEqual([await self.call_status(call_id, t) for t in (created["owner_token"], northwind, own)],
                         ["in-progress", "in-progress", None])
        customer = await self.gql("CallCustomer", {"id": call_id}, created["owner_token"])
        self.assertEqual(customer["data"]["orvix_calls_by_pk"]["phone_from"], "+919811100000")
        self.assertEqual(customer["data"]["orvix_calls_by_pk"]["type"], "inbound")

        # No ringback: the far side is already there, its audio comes at once.
        ws = await self.connect(created["websocket"], "&wire=bin&codec=ulaw")
        events, frames = [], []
        while len(frames) < 10:
            msg = await asyncio.wait_for(ws.receive(), 5)
            if msg.type == TEXT:
                events.append(json.loads(msg.data))
            else:
                frames.append(msg.data)
        self.assertEqual(events, [{"event": "wireAck", "codec": "ulaw"}])
        self.assertGreater(audioop.rms(audioop.ulaw2lin(frames[-1][4:], 2), 2), 5000)

        await self.admin("calls/script", {"call_id": call_id, "statuses": [{"status": "completed", "after_ms": 0}]})
        self.assertEqual(json.loads((await self.end_of(ws)).data), {"event": "callEnded", "status": "completed"})
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)
        self.assertEqual(await self.call_status(call_id, northwind), "completed")
        self.assertIsNone(await self.call_status(call_id, own))

        other = await self.admin("calls/inbound", {"owner": "c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57"})
        self.assertIsNone(await self.call_status(other["call_id"], northwind), "another account's row")
        self.assertEqual(await self.call_status(other["call_id"], other["owner_token"]), "in-progress")


def own_account(token):
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))["sub"]


if __name__ == "__main__":
    unittest.main()
