#!/usr/bin/python3
"""Self-checks of the media bridge with an aiortc caller. Run inside a private network namespace:

    tests/support/run-in-netns /usr/bin/python3 sandbox/test_bridge.py
"""
import asyncio
import base64
import json
import os
import struct
import sys
import unittest
import warnings

import aiohttp

warnings.filterwarnings("ignore", category=DeprecationWarning)
import audioop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import rtc_session  # noqa: E402  (pins aioice to loopback)
from selftest import WAIT_S, ServerTestCase  # noqa: E402
from aiortc import RTCPeerConnection, RTCRtpSender, RTCSessionDescription  # noqa: E402
from aiortc.mediastreams import MediaStreamError  # noqa: E402


class Caller:
    """A client like the dialer's: one PCMU section, one "control" channel, non-trickle."""

    def __init__(self, audio="tone"):
        self.pc = RTCPeerConnection(rtc_session.peer_configuration())
        self.track = rtc_session.PacedTrack(
            (lambda pts: rtc_session.tone_frame(400, pts)) if audio == "tone" else (lambda pts: rtc_session.SILENCE))
        transceiver = self.pc.addTransceiver(self.track, direction="sendrecv")
        transceiver.setCodecPreferences(
            [c for c in RTCRtpSender.getCapabilities("audio").codecs if c.mimeType == "audio/PCMU"])
        self.channel = self.pc.createDataChannel("control")
        self.opened = asyncio.Event()
        self.messages = asyncio.Queue()
        self.frames = []
        self.channel.on("open", self.opened.set)
        self.channel.on("message", self.messages.put_nowait)
        self.pc.on("track", self._on_track)

    def _on_track(self, track):
        async def read():
            try:
                while True:
                    frame = await track.recv()
                    self.frames.append(bytes(frame.planes[0])[:frame.samples * 2])
            except MediaStreamError:
                pass
        asyncio.ensure_future(read())

    async def offer(self, http, url, fields):
        await self.pc.setLocalDescription(await self.pc.createOffer())
        body = dict(fields, type="offer", sdp=self.pc.localDescription.sdp)
        async with http.post(url, json=body) as reply:
            return reply.status, await reply.json(content_type=None)

    async def connect(self, http, url, fields):
        status, answer = await self.offer(http, url, fields)
        assert status == 200, (status, answer)
        await self.pc.setRemoteDescription(RTCSessionDescription(answer["sdp"], "answer"))
        await asyncio.wait_for(self.opened.wait(), WAIT_S)
        return answer

    async def next_event(self, timeout=WAIT_S):
        return json.loads(await asyncio.wait_for(self.messages.get(), timeout))

    async def reply_to(self, event):
        """The next event but checkpoints, after sending `event`."""
        self.send(event)
        while True:
            reply = await self.next_event()
            if reply["event"] != "checkpoint":
                return reply

    def send(self, event):
        self.channel.send(json.dumps(event, separators=(",", ":")))


AGENT_PHONE = "+919800000001"
OWN_NUMBER = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"


class BridgeTest(ServerTestCase):

    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        await self.admin("reset")
        self.callers = []

    async def asyncTearDown(self):
        for caller in self.callers:
            await caller.pc.close()
        await self.http.close()

    async def admin(self, path, body=None):
        url = self.urls["admin"] + path
        if body is None and path != "reset":
            async with self.http.get(url) as reply:
                return await reply.json()
        async with self.http.post(url, json=body or {}) as reply:
            return await reply.json()

    def caller(self, **kw):
        caller = Caller(**kw)
        self.callers.append(caller)
        return caller

    async def session(self, client_id):
        return next(s for s in (await self.admin("bridge/sessions"))["sessions"] if s["client_id"] == client_id)

    async def closed(self, client_id):
        """The session's record once the bridge has closed it."""
        async def record():
            session = await self.session(client_id)
            return session["state"] == "closed" and session
        return await self.eventually(record, "the session to close")

    async def gql(self, name, variables, token=None):
        headers = {"Authorization": "Bearer " + token} if token else {}
        body = {"query": "mutation %s { x }" % name, "variables": variables}
        async with self.http.post(self.urls["gql"], json=body, headers=headers) as reply:
            return (await reply.json())["data"]

    async def place_call(self):
        """An outbound call of the test agent: (call id, the agent's token)."""
        await self.gql("RegisterV2", {"phone": AGENT_PHONE})
        token = (await self.gql("VerifyOTPV5", {"phone": AGENT_PHONE, "otp": "123456", "version": 1,
                                                "device_id": "dev-1"}))["verifyOTP_v5"]["auth_token"]
        created = (await self.gql("MakeDirectCall", {"number": "+919812345678", "client_token_id": OWN_NUMBER},
                                  token))["OrvixCreateDirectCall"]
        return created["call_id"], token

    async def call_status(self, call_id, token):
        rows = (await self.gql("CallStatus", {"call_id": call_id}, token))["orvix_calls"]
        return rows[0]["call_status"] if rows else None

    async def inbound_call(self):
        return await self.admin("calls/inbound", {"caller": "+919811100000"})

    async def audio(self, call_id, kind):
        async with self.http.get(self.urls["admin"] + "bridge/audio?call_id=%s&kind=%s" % (call_id, kind)) as reply:
            return reply.status, await reply.json()

    def assert_uplink_tone(self, audio, hz, caller):
        """The caller's tone as recorded: 20 ms PCMU frames at the 8 kHz the stream declares,
        none that the caller did not send."""
        self.assertEqual((audio["sample_rate"], audio["codec"], audio["frame_bytes"]), (8000, "pcmu", [160]))
        self.assertEqual(audio["samples"], audio["frames"] * 160)
        self.assertLessEqual(audio["frames"], caller.track.sent)
        pcm = base64.b64decode(audio["pcm_b64"])
        self.assertEqual(len(pcm), audio["samples"] * 2)
        self.assertAlmostEqual(frequency(pcm, 8000), hz, delta=hz * 0.05)

    async def uplink(self, call_id, kind, frames):
        """The recorded uplink of a call once it holds at least `frames` frames."""
        async def enough():
            status, audio = await self.audio(call_id, kind)
            return audio if status == 200 and audio["frames"] >= frames else None
        return await self.eventually(enough, "%d frames of uplink" % frames)

    async def test_ice_hands_out_loopback_stun(self):
        async with self.http.get(self.base + "/webrtc/ice") as reply:
            body = await reply.json()
        port = (await self.admin("bridge/stun"))["port"]
        self.assertEqual(body["ice_servers"][0]["urls"], ["stun:127.0.0.1:%d" % port])
        self.assertGreater(body["ttl_seconds"], 60)

    async def test_stun_binding(self):
        port = (await self.admin("bridge/stun"))["port"]
        loop = asyncio.get_running_loop()
        replies = asyncio.Queue()

        class Client(asyncio.DatagramProtocol):
            def datagram_received(self, data, addr):
                replies.put_nowait(data)

        transport, _ = await loop.create_datagram_endpoint(Client, remote_addr=("127.0.0.1", port))
        mine = transport.get_extra_info("sockname")
        from aioice import stun as aiostun

        transport.sendto(bytes.fromhex("0001 0000 2112a442") + b"0123456789ab")
        message = aiostun.parse_message(await asyncio.wait_for(replies.get(), WAIT_S))
        self.assertEqual(message.attributes["XOR-MAPPED-ADDRESS"], ("127.0.0.1", mine[1]))
        self.assertIn("FINGERPRINT", message.attributes)

        # A classic request (no magic cookie), as libnice sends first.
        classic_id = b"0123456789abcdef"
        transport.sendto(bytes.fromhex("0001 0000") + classic_id)
        reply = await asyncio.wait_for(replies.get(), WAIT_S)
        transport.close()
        self.assertEqual(reply[:2], bytes.fromhex("0101"))
        self.assertEqual(reply[4:20], classic_id)
        self.assertEqual(reply[20:24], bytes.fromhex("0001 0008"))
        self.assertEqual(int.from_bytes(reply[26:28], "big"), mine[1])
        self.assertEqual(reply[28:32], bytes([127, 0, 0, 1]))

    async def test_line_pong_echo_and_records(self):
        caller = self.caller()
        answer = await caller.connect(self.http, self.base + "/webrtc/line", {"call_id": "", "user_id": "u1"})
        self.assertTrue(answer["line_id"])
        self.assertNotIn("a=candidate:", "".join(
            line for line in answer["sdp"].splitlines() if "127.0.0.1" not in line))
        caller.channel.send('{"event":"ping"}')
        self.assertEqual(json.loads(await asyncio.wait_for(caller.messages.get(), WAIT_S)), {"event": "pong"})
        caller.channel.send('{"event":"attach","callId":"c1"}')

        async def echoed():
            session = (await self.admin("bridge/sessions"))["sessions"][0]
            loud = [f for f in caller.frames if audioop.rms(f, 2) > 3000]
            return session["control_in"] and session["rtp_in"] > 20 and len(loud) > 10 and session
        session = await self.eventually(echoed, "echo of the caller's tone")  # it comes back
        self.assertEqual(session["fields"]["user_id"], "u1")
        self.assertEqual(session["control_in"], ['{"event":"attach","callId":"c1"}'])

    async def test_tone_and_push(self):
        await self.admin("fault", {"match": "webrtc:session", "audio": "tone", "tone_hz": 1000, "times": 1})
        caller = self.caller(audio="silence")
        await caller.connect(self.http, self.base + "/webrtc/offer", {"call_id": "c9", "role": "human"})

        async def toned():
            return len(caller.frames) > 10
        await self.eventually(toned, "frames of the tone")
        frame = caller.frames[-1]
        samples = [int.from_bytes(frame[i:i + 2], "little", signed=True) for i in range(0, 320, 2)]
        # 1 kHz at 8 kHz: a period of 8 samples.
        self.assertTrue(all(abs(samples[i] - samples[i + 8]) < 1500 for i in range(150)))
        self.assertGreater(audioop.rms(frame, 2), 8000)
        sent = await self.admin("bridge/send", {"text": '{"event":"attached"}'})
        self.assertEqual(sent["sent"], 1)
        self.assertEqual(await asyncio.wait_for(caller.messages.get(), WAIT_S), '{"event":"attached"}')

    async def test_reject_and_redirect(self):
        await self.admin("fault", {"match": "webrtc:offer", "reject": "already_answered", "times": 1})
        status, body = await self.caller().offer(self.http, self.base + "/webrtc/offer", {"call_id": "c1"})
        self.assertEqual((status, body["error"]), (409, "already_answered"))
        self.assertTrue(body["client_id"])
        self.assertEqual(body["line_id"], "")
        # A refusal that names its ids, as a bridge of another make might.
        await self.admin("fault", {"match": "webrtc:offer", "reject": "busy", "status": 503,
                                   "client_id": "cust-9876543210", "line_id": "line 7", "times": 1})
        status, body = await self.caller().offer(self.http, self.base + "/webrtc/offer", {"call_id": "c1"})
        self.assertEqual((status, body["error"], body["client_id"], body["line_id"]),
                         (503, "busy", "cust-9876543210", "line 7"))

        await self.admin("fault", {"match": "webrtc:offer", "redirect": True, "times": 1})
        caller = self.caller()
        await caller.pc.setLocalDescription(await caller.pc.createOffer())
        body = {"call_id": "c2", "type": "offer", "sdp": caller.pc.localDescription.sdp}
        async with self.http.post(self.base + "/webrtc/offer", json=body, allow_redirects=False) as reply:
            self.assertEqual(reply.status, 307)
            location = reply.headers["Location"]
        async with self.http.post(self.base + location, json=body, allow_redirects=False) as reply:
            self.assertEqual(reply.status, 200)
            self.assertTrue((await reply.json())["sdp"])

    async def test_drop_reorder_vanish(self):
        await self.admin("fault", {"match": "webrtc:session", "audio": "silence", "drop_every": 5,
                                   "reorder_every": 7})
        caller = self.caller()
        await caller.connect(self.http, self.base + "/webrtc/offer", {"call_id": "c3"})

        async def faulted():
            session = (await self.admin("bridge/sessions"))["sessions"][0]
            return session["rtp_dropped"] > 5 and session["rtp_reordered"] > 3
        await self.eventually(faulted, "dropped and reordered packets")
        # A ping is answered until the bridge vanishes, and then no more.
        caller.channel.send('{"event":"ping"}')
        self.assertEqual(await caller.next_event(), {"event": "pong"})
        await self.admin("bridge/update", {"vanish": True})
        caller.channel.send('{"event":"ping"}')
        with self.assertRaises(asyncio.TimeoutError):
            await asyncio.wait_for(caller.messages.get(), 1.5)
        before = (await self.admin("bridge/sessions"))["sessions"][0]["rtp_in"]
        await asyncio.sleep(0.5)
        self.assertEqual((await self.admin("bridge/sessions"))["sessions"][0]["rtp_in"], before)

    # -- call events on the control channel ------------------------------------------------------

    async def test_call_channel_rings_takes_events_and_hangs_up(self):
        # A 16 kHz media URL does not matter to WebRTC: the wire stays PCMU at 8 kHz.
        await self.admin("calls/script", {"sample_rate": 16000, "statuses": [{"status": "in-progress",
                                                                              "after_ms": 800}]})
        call_id, token = await self.place_call()
        caller = self.caller()
        answer = await caller.connect(self.http, self.base + "/webrtc/offer", {"call_id": call_id, "role": "human"})
        other = self.caller()
        await other.connect(self.http, self.base + "/webrtc/offer", {"call_id": "loop-1"})
        self.assertEqual(await caller.next_event(), {"event": "ringback", "active": True})
        self.assertEqual(await caller.next_event(), {"event": "ringback", "active": False})
        self.assertEqual(await caller.next_event(), {"event": "peerJoined", "client_id": "leg-" + call_id[:8]})

        sent = await self.admin("bridge/send", {"call_id": call_id, "event": {"event": "checkpoint"}})
        self.assertEqual(sent, {"ok": True, "sent": 1})
        self.assertEqual(await caller.next_event(), {"event": "checkpoint"})
        self.assertTrue(other.messages.empty(), "the event went to its call only")
        caller.send({"event": "playedStream", "name": "audio"})
        caller.send({"event": "hangup", "reason": "user"})
        session = await self.closed(answer["client_id"])
        self.assertEqual((session["kind"], session["call_id"], session["state"], session["ended_by"]),
                         ("call", call_id, "closed", "hangup"))
        self.assertEqual(session["text_in"], [{"event": "playedStream", "name": "audio"},
                                              {"event": "hangup", "reason": "user"}])
        self.assertGreater(session["rtp_in"], 20)
        self.assertGreater(session["rtp_out"], 20)
        self.assertEqual(await self.call_status(call_id, token), "completed")

    async def test_call_channel_takes_the_ws_opening_and_follows_the_status(self):
        call_id, _ = await self.place_call()
        await self.admin("bridge/ws/script", {"call_id": call_id, "opening": [
            {"event": "peerJoined", "client_id": "p1", "delay_ms": 200}]})
        caller = self.caller()
        answer = await caller.connect(self.http, self.base + "/webrtc/offer", {"call_id": call_id})
        self.assertEqual(await caller.next_event(), {"event": "peerJoined", "client_id": "p1"})
        await self.admin("calls/script", {"call_id": call_id, "statuses": [{"status": "Busy", "after_ms": 0}]})
        self.assertEqual(await caller.next_event(), {"event": "callEnded", "status": "Busy"})
        session = await self.closed(answer["client_id"])
        self.assertEqual((session["state"], session["ended_by"]), ("closed", "status"))
        self.assertEqual([e["event"] for e in session["text_out"]], ["peerJoined", "callEnded"])

    async def test_call_channel_replies_plays_the_timeline_and_records_the_uplink(self):
        call_id = (await self.inbound_call())["call_id"]
        transcript = {"event": "transcript", "speaker": 0, "transcript": "Hi, who is this?", "is_final": False}
        suggestion = {"event": "suggestion", "suggestion_id": "s1", "delta": "Greet them", "is_final": True}
        await self.admin("bridge/ws/script", {"call_id": call_id, "checkpoint_every_ms": 1000, "timeline": [
            {"at_ms": 100, "event": transcript}, {"at_ms": 100, "event": suggestion},
            {"at_ms": 150, "repeat_ms": 20, "count": 3, "tone": {"hz": 1000}}]})
        caller = self.caller()
        answer = await caller.connect(self.http, self.base + "/webrtc/offer", {"call_id": call_id})
        # An inbound call has no answer to wait for: the timeline runs from the channel's opening.
        self.assertEqual([await caller.next_event() for _ in range(2)], [transcript, suggestion])
        tones = [await caller.next_event() for _ in range(3)]
        pcm = b"".join(base64.b64decode(t["media"]["payload"]) for t in tones)
        self.assertEqual(len(pcm), 3 * 160 * 2, "20 ms at 8 kHz, the PCMU rate")
        self.assertAlmostEqual(frequency(pcm, 8000), 1000, delta=40)

        self.assertEqual(await caller.reply_to({"event": "hold"}), {"event": "holdChanged", "held": True})
        self.assertEqual(await caller.reply_to({"event": "setTranscriptionLanguage", "data": {"language": "ta"}}),
                         {"event": "error", "reason": "unsupported_language",
                          "message": 'transcription language "ta" is not supported'})
        self.assertEqual(await caller.reply_to({"event": "startTranscription"}),
                         {"event": "transcriptionStarted", "speaker_id": 0})
        while (await caller.next_event())["event"] != "checkpoint":
            pass
        caller.send({"event": "playedStream", "name": "audio"})

        async def answered():
            session = await self.session(answer["client_id"])
            return session["checkpoints"][0]["name"] and session
        session = await self.eventually(answered, "the checkpoint's answer")
        answered = session["checkpoints"][0]
        self.assertEqual((answered["call_id"], answered["name"]), (call_id, "audio"))
        self.assertAlmostEqual(answered["answered_at_ms"] - answered["sent_at_ms"], answered["round_trip_ms"],
                               delta=5)
        self.assertEqual(session["play_audio_out"], 3)
        self.assertEqual([e["event"] for e in session["text_out"][:2]], ["transcript", "suggestion"])
        audio = await self.uplink(call_id, "call", 51)
        self.assert_uplink_tone(audio, 400, caller)
        session = await self.session(answer["client_id"])
        self.assertEqual(session["uplinks"][0]["frames"], session["rtp_in"])

    # -- the line's attach protocol ----------------------------------------------------------------

    async def test_line_replies_and_records_audio_only_while_attached(self):
        line = self.caller()
        answer = await line.connect(self.http, self.base + "/webrtc/line", {"call_id": "", "user_id": "u1"})
        call_id = (await self.inbound_call())["call_id"]
        transcript = {"event": "transcript", "speaker": 1, "transcript": "Hello", "is_final": True}
        await self.admin("bridge/ws/script", {"call_id": call_id, "replies": {"hold": {"delay_ms": 300}},
                                              "timeline": [{"at_ms": 0, "event": transcript}]})
        async def flowing():
            session = await self.session(answer["client_id"])
            return session["rtp_in"] > 10 and session
        before = await self.eventually(flowing, "the line's audio")
        self.assertEqual(before["uplinks"], [], "no call, nothing recorded")

        line.send({"event": "attach", "call_id": call_id})
        self.assertEqual((await line.next_event())["event"], "attached")
        self.assertEqual(await line.next_event(), transcript)
        started = asyncio.get_running_loop().time()
        self.assertEqual(await line.reply_to({"event": "hold"}), {"event": "holdChanged", "held": True})
        self.assertGreaterEqual(asyncio.get_running_loop().time() - started, 0.3)
        audio = await self.uplink(call_id, "line", 25)
        self.assert_uplink_tone(audio, 400, line)
        self.assertEqual((await self.audio(call_id, "call"))[0], 404, "it never had a call session")

        # After the detach the line still takes audio, but none of it is the call's.
        line.send({"event": "detach"})
        line.send({"event": "ping"})
        self.assertEqual(await line.next_event(), {"event": "pong"})
        frames = (await self.audio(call_id, "line"))[1]["frames"]
        rtp_in = (await self.session(answer["client_id"]))["rtp_in"]

        async def more():
            return (await self.session(answer["client_id"]))["rtp_in"] > rtp_in + 10
        await self.eventually(more, "more audio on the line")
        self.assertEqual((await self.audio(call_id, "line"))[1]["frames"], frames)


    async def test_line_carries_an_attached_call(self):
        line = self.caller()
        answer = await line.connect(self.http, self.base + "/webrtc/line", {"call_id": "", "user_id": "u1"})
        first, second = await self.inbound_call(), await self.inbound_call()

        line.send({"event": "attach", "call_id": first["call_id"], "role": "human", "transcription_language": "hi"})
        self.assertEqual(await line.next_event(), {"event": "attached", "call_id": first["call_id"],
                                                   "client_id": answer["client_id"]})
        sent = await self.admin("bridge/send", {"call_id": first["call_id"], "event": {"event": "checkpoint"}})
        self.assertEqual(sent["sent"], 1)
        # An inbound call has no opening: the injected event is the next message.
        self.assertEqual(await line.next_event(), {"event": "checkpoint"})
        line.send({"event": "playedStream", "name": "audio"})
        ended = await self.admin("bridge/line/call_ended", {"call_id": first["call_id"]})
        self.assertEqual(ended["sent"], 1)
        self.assertEqual(await line.next_event(), {"event": "callEnded", "call_id": first["call_id"]})
        self.assertEqual((await self.admin("bridge/send", {"call_id": first["call_id"], "text": "x"}))["sent"], 0)

        # The next call on the same line: its status ends it, then a hangup completes a third.
        line.send({"event": "attach", "call_id": second["call_id"]})
        self.assertEqual((await line.next_event())["event"], "attached")
        await self.admin("calls/script", {"call_id": second["call_id"], "statuses": [{"status": "no-answer",
                                                                                       "after_ms": 0}]})
        self.assertEqual(await line.next_event(), {"event": "callEnded", "call_id": second["call_id"],
                                                   "status": "no-answer"})
        third = await self.inbound_call()
        line.send({"event": "attach", "call_id": third["call_id"]})
        self.assertEqual((await line.next_event())["event"], "attached")
        self.assertEqual(await self.call_status(third["call_id"], third["owner_token"]), "in-progress")
        line.send({"event": "hangup", "reason": "user"})
        line.send({"event": "detach"})
        line.send({"event": "ping"})
        self.assertEqual(await line.next_event(), {"event": "pong"})
        self.assertEqual(await self.call_status(third["call_id"], third["owner_token"]), "completed")

        session = await self.session(answer["client_id"])
        self.assertEqual((session["kind"], session["state"], session["attached_call_id"], session["detaches"]),
                         ("line", "connected", "", 1))
        self.assertEqual(session["attaches"], [
            {"event": "attach", "call_id": first["call_id"], "role": "human", "transcription_language": "hi"},
            {"event": "attach", "call_id": second["call_id"]}, {"event": "attach", "call_id": third["call_id"]}])
        self.assertIn({"event": "playedStream", "name": "audio"}, session["text_in"])
        listed = (await self.admin("bridge/sessions?call_id=" + second["call_id"]))["sessions"]
        self.assertEqual([s["client_id"] for s in listed], [answer["client_id"]])

    async def test_line_script_rejects_silences_delays_and_holds(self):
        line = self.caller()
        answer = await line.connect(self.http, self.base + "/webrtc/line", {"call_id": "", "user_id": "u1"})
        call = await self.inbound_call()
        attach = {"event": "attach", "call_id": call["call_id"]}

        await self.admin("bridge/line/script", {"attach": "reject"})
        line.send(attach)
        self.assertEqual(await line.next_event(), {"event": "attachRejected", "call_id": call["call_id"],
                                                   "reason": "already_answered"})
        await self.admin("bridge/line/script", {"attach": "silent"})
        line.send(attach)
        line.send({"event": "ping"})
        self.assertEqual(await line.next_event(), {"event": "pong"}, "no answer to the attach")
        self.assertEqual((await self.session(answer["client_id"]))["attached_call_id"], "")
        line.send({"event": "detach"})

        await self.admin("bridge/line/script", {"attach": None, "delay_ms": 400})
        loop = asyncio.get_running_loop()
        started = loop.time()
        line.send(attach)
        self.assertEqual((await line.next_event())["event"], "attached")
        self.assertGreaterEqual(loop.time() - started, 0.4)
        session = await self.session(answer["client_id"])
        self.assertEqual((session["attached_call_id"], session["detaches"], len(session["attaches"])),
                         (call["call_id"], 1, 3))

        # A held answer waits for its release, however long that takes.
        await self.admin("bridge/line/script", {"delay_ms": None, "hold": "attach"})
        line.send(attach)
        line.send({"event": "ping"})
        self.assertEqual(await line.next_event(), {"event": "pong"}, "the attach is held")
        self.assertEqual((await self.session(answer["client_id"]))["attached_call_id"], "")
        await self.admin("release", {"hold": "attach"})
        self.assertEqual((await line.next_event())["event"], "attached")
        for bad, key in (({"attach": "maybe"}, "attach"), ({"hold": ""}, "hold")):
            self.assertIn(key, (await self.admin("bridge/line/script", bad))["error"])


def frequency(pcm, rate):
    """A tone's frequency from its zero crossings."""
    samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm)
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2.0 / (len(samples) / rate)


if __name__ == "__main__":
    unittest.main()
