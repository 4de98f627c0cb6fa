"""The bridge's peer connections (aiortc): one Session per /webrtc/offer call or /webrtc/line line.

Imported on the first offer, not with the bridge: aiortc and PyAV take about half a second of CPU
to load, and most sandboxes never see an offer."""
import asyncio
import audioop
import fractions
import json
import math
import random
import time
import warnings


import aioice.ice
import av
from aiortc import MediaStreamTrack, RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import MediaStreamError
from aiortc.rtp import is_rtcp

from bridge import COMPACT, DEFAULT_REJECT_REASON, FRAME_SAMPLES, LOG_CAP, RATE, SILENCE, _new_id
from call_feed import CALL_END_CLOSE_MS, Feed, Uplink

warnings.filterwarnings("ignore", category=DeprecationWarning, module="audioop")


def _loopback_addresses(use_ipv4=True, use_ipv6=True):
    # aioice leaves 127.0.0.1 out and gathers on every interface; the sandbox wants the opposite.
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = _loopback_addresses


def peer_configuration(ice_servers=None):
    """aiortc falls back to a public STUN server unless it is given a list: give it one."""
    return RTCConfiguration(iceServers=list(ice_servers or []))


def tone_frame(hz, pts):
    """One frame of a sine at half scale, continuous across frames (pts counts samples)."""
    samples = (int(16384 * math.sin(2 * math.pi * hz * (pts + i) / RATE)) for i in range(FRAME_SAMPLES))
    return b"".join(s.to_bytes(2, "little", signed=True) for s in samples)


class PacedTrack(MediaStreamTrack):
    """Outgoing audio: one 20 ms frame of 8 kHz 16-bit mono per call of recv, paced in real time."""

    kind = "audio"

    def __init__(self, next_frame):
        super().__init__()
        self._next_frame = next_frame
        self._start = None
        self._pts = 0
        self.sent = 0  # frames handed out so far

    async def recv(self):
        if self.readyState != "live":
            raise MediaStreamError
        if self._start is None:
            self._start = time.monotonic()
        else:
            self._pts += FRAME_SAMPLES
            wait = self._start + self._pts / RATE - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
        frame = av.AudioFrame(format="s16", layout="mono", samples=FRAME_SAMPLES)
        frame.planes[0].update(self._next_frame(self._pts))
        frame.pts = self._pts
        frame.sample_rate = RATE
        frame.time_base = fractions.Fraction(1, RATE)
        self.sent += 1
        return frame


def _parsed(text):
    """A received or sent text as the admin API lists it: parsed when it is JSON."""
    try:
        value = json.loads(text)
    except ValueError:
        return text
    return text if value is None else value


def _log(entries, item):
    if len(entries) < LOG_CAP:
        entries.append(item)


class Session:
    """One peer connection: an /webrtc/offer call or an /webrtc/line line."""

    def __init__(self, kind, fields, options, sandbox=None, hub=None, bridge=None):
        self.kind = kind
        self.client_id = _new_id("cl-")
        self.line_id = _new_id("ln-") if kind == "line" else ""
        self.fields = fields
        self.options = options
        self.sandbox = sandbox  # the sandbox State (self.state is the connection's)
        self.hub = hub
        self.bridge = bridge
        self.call_id = str(fields.get("call_id") or "") if kind == "call" else ""
        self.feed = None
        self.ended_by = None
        self.attached_call_id = ""
        self.attaches = []
        self.detaches = 0
        self._attach_task = None
        self.text_in = []
        self.text_out = []
        self.play_audio_out = 0
        # Checkpoint round trips, written by the feeds (a line's span its attachments).
        self.record = {}
        # Uplink audio: a per-call session's whole life, a line's one per attachment.
        self.uplink = Uplink(self.call_id, "call", RATE) if kind == "call" else None
        self.uplinks = [self.uplink] if kind == "call" else []
        self.pc = RTCPeerConnection(peer_configuration())
        self.channel = None
        self.state = "new"
        self.vanished = False
        self.closed = False
        self.offer_sdp = ""
        self.answer_sdp = ""
        self.echo = []
        self.rtp_in = 0
        self.rtp_out = 0
        self.rtp_dropped = 0
        self.rtp_reordered = 0
        self.control_in = []
        self.pings = 0
        self.pongs = 0
        self._held = None
        self._tasks = set()
        self._random = random.Random(self.client_id)

    # -- set-up -----------------------------------------------------------------------------

    async def answer(self, offer_sdp):
        self.offer_sdp = offer_sdp
        if self.options["strip_offer_candidates"]:
            offer_sdp = "\r\n".join(
                line for line in offer_sdp.splitlines() if not line.strip().startswith("a=candidate"))
            offer_sdp += "\r\n"
        pc = self.pc
        pc.on("connectionstatechange", self._on_state)
        pc.on("datachannel", self._on_channel)
        pc.on("track", self._on_track)
        await pc.setRemoteDescription(RTCSessionDescription(offer_sdp, "offer"))
        for transceiver in pc.getTransceivers():
            if transceiver.kind == "audio":
                pc.addTrack(PacedTrack(self._next_frame))
                break
        await pc.setLocalDescription(await pc.createAnswer())
        for transceiver in pc.getTransceivers():
            if transceiver.kind == "audio":
                self._hook_rtp(transceiver)
                self._close_with_peer(transceiver.sender.transport)
        self.answer_sdp = pc.localDescription.sdp
        return self.answer_sdp

    def _close_with_peer(self, dtls):
        # aiortc keeps a connection "connected" after the peer's close_notify until ICE consent
        # runs out (~30 s); a real bridge lets the session go at once.
        @dtls.on("statechange")
        async def on_dtls_state():
            if dtls.state in ("closed", "failed"):
                await self.close()

    def _hook_rtp(self, transceiver):
        receiver = transceiver.receiver
        handle_in = receiver._handle_rtp_packet

        async def counted_in(packet, arrival_time_ms):
            if self.vanished:
                return
            if packet.payload_type == 0:
                self.rtp_in += 1
                if self.uplink is not None:
                    self.uplink.add("pcmu", packet.payload)
                if self.options["audio"] == "echo" and len(self.echo) < 50:
                    self.echo.append(audioop.ulaw2lin(packet.payload, 2))
            await handle_in(packet, arrival_time_ms)

        receiver._handle_rtp_packet = counted_in

        dtls = transceiver.sender.transport
        send_out = dtls._send_rtp

        async def shaped_out(data):
            if self.vanished:
                return
            if is_rtcp(data) or len(data) < 12 or (data[1] & 0x7F) != 0:
                await send_out(data)
                return
            if self.options["audio"] == "none":
                return
            self.rtp_out += 1
            n = self.rtp_out
            drop_every = int(self.options["drop_every"] or 0)
            drop_pct = float(self.options["drop_pct"] or 0)
            if (drop_every > 0 and n % drop_every == 0) or (
                    drop_pct > 0 and self._random.uniform(0, 100) < drop_pct):
                self.rtp_dropped += 1
                return
            if self._held is not None:
                held, self._held = self._held, None
                await send_out(data)
                await send_out(held)
                return
            reorder_every = int(self.options["reorder_every"] or 0)
            if reorder_every > 0 and n % reorder_every == 0:
                # Held back and sent right after the next packet.
                self._held = data
                self.rtp_reordered += 1
                return
            await send_out(data)

        dtls._send_rtp = shaped_out

    # -- media and control --------------------------------------------------------------------

    def _next_frame(self, pts):
        audio, hz = self.options["audio"], self.options["tone_hz"]
        if self.kind == "line" and self.attached_call_id and self.hub is not None:
            # While a call is attached the line carries that call's audio, as its script names it.
            script = self.hub.script_for(self.attached_call_id)
            audio = script.get("audio") or audio
            hz = script.get("tone_hz") or hz
        if audio == "echo" and self.echo:
            frame = self.echo.pop(0)
            return frame[:len(SILENCE)].ljust(len(SILENCE), b"\0")
        if audio == "tone":
            return tone_frame(float(hz or 1000), pts)
        return SILENCE

    def _on_track(self, track):
        # Audio is taken off the wire (echo, counters); the decoded copy is only drained.
        async def drain():
            try:
                while True:
                    await track.recv()
            except MediaStreamError:
                pass

        self._spawn(drain())

    def _on_channel(self, channel):
        self.channel = channel
        channel.on("message", self._on_message)
        if self.kind == "call" and self.feed is None:
            # The channel is open when aiortc announces it: the opening can go out now.
            self.feed = self._new_feed(self.call_id, on_line=False)
            self._spawn(self.feed.start())

    def _on_message(self, message):
        if self.vanished or not isinstance(message, str):
            return
        parsed = _parsed(message)
        if isinstance(parsed, dict) and parsed.get("event") == "ping":
            self.pings += 1
            if self.options["pong"]:
                self.pongs += 1
                self.channel.send(json.dumps({"event": "pong"}, separators=COMPACT))
            return
        if len(self.control_in) < 500:
            self.control_in.append(message)
        _log(self.text_in, parsed)
        if not isinstance(parsed, dict):
            return
        name = parsed.get("event")
        if self.kind == "line" and name == "attach":
            self._attach(parsed)
        elif self.kind == "line" and name == "detach":
            self.detaches += 1
            self._end_attachment()
        elif self.feed is not None:
            self.feed.on_event(parsed)

    # -- calls on the channel ----------------------------------------------------------------

    def ws_script(self, call_id):
        """The call's media WebSocket script, which the data channel follows as well."""
        return self.hub.script_for(call_id) if self.hub is not None and call_id else {}

    def _new_feed(self, call_id, on_line):
        async def send_event(event):
            return self.send_event(event)

        async def send_text(text):
            return self.send(text)

        return Feed(self.sandbox, call_id, self.ws_script(call_id), send_event, send_text, self.call_over,
                    RATE, self.record, on_line=on_line)

    def carries(self, call_id):
        return bool(call_id) and call_id == (self.attached_call_id if self.kind == "line" else self.call_id)

    def _attach(self, message):
        _log(self.attaches, message)
        # A new attach replaces whatever the line carried or was about to carry.
        self._end_attachment()
        script = dict(self.bridge.line_script) if self.bridge is not None else {}
        mode = script.get("attach") or "attach"
        if mode == "silent":
            return
        call_id = message.get("call_id")
        self._attach_task = self._spawn(self._answer_attach(
            mode, call_id if isinstance(call_id, str) else "", script))

    async def _answer_attach(self, mode, call_id, script):
        if script.get("delay_ms"):
            await asyncio.sleep(script["delay_ms"] / 1000.0)
        if script.get("hold"):
            await self.sandbox.held(script["hold"])
        self._attach_task = None
        if mode == "reject" or not call_id:
            reason = script.get("reason", DEFAULT_REJECT_REASON) if call_id else "no call_id"
            self.send_event({"event": "attachRejected", "call_id": call_id, "reason": reason})
            return
        self.send_event({"event": "attached", "call_id": call_id, "client_id": self.client_id})
        self.attached_call_id = call_id
        self.uplink = Uplink(call_id, "line", RATE)
        self.uplinks.append(self.uplink)
        self.feed = self._new_feed(call_id, on_line=True)
        await self.feed.start()

    def _end_attachment(self):
        if self._attach_task is not None:
            self._attach_task.cancel()
            self._attach_task = None
        if self.feed is not None:
            self.feed.stop()
            self.feed = None
        self.attached_call_id = ""
        self.uplink = None

    def call_over(self, feed, how):
        """The call the feed carries has ended (status or hangup)."""
        if feed is not self.feed:
            return
        if self.kind == "line":
            self._end_attachment()
            return
        feed.stop()
        if self.ended_by is None:
            self.ended_by = how
            self._spawn(self._close_after(CALL_END_CLOSE_MS / 1000.0))

    def end_line_call(self):
        """Admin: tells the desktop the attached call ended; the line stays up."""
        call_id = self.attached_call_id
        if not call_id:
            return False
        sent = self.send_event({"event": "callEnded", "call_id": call_id})
        self._end_attachment()
        return sent

    async def _on_state(self):
        self.state = self.pc.connectionState
        if self.state == "connected" and self.options["vanish_after_ms"]:
            async def vanish_later(delay_ms):
                await asyncio.sleep(delay_ms / 1000.0)
                self.vanish()

            self._spawn(vanish_later(float(self.options["vanish_after_ms"])))
        elif self.state in ("failed", "closed"):
            await self.close()

    def send(self, text):
        if self.channel is None or self.channel.readyState != "open" or self.vanished:
            return False
        self.channel.send(text)
        parsed = _parsed(text)
        if isinstance(parsed, dict) and parsed.get("event") == "playAudio":
            # Audio can come 50 times a second: counted, not logged.
            self.play_audio_out += 1
            return True
        _log(self.text_out, parsed)
        if isinstance(parsed, dict) and self.feed is not None:
            self.feed.note_sent(parsed)
        return True

    def send_event(self, event):
        return self.send(json.dumps(event, separators=COMPACT))

    def vanish(self):
        """Goes silent without a word: no DTLS alert, no SCTP abort, no packet either way."""
        if self.vanished or self.closed:
            return
        self.vanished = True
        for protocol in self._ice_protocols():
            protocol.datagram_received = lambda data, addr: None
            protocol.send_stun = lambda message, addr: None

            async def discard(data, addr):
                return None

            protocol.send_data = discard
        # Whatever is left of the connection ends unseen, once consent checks have run out.
        self._spawn(self._close_after(60))

    def _ice_protocols(self):
        protocols = []
        for transceiver in self.pc.getTransceivers():
            dtls = transceiver.sender.transport
            if dtls is not None:
                protocols += dtls.transport._connection._protocols
        if self.pc.sctp is not None:
            protocols += self.pc.sctp.transport.transport._connection._protocols
        return list({id(p): p for p in protocols}.values())

    async def _close_after(self, seconds):
        await asyncio.sleep(seconds)
        await self.close()

    async def close(self):
        if self.closed:
            return
        self.closed = True
        self.state = "closed"
        if self.kind == "line":
            self._end_attachment()
        elif self.feed is not None:
            self.feed.stop()
        current = asyncio.current_task()
        for task in list(self._tasks):
            if task is not current:
                task.cancel()
        await self.pc.close()

    def _spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self._tasks.add(task)
        task.add_done_callback(self._tasks.discard)
        return task

    def describe(self):
        line = self.kind == "line"
        return {
            "kind": self.kind,
            "call_id": self.attached_call_id if line else self.call_id,
            "client_id": self.client_id,
            "line_id": self.line_id,
            "fields": self.fields,
            "options": self.options,
            "state": self.state,
            "vanished": self.vanished,
            "channel_open": self.channel is not None and self.channel.readyState == "open",
            "rtp_in": self.rtp_in,
            "rtp_out": self.rtp_out,
            "rtp_dropped": self.rtp_dropped,
            "rtp_reordered": self.rtp_reordered,
            "pings": self.pings,
            "pongs": self.pongs,
            "control_in": self.control_in,
            "text_in": self.text_in,
            "text_out": self.text_out,
            "play_audio_out": self.play_audio_out,
            "checkpoints": self.record.get("checkpoints", []),
            "played_without_checkpoint": self.record.get("played_without_checkpoint", 0),
            "uplinks": [u.describe() for u in self.uplinks],
            "ended_by": None if line else self.ended_by,
            "attached_call_id": self.attached_call_id if line else None,
            "attaches": self.attaches if line else None,
            "detaches": self.detaches if line else None,
            "offer_sdp": self.offer_sdp,
            "answer_sdp": self.answer_sdp,
        }
