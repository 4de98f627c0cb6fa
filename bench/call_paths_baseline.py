#!/usr/bin/python3
"""Baseline for bench_call_paths: an aiortc client doing, step for step, the network work the
dialer's call controller does against the sandbox. It stays up for the whole benchmark (so its
first call is its process's first, like the controller's) and takes one JSON command per line on
stdin, answering each with one JSON line on stdout:

  {"cmd": "dial", "token", "token_id", "number", "calls"}
      per call: the GraphQL create-call request, then the offer (PCMU + "control" channel,
      non-trickle) POSTed to /webrtc/offer for that call id; timed to connected, to the first RTP
      packet and to the first frame out of aiortc's receiver; then the hangup on the channel.
  {"cmd": "line", "user_id", "owner", "calls"}
      opens a line (/webrtc/line, ping until the first pong), then per call an inbound call
      (/_sandbox/calls/inbound) attached over the line's channel, timed to "attached"; closes it.
  {"cmd": "fallback", "token", "token_id", "number", "watchdog_ms", "extension_ms"}
      per-call WebRTC that cannot connect (the bridge ignores the offer's candidates, the answer's
      are dropped here), the controller's watchdog rule (the extension applies once an offer went
      out), then the media WebSocket with "replaces"; timed to open and to the first audio frame.
  {"cmd": "cpu", "path": "ws" | "webrtc" | "line", "seconds", ...}
      one call receiving the bridge's audio; this process's CPU over the window.
  {"cmd": "quit"}

The ICE list is handled like the controller's cache: fetched once at start-up (its prefetch),
reused while fresh (the list's ttl less a minute), fetched again at connect time once stale.

    /usr/bin/python3 bench/call_paths_baseline.py <base URL> <GraphQL URL>
"""
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)

import argparse  # noqa: E402
import asyncio  # noqa: E402
import audioop  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402
import resource  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
from urllib.parse import parse_qsl, urlencode, urlsplit, urlunsplit  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sandbox"))

import aiohttp  # noqa: E402
import rtc_session  # noqa: E402  (pins aioice to 127.0.0.1)
from aiortc import (  # noqa: E402
    RTCConfiguration, RTCIceServer, RTCPeerConnection, RTCRtpSender, RTCSessionDescription)
from aiortc.mediastreams import MediaStreamError  # noqa: E402

COMPACT = (",", ":")
MAKE_DIRECT_CALL = (
    "query MakeDirectCall($number: String!, $client_token_id: uuid!) { "
    "OrvixCreateDirectCall(request: { number: $number, client_token_id: $client_token_id }) "
    "{ status call_id message websocket } }")
PING_INTERVAL_S = 10


def cpu_seconds():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime


def since_ms(start, at):
    return None if at is None else round((at - start) * 1000, 1)


def media_url(websocket):
    """The create-call reply's media URL as the dialer opens it (role, language, binary mu-law)."""
    parts = urlsplit(websocket.replace("/ws/?", "/ws?"))
    query = [(k, v) for k, v in parse_qsl(parts.query)
             if k not in ("role", "transcriptionLanguage", "wire", "codec")]
    query += [("role", "human"), ("transcriptionLanguage", "hi"), ("wire", "bin"), ("codec", "ulaw")]
    return urlunsplit((parts.scheme, parts.netloc, parts.path, urlencode(query), ""))


def offer_url(url):
    parts = urlsplit(url)
    return urlunsplit(("https" if parts.scheme == "wss" else "http", parts.netloc, "/webrtc/offer", "", ""))


def offer_extras(url):
    query = dict(parse_qsl(urlsplit(url).query))
    extras = {"role": query.get("role", ""), "transcription_language": query.get("transcriptionLanguage", ""),
              "agent_id": query.get("agentId", "")}
    return {k: v for k, v in extras.items() if v}


class IceCache:
    def __init__(self, http, base):
        self.http = http
        self.base = base
        self.servers = None
        self.fresh_until = 0.0
        self.fetches = 0

    async def fetch(self):
        self.fetches += 1
        async with self.http.get(self.base + "/webrtc/ice") as reply:
            listed = await reply.json()
        ttl = listed.get("ttl_seconds")
        life = 240 if not isinstance(ttl, int) or ttl < 0 else max(0, ttl - 60)
        self.servers = [RTCIceServer(urls=s["urls"], username=s.get("username") or None,
                                     credential=s.get("credential") or None)
                        for s in listed.get("ice_servers", [])]
        self.fresh_until = time.monotonic() + life

    async def get(self):
        if self.servers is None or time.monotonic() >= self.fresh_until:
            await self.fetch()
        return list(self.servers)


class Peer:
    """One peer connection shaped like the dialer's: PCMU send-receive and a "control" channel."""

    def __init__(self, servers):
        self.pc = RTCPeerConnection(RTCConfiguration(iceServers=servers))
        self.connected_at = None
        self.failed_at = None
        self.first_rtp_at = None
        self.first_frame_at = None
        self.rtp = 0
        self.frames = 0
        self.client_id = ""
        self.connected = asyncio.Event()
        self.first_frame = asyncio.Event()
        self.first_rtp = asyncio.Event()
        self.opened = asyncio.Event()
        self.waiters = {}  # (event, call_id) -> (future)
        self.tasks = set()

        @self.pc.on("connectionstatechange")
        def on_state():
            if self.pc.connectionState == "connected" and self.connected_at is None:
                self.connected_at = time.perf_counter()
                self.connected.set()
            elif self.pc.connectionState == "failed" and self.failed_at is None:
                self.failed_at = time.perf_counter()

        transceiver = self.pc.addTransceiver("audio", direction="sendrecv")
        transceiver.setCodecPreferences(
            [c for c in RTCRtpSender.getCapabilities("audio").codecs if c.mimeType == "audio/PCMU"])
        receiver = transceiver.receiver
        handle = receiver._handle_rtp_packet

        async def counted(packet, arrival_time_ms):
            if packet.payload_type == 0:
                self.rtp += 1
                if self.first_rtp_at is None:
                    self.first_rtp_at = time.perf_counter()
                    self.first_rtp.set()
            await handle(packet, arrival_time_ms)

        receiver._handle_rtp_packet = counted

        self.channel = self.pc.createDataChannel("control")
        self.channel.on("open", self.opened.set)
        self.channel.on("message", self.on_message)

        @self.pc.on("track")
        def on_track(track):
            self.spawn(self.drain(track))

    async def drain(self, track):
        try:
            while True:
                frame = await track.recv()
                self.frames += 1
                if self.first_frame_at is None:
                    self.first_frame_at = time.perf_counter()
                    self.first_frame.set()
                # The PCM handed on, as the dialer's transport hands on each frame.
                frame.to_ndarray()
        except MediaStreamError:
            pass

    def on_message(self, message):
        if not isinstance(message, str):
            return
        try:
            event = json.loads(message)
        except ValueError:
            return
        if not isinstance(event, dict):
            return
        key = (event.get("event"), event.get("call_id"))
        for wanted in (key, (event.get("event"), None)):
            waiter = self.waiters.pop(wanted, None)
            if waiter is not None and not waiter.done():
                waiter.set_result(time.perf_counter())

    def expect(self, event, call_id=None):
        future = asyncio.get_running_loop().create_future()
        self.waiters[(event, call_id)] = future
        return future

    def send(self, event):
        if self.channel.readyState == "open":
            self.channel.send(json.dumps(event, separators=COMPACT))

    async def offer(self, http, url, fields, drop_answer_candidates=False):
        # aiortc gathers every candidate before it sets the offer: the offer is non-trickle.
        await self.pc.setLocalDescription(await self.pc.createOffer())
        body = dict(fields, type="offer", sdp=self.pc.localDescription.sdp)
        async with http.post(url, json=body) as reply:
            answer = await reply.json()
        self.client_id = answer.get("client_id", "")
        sdp = answer["sdp"]
        if drop_answer_candidates:
            sdp = "\r\n".join(l for l in sdp.splitlines() if not l.startswith("a=candidate")) + "\r\n"
        await self.pc.setRemoteDescription(RTCSessionDescription(sdp, "answer"))

    def spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self.tasks.add(task)
        task.add_done_callback(self.tasks.discard)

    async def close(self):
        for task in list(self.tasks):
            task.cancel()
        await self.pc.close()


class Worker:
    def __init__(self, http, base, gql):
        self.http = http
        self.base = base
        self.gql = gql
        self.ice = IceCache(http, base)
        self.closing = set()

    async def admin(self, path, body):
        async with self.http.post(self.base + "/_sandbox/" + path, json=body) as reply:
            return await reply.json()

    async def create_call(self, cmd):
        variables = {"number": cmd["number"], "client_token_id": cmd["token_id"]}
        headers = {"Authorization": "Bearer " + cmd["token"]}
        async with self.http.post(self.gql, json={"query": MAKE_DIRECT_CALL, "variables": variables},
                                  headers=headers) as reply:
            created = (await reply.json())["data"]["OrvixCreateDirectCall"]
        return created["call_id"], media_url(created["websocket"])

    def close_later(self, peer):
        # The dialer hands a closing peer to a worker thread; nothing waits for it here either.
        task = asyncio.ensure_future(peer.close())
        self.closing.add(task)
        task.add_done_callback(self.closing.discard)

    async def hang_up(self, peer):
        peer.send({"event": "hangup", "reason": "user"})
        await asyncio.sleep(0.05)
        self.close_later(peer)

    async def dial(self, cmd):
        results = []
        fetches = self.ice.fetches
        for _ in range(int(cmd.get("calls", 1))):
            start = time.perf_counter()
            call_id, url = await self.create_call(cmd)
            created = time.perf_counter()
            peer = Peer(await self.ice.get())
            await peer.offer(self.http, offer_url(url), dict(offer_extras(url), call_id=call_id))
            await asyncio.wait_for(peer.connected.wait(), 10)
            await asyncio.wait_for(peer.first_frame.wait(), 10)
            results.append({"created_ms": since_ms(start, created),
                            "connected_ms": since_ms(start, peer.connected_at),
                            "first_rtp_ms": since_ms(start, peer.first_rtp_at),
                            "first_frame_ms": since_ms(start, peer.first_frame_at)})
            await self.hang_up(peer)
            await asyncio.sleep(0.02)
        return {"calls": results, "ice_fetches": self.ice.fetches - fetches}

    async def open_line(self, user_id):
        start = time.perf_counter()
        peer = Peer(await self.ice.get())
        pong = peer.expect("pong")
        await peer.offer(self.http, self.base + "/webrtc/line", {"user_id": user_id})
        await asyncio.wait_for(peer.opened.wait(), 10)
        peer.send({"event": "ping"})
        ready = await asyncio.wait_for(pong, 10)

        async def ping():
            while True:
                await asyncio.sleep(PING_INTERVAL_S)
                peer.send({"event": "ping"})

        peer.spawn(ping())
        return peer, since_ms(start, peer.connected_at), since_ms(start, ready)

    async def inbound(self, cmd):
        created = await self.admin("calls/inbound", {"owner": cmd["owner"], "caller": "+919876501234"})
        return created["call_id"]

    async def attach(self, peer, call_id):
        attached = peer.expect("attached", call_id)
        start = time.perf_counter()
        peer.send({"event": "attach", "call_id": call_id, "role": "human", "transcription_language": "hi"})
        return since_ms(start, await asyncio.wait_for(attached, 5))

    async def line(self, cmd):
        fetches = self.ice.fetches
        peer, connected, ready = await self.open_line(cmd["user_id"])
        attaches = []
        for _ in range(int(cmd.get("calls", 1))):
            call_id = await self.inbound(cmd)
            attaches.append(await self.attach(peer, call_id))
            peer.send({"event": "hangup", "reason": "user"})
            await asyncio.sleep(0.05)
        await peer.close()
        return {"connected_ms": connected, "ready_ms": ready, "attach_ms": attaches,
                "ice_fetches": self.ice.fetches - fetches}

    async def fallback(self, cmd):
        # The bridge ignores this offer's candidates (the next session only).
        await self.admin("fault", {"match": "webrtc:session", "strip_offer_candidates": True, "times": 1})
        start = time.perf_counter()
        call_id, url = await self.create_call(cmd)
        # The controller's watchdog starts when it opens the session.
        watchdog_start = time.perf_counter()
        peer = Peer(await self.ice.get())
        await peer.offer(self.http, offer_url(url), dict(offer_extras(url), call_id=call_id),
                         drop_answer_candidates=True)
        deadline = watchdog_start + cmd["watchdog_ms"] / 1000.0
        # One extension once an offer has gone out, as the controller does.
        deadline += cmd["extension_ms"] / 1000.0
        try:
            await asyncio.wait_for(peer.connected.wait(), max(0.0, deadline - time.perf_counter()))
            return {"error": "WebRTC connected: nothing forced the fallback"}
        except asyncio.TimeoutError:
            pass
        failed = since_ms(start, peer.failed_at)
        self.close_later(peer)
        ws_url = url + "&" + urlencode({"replaces": peer.client_id}) if peer.client_id else url
        fallback_at = time.perf_counter()
        async with self.http.ws_connect(ws_url) as ws:
            opened = time.perf_counter()
            first_audio = None
            while first_audio is None:
                message = await asyncio.wait_for(ws.receive(), 5)
                if message.type == aiohttp.WSMsgType.BINARY:
                    first_audio = time.perf_counter()
                elif message.type != aiohttp.WSMsgType.TEXT:
                    break
            await ws.send_str(json.dumps({"event": "hangup", "reason": "user"}, separators=COMPACT))
        return {"live_ms": since_ms(start, opened), "first_audio_ms": since_ms(start, first_audio),
                "fallback_ms": since_ms(start, fallback_at), "aiortc_failed_ms": failed}

    async def window(self, seconds):
        cpu0, wall0 = cpu_seconds(), time.perf_counter()
        await asyncio.sleep(seconds)
        return round(100.0 * (cpu_seconds() - cpu0) / (time.perf_counter() - wall0), 2)

    async def cpu(self, cmd):
        seconds = float(cmd.get("seconds", 10))
        path = cmd["path"]
        if path == "ws":
            _, url = await self.create_call(cmd)
            frames = 0
            async with self.http.ws_connect(url) as ws:
                async def receive():
                    nonlocal frames
                    async for message in ws:
                        if message.type == aiohttp.WSMsgType.BINARY and len(message.data) > 4:
                            frames += 1
                            payload = message.data[4:]
                            if message.data[2] == 1:
                                audioop.ulaw2lin(payload, 2)
                        elif message.type == aiohttp.WSMsgType.TEXT:
                            json.loads(message.data)

                task = asyncio.ensure_future(receive())
                await asyncio.sleep(0.5)
                counted = frames
                cpu = await self.window(seconds)
                counted = frames - counted
                await ws.send_str(json.dumps({"event": "hangup", "reason": "user"}, separators=COMPACT))
                task.cancel()
            return {"cpu_pct": cpu, "frames": counted}
        if path == "webrtc":
            call_id, url = await self.create_call(cmd)
            peer = Peer(await self.ice.get())
            await peer.offer(self.http, offer_url(url), dict(offer_extras(url), call_id=call_id))
            await asyncio.wait_for(peer.first_frame.wait(), 10)
        else:
            peer, _, _ = await self.open_line(cmd["user_id"])
            call_id = await self.inbound(cmd)
            await self.attach(peer, call_id)
            await self.admin("bridge/update", {"client_id": peer.client_id, "audio": "tone"})
        await asyncio.sleep(0.5)
        counted = peer.frames
        cpu = await self.window(seconds)
        counted = peer.frames - counted
        await self.hang_up(peer)
        return {"cpu_pct": cpu, "frames": counted}


def quiet_closing_errors(loop, context):
    # A channel still flushing when its peer closes fails on its own; nothing here waits for it.
    if isinstance(context.get("exception"), ConnectionError):
        return
    loop.default_exception_handler(context)


async def main(base, gql):
    loop = asyncio.get_running_loop()
    loop.set_exception_handler(quiet_closing_errors)
    async with aiohttp.ClientSession() as http:
        worker = Worker(http, base, gql)
        await worker.ice.fetch()
        print(json.dumps({"ready": True}), flush=True)
        while True:
            line = await loop.run_in_executor(None, sys.stdin.readline)
            if not line:
                break
            try:
                cmd = json.loads(line)
            except ValueError:
                continue
            name = cmd.get("cmd")
            if name == "quit":
                break
            try:
                handler = getattr(worker, name) if name in ("dial", "line", "fallback", "cpu") else None
                reply = await handler(cmd) if handler else {"error": "unknown command %r" % name}
            except Exception as e:  # reported, never fatal: the benchmark prints what it got
                reply = {"error": "%s: %s" % (type(e).__name__, e)}
            reply["cmd"] = name
            print(json.dumps(reply), flush=True)
        if worker.closing:
            await asyncio.wait(list(worker.closing), timeout=3)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("base")
    parser.add_argument("gql")
    args = parser.parse_args()
    asyncio.run(main(args.base.rstrip("/"), args.gql))
