"""The media bridge, WebRTC side (aiortc): ICE servers, per-call offers and the agent's line.

Every peer connection answers one PCMU audio section and the "control" data channel. It echoes
the caller's audio back (or plays a tone, silence or nothing), answers {"event":"ping"} with
{"event":"pong"}, and can be scripted through the usual /_sandbox/fault mechanism:

  {"match": "webrtc:offer" | "webrtc:line", "reject": "already_answered"}   error reply (409)
  {"match": "webrtc:offer" | "webrtc:line", "redirect": true | "<location>"} 307 to a twin path
  {"match": "webrtc:session", <session options>}                            options of new sessions

"times" limits a fault as everywhere else; plain path faults ("/webrtc/ice", "/webrtc/offer",
"/webrtc/line": status, body, delay_ms, drop, stall) work as for every other endpoint.

Session options (SESSION_DEFAULTS): audio "echo" | "tone" | "silence" | "none", tone_hz,
drop_every / drop_pct / reorder_every (outgoing RTP), pong (answer pings), vanish_after_ms (go
silent that long after connecting), strip_offer_candidates (ignore the caller's candidates, so
ICE can only fail when the caller also drops the answer's).

Admin, under /_sandbox/bridge/: GET sessions; GET stun; POST update {"client_id"?, options...,
"vanish": true, "close": true}; POST send {"client_id"?, "text"}.

ICE is pinned to 127.0.0.1 and the peers get no ICE servers but the sandbox's own loopback STUN
server: nothing here ever reaches another host.
"""
import asyncio
import audioop
import fractions
import json
import math
import random
import secrets
import time
import warnings

from aiohttp import web

import aioice.ice
import av
from aiortc import MediaStreamTrack, RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import MediaStreamError
from aiortc.rtp import is_rtcp

import stun

warnings.filterwarnings("ignore", category=DeprecationWarning, module="audioop")


def _loopback_addresses(use_ipv4=True, use_ipv6=True):
    # aioice leaves 127.0.0.1 out and gathers on every interface; the sandbox wants the opposite.
    return ["127.0.0.1"] if use_ipv4 else []


aioice.ice.get_host_addresses = _loopback_addresses

RATE = 8000
FRAME_SAMPLES = 160
SILENCE = bytes(FRAME_SAMPLES * 2)
ICE_TTL_SECONDS = 3600
ADMIN = "/_sandbox/bridge/"
KEY = "bridge"

SESSION_DEFAULTS = {
    "audio": "echo",
    "tone_hz": 1000,
    "drop_every": 0,
    "drop_pct": 0,
    "reorder_every": 0,
    "pong": True,
    "vanish_after_ms": 0,
    "strip_offer_candidates": False,
}

COMPACT = (",", ":")


def _new_id(prefix):
    return prefix + secrets.token_hex(6)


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
        return frame


class Session:
    """One peer connection: an /webrtc/offer call or an /webrtc/line line."""

    def __init__(self, kind, fields, options):
        self.kind = kind
        self.client_id = _new_id("cl-")
        self.line_id = _new_id("ln-") if kind == "line" else ""
        self.fields = fields
        self.options = options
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
        self.answer_sdp = pc.localDescription.sdp
        return self.answer_sdp

    def _hook_rtp(self, transceiver):
        receiver = transceiver.receiver
        handle_in = receiver._handle_rtp_packet

        async def counted_in(packet, arrival_time_ms):
            if self.vanished:
                return
            if packet.payload_type == 0:
                self.rtp_in += 1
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
        audio = self.options["audio"]
        if audio == "echo" and self.echo:
            frame = self.echo.pop(0)
            return frame[:len(SILENCE)].ljust(len(SILENCE), b"\0")
        if audio == "tone":
            return tone_frame(float(self.options["tone_hz"] or 1000), pts)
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

        @channel.on("message")
        def on_message(message):
            if self.vanished or not isinstance(message, str):
                return
            try:
                parsed = json.loads(message)
            except ValueError:
                parsed = None
            if isinstance(parsed, dict) and parsed.get("event") == "ping":
                self.pings += 1
                if self.options["pong"]:
                    self.pongs += 1
                    channel.send(json.dumps({"event": "pong"}, separators=COMPACT))
                return
            if len(self.control_in) < 500:
                self.control_in.append(message)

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
        return True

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
        current = asyncio.current_task()
        for task in list(self._tasks):
            if task is not current:
                task.cancel()
        await self.pc.close()

    def _spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self._tasks.add(task)
        task.add_done_callback(self._tasks.discard)

    def describe(self):
        return {
            "kind": self.kind,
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
            "offer_sdp": self.offer_sdp,
            "answer_sdp": self.answer_sdp,
        }


class Bridge:
    """The sessions of one sandbox state; a reset starts a new one and ends the old calls."""

    def __init__(self):
        self.sessions = []


class Holder:
    """Per application: the STUN server and every Bridge made since start."""

    def __init__(self):
        self.stun = None
        self.bridges = []

    def current(self, state):
        bridge = state.sessions.get(KEY)
        if bridge is None:
            for old in self.bridges:
                for session in old.sessions:
                    asyncio.ensure_future(session.close())
            self.bridges = []
            bridge = state.sessions[KEY] = Bridge()
            self.bridges.append(bridge)
        return bridge

    async def close_all(self):
        for bridge in self.bridges:
            for session in bridge.sessions:
                await session.close()
        self.bridges = []


def _holder(request):
    return request.app[KEY]


def _bridge(request):
    return _holder(request).current(request.app["state"])


def _reply(sdp="", client_id="", line_id="", error="", status=200):
    return web.json_response(
        {"sdp": sdp, "client_id": client_id, "line_id": line_id, "error": error}, status=status)


# -- public endpoints ---------------------------------------------------------------------------


async def webrtc_ice(request):
    port = _holder(request).stun.port
    return web.json_response({
        "ttl_seconds": ICE_TTL_SECONDS,
        "ice_servers": [{"urls": ["stun:127.0.0.1:%d" % port], "username": "", "credential": ""}],
    })


async def webrtc_offer(request):
    kind = "line" if request.path.endswith("/line") else "offer"
    state = request.app["state"]
    bridge = _bridge(request)

    fault = state.take_fault("webrtc:" + kind) or {}
    if fault.get("redirect"):
        target = fault["redirect"]
        if not isinstance(target, str):
            target = "/webrtc/relocated/" + kind
        raise web.HTTPTemporaryRedirect(target)

    try:
        body = json.loads(await request.text())
    except ValueError:
        body = None
    if not isinstance(body, dict) or body.get("type") != "offer" or not body.get("sdp"):
        return _reply(error="bad offer", status=400)
    fields = {k: v for k, v in body.items() if k not in ("sdp", "type")}

    if fault.get("reject"):
        return _reply(client_id=_new_id("cl-"), error=fault["reject"], status=fault.get("status", 409))

    options = dict(SESSION_DEFAULTS)
    scripted = state.take_fault("webrtc:session") or {}
    options.update({k: v for k, v in scripted.items() if k in SESSION_DEFAULTS})
    session = Session(kind, fields, options)
    bridge.sessions.append(session)
    try:
        sdp = await session.answer(body["sdp"])
    except Exception as e:  # aiortc raises a variety of errors on a garbled offer
        await session.close()
        return _reply(client_id=session.client_id, error="bad offer: %s" % e, status=400)
    return _reply(sdp=sdp, client_id=session.client_id, line_id=session.line_id)


# -- admin --------------------------------------------------------------------------------------


def _selected(request, body):
    client_id = body.get("client_id")
    return [s for s in _bridge(request).sessions
            if not s.closed and (client_id is None or s.client_id == client_id)]


async def admin_sessions(request):
    return web.json_response({"sessions": [s.describe() for s in _bridge(request).sessions]})


async def admin_stun(request):
    server = _holder(request).stun
    return web.json_response({"port": server.port, "requests": server.requests})


async def admin_update(request):
    body = await request.json()
    sessions = _selected(request, body)
    for session in sessions:
        session.options.update({k: v for k, v in body.items() if k in SESSION_DEFAULTS})
        if body.get("vanish"):
            session.vanish()
        if body.get("close"):
            await session.close()
    return web.json_response({"ok": True, "sessions": len(sessions)})


async def admin_send(request):
    body = await request.json()
    sent = sum(1 for s in _selected(request, body) if s.send(body.get("text", "")))
    return web.json_response({"ok": True, "sent": sent})


_running_stun = None


def stun_address():
    """"host:port" of the running STUN server: the client's last-resort server in the sandbox."""
    return "127.0.0.1:%d" % _running_stun.port


async def _start_stun(app):
    global _running_stun
    app[KEY].stun = _running_stun = await stun.start()


async def _stop(app):
    await app[KEY].close_all()
    if app[KEY].stun is not None:
        app[KEY].stun.close()


def add_routes(app):
    app[KEY] = Holder()
    app.on_startup.append(_start_stun)
    app.on_shutdown.append(_stop)
    app.router.add_get("/webrtc/ice", webrtc_ice)
    for path in ("/webrtc/offer", "/webrtc/line", "/webrtc/relocated/offer", "/webrtc/relocated/line"):
        app.router.add_post(path, webrtc_offer)
    app.router.add_get(ADMIN + "sessions", admin_sessions)
    app.router.add_get(ADMIN + "stun", admin_stun)
    app.router.add_post(ADMIN + "update", admin_update)
    app.router.add_post(ADMIN + "send", admin_send)
