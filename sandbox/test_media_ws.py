#!/usr/bin/python3
"""Self-checks of the media bridge's WebSocket side and of the scripted call statuses, against a
sandbox on loopback:

    /usr/bin/python3 sandbox/test_media_ws.py
"""
import asyncio
import base64
import json
import math
import os
import struct
import sys
import time
import unittest
import warnings
from urllib.parse import parse_qs, urlsplit

import aiohttp

warnings.filterwarnings("ignore", category=DeprecationWarning)
import audioop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import NORTHWIND, WAIT_S, ServerTestCase  # noqa: E402

OWN_NUMBER = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"
NORTHWIND_NUMBER = "99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3"
TEXT, BINARY = aiohttp.WSMsgType.TEXT, aiohttp.WSMsgType.BINARY


class MediaSocketTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ws_base = cls.urls["vantor"]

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
        async def ended():
            found = [s for s in await self.sessions() if s["call_id"] == call_id]
            return found and not found[0]["open"] and found[0]
        return await self.eventually(ended, "end of the session of %s" % call_id)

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
        return await self.http.ws_connect(url + extra, timeout=WAIT_S)

    async def until(self, ws, wanted, timeout=WAIT_S):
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

    async def texts(self, ws, count, timeout=WAIT_S):
        """The next `count` text messages, raw, each with the monotonic time it came in."""
        got = []
        while len(got) < count:
            msg = await asyncio.wait_for(ws.receive(), timeout)
            if msg.type == TEXT:
                got.append((msg.data, time.monotonic()))
            elif msg.type != BINARY:
                self.fail("socket ended (%s); got %s" % (msg.type, got))
        return got

    async def reply_to(self, ws, event):
        await ws.send_str(json.dumps(event, separators=(",", ":")))
        return json.loads((await self.texts(ws, 1))[0][0])

    async def end_of(self, ws, timeout=WAIT_S):
        """The first message that is not audio, or the end of the socket."""
        while True:
            msg = await asyncio.wait_for(ws.receive(), timeout)
            if msg.type == BINARY or (msg.type == TEXT and '"playAudio"' in msg.data):
                continue
            return msg

    # -- the socket ----------------------------------------------------------------------------

    async def test_outbound_call_rings_joins_streams_and_ends_on_hang_up(self):
        own, _ = await self.agent_tokens()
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
        ws = await asyncio.wait_for(self.connect(url), WAIT_S)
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
            msg = await asyncio.wait_for(ws.receive(), WAIT_S)
            while msg.type in (TEXT, BINARY):
                msg = await asyncio.wait_for(ws.receive(), WAIT_S)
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
        own, _ = await self.agent_tokens()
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

    async def test_hangup_on_its_way_when_the_dialer_ends_the_call(self):
        # A client hangs up on both sides at once; the dialer's end must not cut off the socket's.
        own, _ = await self.agent_tokens()
        call_id, url = await self.place_call(own)
        ws = await self.connect(url)
        await self.until(ws, "ringback")
        reply = await self.gql("HangUpCall", {"client_id": own_account(own), "call_id": call_id}, own)
        self.assertEqual(reply["data"]["orvixCallHangUp"]["affected_rows"], 1)
        await self.until(ws, "callEnded")
        await ws.send_str('{"event":"hangup","reason":"user"}')
        await ws.close()
        session = await self.ended_session(call_id)
        self.assertEqual(session["text_in"], [{"event": "hangup", "reason": "user"}])
        self.assertEqual((session["closed_by"], session["close_code"]), ("client", 1000))

    async def test_reset_closes_live_sockets(self):
        ws = await self.connect(self.ws_base + "/ws?callId=r-1&sampleRate=8000")
        self.assertEqual((await ws.receive()).type, TEXT)
        await self.admin("reset", {})
        self.assertEqual((await self.end_of(ws)).type, aiohttp.WSMsgType.CLOSE)
        self.assertEqual(ws.close_code, 1001)
        self.assertEqual(await self.sessions(), [])

    # -- control replies, checkpoints, timeline, uplink audio ----------------------------------

    async def test_control_messages_get_the_bridges_replies(self):
        await self.admin("bridge/ws/script", {"audio": "none"})
        ws = await self.connect(self.ws_base + "/ws?callId=ctl-1&sampleRate=8000")
        await self.until(ws, "wireAck")
        self.assertEqual(await self.reply_to(ws, {"event": "hold"}), {"event": "holdChanged", "held": True})
        self.assertEqual(await self.reply_to(ws, {"event": "unhold"}), {"event": "holdChanged", "held": False})
        self.assertEqual(await self.reply_to(ws, {"event": "setTranscriptionLanguage", "data": {"language": "hi"}}),
                         {"event": "transcriptionLanguageChanged", "language": "hi"})
        # The picker sends English names.
        for name in ("Hindi", "English (Indian)", "Korean"):
            self.assertEqual(await self.reply_to(ws, {"event": "setTranscriptionLanguage", "data": {"language": name}}),
                             {"event": "transcriptionLanguageChanged", "language": name})
        rejected = await self.reply_to(ws, {"event": "setTranscriptionLanguage", "data": {"language": "Klingon"}})
        self.assertEqual((rejected["event"], rejected["reason"]), ("error", "unsupported_language"))
        self.assertIn("Klingon", rejected["message"])
        self.assertEqual(await self.reply_to(ws, {"event": "startTranscription"}),
                         {"event": "transcriptionStarted", "speaker_id": 0})
        await ws.close()
        session = await self.ended_session("ctl-1")
        self.assertEqual([e["event"] for e in session["text_in"]], [
            "hold", "unhold"] + ["setTranscriptionLanguage"] * 5 + ["startTranscription"])
        self.assertEqual([e["event"] for e in session["text_out"]], [
            "wireAck", "holdChanged", "holdChanged"] + ["transcriptionLanguageChanged"] * 4
            + ["error", "transcriptionStarted"])

    async def test_scripted_replies_are_delayed_replaced_or_withheld(self):
        bad = await self.admin("bridge/ws/script", {"replies": {"hold": {"after": 1}}})
        self.assertIn("replies.hold", bad["error"])
        await self.admin("bridge/ws/script", {
            "call_id": "ctl-2", "audio": "none", "languages": ["fr"], "speaker_id": 2, "replies": {
                "hold": {"delay_ms": 400}, "unhold": "none",
                "startTranscription": {"event": {"event": "error", "reason": "stt_down"}}}})
        ws = await self.connect(self.ws_base + "/ws?callId=ctl-2&sampleRate=8000")
        await self.until(ws, "wireAck")
        # The unhold that gets a reply by default gets none: the next message answers what follows.
        await ws.send_str('{"event":"unhold"}')
        self.assertEqual(await self.reply_to(ws, {"event": "setTranscriptionLanguage", "data": {"language": "en"}}),
                         {"event": "error", "reason": "unsupported_language",
                          "message": 'transcription language "en" is not supported'})
        self.assertEqual(await self.reply_to(ws, {"event": "setTranscriptionLanguage", "data": {"language": "fr"}}),
                         {"event": "transcriptionLanguageChanged", "language": "fr"})
        self.assertEqual(await self.reply_to(ws, {"event": "startTranscription"}),
                         {"event": "error", "reason": "stt_down"})
        started = time.monotonic()
        await ws.send_str('{"event":"hold"}')
        await ws.send_str('{"event":"unhold"}')
        (held, at), = await self.texts(ws, 1)
        self.assertEqual(json.loads(held), {"event": "holdChanged", "held": True})
        self.assertGreaterEqual(at - started, 0.4)

        # null puts the default replies back; the scripted speaker index stays.
        await self.admin("bridge/ws/script", {"call_id": "ctl-2", "replies": None})
        again = await self.connect(self.ws_base + "/ws?callId=ctl-2&sampleRate=8000")
        await self.until(again, "wireAck")
        self.assertEqual(await self.reply_to(again, {"event": "startTranscription"}),
                         {"event": "transcriptionStarted", "speaker_id": 2})
        await ws.close()
        await again.close()

    async def test_checkpoints_are_sent_and_their_round_trips_recorded(self):
        await self.admin("bridge/ws/script", {"call_id": "cp-1", "audio": "none", "checkpoint_every_ms": 200})
        started = time.monotonic()
        ws = await self.connect(self.ws_base + "/ws?callId=cp-1&sampleRate=8000")
        await self.until(ws, "wireAck")
        await ws.send_str('{"event":"playedStream","name":"audio"}')  # nothing to answer yet
        for _ in range(2):
            await self.until(ws, "checkpoint")
            await asyncio.sleep(0.05)
            await ws.send_str('{"event":"playedStream","name":"audio"}')
        await self.until(ws, "checkpoint")
        await ws.close()
        lasted_ms = (time.monotonic() - started) * 1000
        session = await self.ended_session("cp-1")
        checkpoints = session["checkpoints"]
        self.assertEqual(session["played_without_checkpoint"], 1)
        self.assertGreaterEqual(len(checkpoints), 3)
        for answered in checkpoints[:2]:
            # The bridge stamps a checkpoint once its send returned, a little after the client
            # saw it: the client's 50 ms wait shows as a few ms less.
            self.assertGreaterEqual(answered["round_trip_ms"], 40, answered)
            self.assertAlmostEqual(answered["answered_at_ms"] - answered["sent_at_ms"], answered["round_trip_ms"],
                                   delta=5)
            self.assertEqual(answered["name"], "audio")
        self.assertEqual((checkpoints[2]["answered_at_ms"], checkpoints[2]["round_trip_ms"]), (None, None))
        # Every 200 ms: never sooner, and no more of them than the session's time allows (a busy
        # machine sends them late, so fewer).
        gap = checkpoints[1]["sent_at_ms"] - checkpoints[0]["sent_at_ms"]
        self.assertGreaterEqual(gap, 150)
        self.assertLessEqual(len(checkpoints), lasted_ms / 150 + 1, lasted_ms)

    async def test_timeline_plays_from_the_answer(self):
        own, _ = await self.agent_tokens()
        # Answered seconds after the call is made, so that a busy machine still connects before.
        await self.admin("calls/script", {"sample_rate": 16000,
                                          "statuses": [{"status": "in-progress", "after_ms": 3000}]})
        # Taken before the call exists: a late read on this side can only lengthen what is measured.
        placed = time.monotonic()
        call_id, url = await self.place_call(own)
        transcript = {"event": "transcript", "speaker": 1, "transcript": "Hello?", "is_final": True}
        malformed = {"event": "playAudio", "media": {"payload": "%%not base64%%"}}
        await self.admin("bridge/ws/script", {"call_id": call_id, "audio": "none", "timeline": [
            {"at_ms": 300, "event": {"event": "clearAudio"}},
            {"at_ms": 0, "event": transcript},
            {"at_ms": 100, "repeat_ms": 50, "count": 2, "event": {
                "event": "suggestion", "suggestion_id": "s1", "delta": "Ask ", "is_final": False}},
            {"at_ms": 200, "repeat_ms": 20, "count": 5, "tone": {"hz": 1000}},
            {"at_ms": 300, "event": malformed},
            {"at_ms": 300, "text": "not json {"}]})
        ws = await self.connect(url)
        # Nothing of the timeline before the answer, though the socket was up well before.
        events, _ = await self.until(ws, "peerJoined")
        self.assertEqual([e["event"] for e in events], ["wireAck", "ringback", "ringback", "peerJoined"])

        got = await self.texts(ws, 11)
        texts = [t for t, _ in got]
        self.assertEqual(json.loads(texts[0]), transcript)
        self.assertEqual([json.loads(t)["event"] for t in texts[1:10]],
                         ["suggestion"] * 2 + ["playAudio"] * 5 + ["clearAudio", "playAudio"])
        self.assertEqual(json.loads(texts[9]), malformed)
        self.assertEqual(texts[10], "not json {")
        self.assertGreaterEqual(got[8][1] - placed, 3.3,
                                "the clearAudio is due 300 ms after the answer, 3 s after the call")
        pcm = b"".join(base64.b64decode(json.loads(t)["media"]["payload"]) for t in texts[3:8])
        self.assertEqual(len(pcm), 5 * 320 * 2, "20 ms at the session's 16 kHz")
        self.assertAlmostEqual(frequency(pcm, 16000), 1000, delta=20)
        self.assertAlmostEqual(audioop.rms(pcm, 2), 16384 / 2 ** 0.5, delta=300)
        await ws.close()

    async def test_uplink_audio_is_recorded_in_every_wire_form(self):
        await self.admin("bridge/ws/script", {"call_id": "up-1", "audio": "none", "wire_ack_after_ms": 300})
        ws = await self.connect(self.ws_base + "/ws?callId=up-1&sampleRate=8000")
        acked, held = asyncio.Event(), asyncio.Event()

        async def read():
            async for msg in ws:
                if msg.type == TEXT:
                    {"wireAck": acked, "holdChanged": held}[json.loads(msg.data)["event"]].set()

        reader = asyncio.ensure_future(read())
        # Like the client: JSON "media" until the wireAck, then binary mu-law, and a few 16-bit frames.
        start = time.monotonic()
        for i in range(60):
            pcm = struct.pack("<160h", *(int(12000 * math.sin(2 * math.pi * 1000 * (i * 160 + n) / 8000))
                                         for n in range(160)))
            if not acked.is_set():
                await ws.send_str(json.dumps({"event": "media", "media": {
                    "contentType": "audio/x-l16", "sampleRate": 8000, "payload": base64.b64encode(pcm).decode()}}))
            elif i < 55:
                await ws.send_bytes(bytes([0x56, 1, 1, 0]) + audioop.lin2ulaw(pcm, 2))
            else:
                await ws.send_bytes(bytes([0x56, 1, 0, 0]) + pcm)
            await asyncio.sleep(max(0.0, start + (i + 1) * 0.02 - time.monotonic()))
        await ws.send_bytes(b"junk")
        # A reply on the same socket: everything sent before it has been taken.
        await ws.send_str('{"event":"hold"}')
        await asyncio.wait_for(held.wait(), WAIT_S)

        async with self.http.get(self.urls["admin"] + "bridge/audio?call_id=up-1&kind=ws") as reply:
            audio = await reply.json()
        codecs = audio["codecs"]
        self.assertEqual(sum(codecs.values()), 60)
        self.assertTrue(codecs["json"] >= 5 and codecs["ulaw"] >= 5 and codecs["l16"] == 5, codecs)
        self.assertEqual((audio["sample_rate"], audio["frames"], audio["frame_bytes"], audio["codec"],
                          audio["json_rates"], audio["samples"], audio["bad_frames"]),
                         (8000, 60, [160, 320], "l16", [8000], 60 * 160, 1))
        pcm = base64.b64decode(audio["pcm_b64"])
        self.assertEqual(len(pcm), 60 * 320)
        self.assertAlmostEqual(frequency(pcm, 8000), 1000, delta=20)

        reader.cancel()
        await ws.close()
        session = await self.ended_session("up-1")
        self.assertEqual(session["binary_before_ack"], 0)
        self.assertLessEqual(session["json_media_after_ack"], 1, "at most one crosses the wireAck")
        self.assertEqual(session["uplink"]["frames"], 60)
        self.assertNotIn("pcm_b64", session["uplink"])
        for query, status in (("call_id=nobody&kind=ws", 404), ("call_id=up-1&kind=rtp", 400), ("kind=ws", 400)):
            async with self.http.get(self.urls["admin"] + "bridge/audio?" + query) as reply:
                self.assertEqual(reply.status, status, query)

    # -- scripted calls ------------------------------------------------------------------------

    async def test_scripted_statuses_visibility_and_summary(self):
        own, northwind = await self.agent_tokens()
        # Seconds apart, so that a busy machine still sees each status in turn.
        await self.admin("calls/script", {"call_id": "*", "visible": "owner", "summary": "Wants a callback",
                                          "summary_after_ms": 6000, "statuses": [
                                              {"status": "ringing", "after_ms": 2000},
                                              {"status": "Busy", "after_ms": 6000}]})
        call_id, url = await self.place_call(own, NORTHWIND_NUMBER)
        ws = await self.connect(url)
        self.assertEqual(await self.call_status(call_id, northwind), "initiated")
        self.assertIsNone(await self.call_status(call_id, own), "the own account does not own the call")
        summary = await self.gql("CallSummary", {"id": call_id}, northwind)
        self.assertEqual(summary["data"]["orvix_calls_by_pk"], {"summary": None})

        seen = []

        async def busy():
            status = await self.call_status(call_id, northwind)
            if not seen or seen[-1] != status:
                seen.append(status)
            return status == "Busy"
        await self.eventually(busy, "the Busy status")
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
        own, _ = await self.agent_tokens()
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
        own, northwind = await self.agent_tokens()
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
            msg = await asyncio.wait_for(ws.receive(), WAIT_S)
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


def frequency(pcm, rate):
    """A tone's frequency from its zero crossings."""
    samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm)
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2.0 / (len(samples) / rate)


def own_account(token):
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))["sub"]


if __name__ == "__main__":
    unittest.main()
