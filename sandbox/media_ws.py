"""The media bridge, WebSocket side: one socket per call at /ws (and /ws/, the form the create-call
reply hands out), GET with a WebSocket upgrade.

Query: callId (required, else 400), sampleRate (wire rate, 8000 when missing), role,
transcriptionLanguage, wire ("bin" asks for binary frames), codec ("ulaw" or "l16"), replaces.

Wire. Binary frames both ways: 0x56, type (1 client to bridge, 2 bridge to client), codec (0
16-bit little-endian PCM, 1 mu-law), 0, then 20 ms of audio at the wire rate. Until the bridge
sends {"event":"wireAck","codec":"ulaw"|"l16"} (right on connect when the client asked for
wire=bin; "l16" when it asked for codec=l16) its audio goes out as
{"event":"playAudio","media":{"payload": base64 PCM16}}; after that as binary frames in the
acknowledged codec. Uplink JSON "media" events and binary frames (mu-law or PCM) are both taken,
before and after the wireAck, counted and recorded (GET /_sandbox/bridge/audio, bridge.py).
{"event":"hangup"} from the client hangs the call up in the dialer's call table and closes the
socket with 1000 CALL_END_CLOSE_MS later (call_feed.py); until then the downlink goes on and what
comes in is still read.

Control messages are answered as call_feed.py says, the same on the call's WebRTC control channel
and on the line: hold / unhold with holdChanged, setTranscriptionLanguage with
transcriptionLanguageChanged or an "unsupported_language" error, startTranscription with
transcriptionStarted; each at once unless "replies" says otherwise.

A call the dialer created (outbound) gets {"event":"ringback","active":true} on connect; once its
status (dialer.status_of, checked every 50 ms) is "in-progress", ringback false and
{"event":"peerJoined"}. An inbound call (POST /_sandbox/calls/inbound) gets no opening: its far
side is already connected. Both get a 440 Hz tone downlink at once, and when their status turns
terminal (hang-up, status report, scripted status) {"event":"callEnded","status"} and a close with
1000 CALL_END_CLOSE_MS later. Any other id (e.g. a loop-back test session) is an echo session: what
comes up goes back down, silence while there is nothing to echo. The call's WebRTC control channel
and the line (bridge.py) take the same script but for the WebSocket-only keys ("audio" and
"tone_hz" go to the per-call WebRTC audio). Path faults ("/ws" or "/ws/" via /_sandbox/fault) work
as for every other endpoint.

Admin, under /_sandbox/bridge/ws/ (the WebRTC side keeps /_sandbox/bridge/...):

  POST script {"call_id": id | "*", "audio": "tone" | "echo" | "silence" | "none", "tone_hz",
       "handshake": "accept" | "refuse" | "stall", "refuse_status", "wire_ack": "ulaw" | "l16" |
       "none" | any other text (sent as it is, audio stays JSON), "wire_ack_after_ms",
       "opening": [{"event", ..., "delay_ms"}, ...], "drop_after_ms", "close_after_ms",
       "close_code", "close_reason", "replies", "languages", "speaker_id", "checkpoint_every_ms",
       "timeline", "timeline_from", "assist"}
       Read when a session opens. "*" (also when call_id is left out) applies to every session
       opened after it, until reset; an id's script goes on top of it. Posts for the same id
       merge key by key (a list or object value is replaced whole); null puts a key back to its
       default; an unknown or malformed key is a 400. "opening" replaces the default ringback /
       peerJoined (delay_ms is from connect and not sent). "close_after_ms" closes the socket with
       "close_code" (1000) and the text "close_reason" (none). "stall" takes the TCP connection and
       never answers the upgrade. "drop_after_ms" aborts the connection without a close frame.
       Then, on every carrier of the call:
       "replies": {client event name: "none" (no reply) | {"delay_ms"?: N, "event"?: {...}}}:
         the default reply N ms late (0), or "event" sent instead; keys "hold", "unhold",
         "setTranscriptionLanguage", "startTranscription" have defaults, any other name only
         answers with its "event".
       "languages": the transcription languages confirmed ("en", "hi" and the picker's English
         names such as "Hindi"); others get the error.
       "speaker_id": of transcriptionStarted (0, the agent's own index).
       "checkpoint_every_ms": sends {"event":"checkpoint"} that often from connect (the attach
         on the line; 0: off, the default); each checkpoint sent, scripted or via send, is
         recorded with the playedStream that answers it.
       "timeline": [{"at_ms": N, "repeat_ms"?: M, "count"?: K, and one of "event": {...} (sent as
         it is: transcript, suggestion, clearAudio, a playAudio with any payload, ...), "tone":
         {"hz" (440), "ms" (20), "level" (0.5 of full scale)} (a playAudio of base64 16-bit PCM
         at the session's wire rate, phase continuous over repeats), "text": raw text}]. N ms
         after the answer: the bridge's peerJoined (or ringback false) or the status turning
         "in-progress" for a call the dialer created, the connect (attach on the line) for any
         other; "timeline_from": "connect" starts it at the connect for every call. With
         repeat_ms, K sends M ms apart (no count: until the call's carrier ends); without, K
         sends at once (1). Entries due at the same time go in script order.
       "assist": {"scenario": name (fixtures/assist_<name>.json: "sales", "empty") | an inline
         scenario (shape in assist_feed.py), "search": {"delay_ms"?: N, "answers"?: {query:
         "never" | {"answer", "found"?, "sources"?, "delay_ms"?}}} | "never",
         "send_state_on_connect"?: false}: call assist. The scenario's "assist.state" (its
         "call_id" the call's own) answers every "assist.sync", reflecting every assist delta
         sent so far (the scenario's timeline, played on the timeline's clock, and the admin's
         sends) and the client's "assist.tick", "assist.dismiss" and "assist.field_ack".
         "assist.search" {"id", "query"} gets "assist.answer" with the same id N ms later (0),
         from "answers", else the scenario's "knowledge", else found false; "never" answers
         no search. Without "assist" no assist message is answered. Whatever the script, every
         "assist.*" message of the client but "assist.sync" is recorded in the session's
         assist_actions.
  POST send {"call_id"?, "event": {...} | "text": raw text | "binary_hex": raw frame}
       -> {"ok": true, "sent": n}, to the open sessions of the call (all of them without an id
       or with "*").
  POST drop {"call_id"?} aborts those sessions without a close frame; they are over when it
       answers.
  POST close {"call_id"?, "code"?: 1000} closes them with a close frame (answers at once).
  POST vanish {"call_id"?} the bridge goes silent on those sessions: nothing more is sent (audio,
       events, replies, a close) while the connection stays up and what comes in is still
       recorded; the client's own watchdogs have to notice. -> {"ok": true, "sessions": n}
  GET sessions[?call_id=] -> {"sessions": [...]}, oldest first: call_id, query (each item; a
       repeated key gives a list), query_string, path, known_call, handshake, http_status (101,
       the refusal's status, or null for a stall), open, opened_at_ms, closed_at_ms, close_code,
       closed_by ("bridge" | "client"), dropped (aborted by the bridge), wire_ack (codec sent),
       text_in (every text received, parsed when it is JSON, except uplink "media" events, which
       are only counted), first_json_media_in, json_media_in, binary_in, binary_bad_in,
       first_binary_in (hex of the first 4 bytes), binary_out, play_audio_out, text_out (every
       event sent but playAudio), binary_before_ack, json_media_after_ack (audio in the wrong
       form for the wire acknowledged so far; one JSON frame may cross the wireAck), vanished
       (silenced by POST vanish), checkpoints ([{call_id, sent_at_ms, answered_at_ms,
       round_trip_ms, name}], answered oldest first; the last three null while unanswered),
       played_without_checkpoint,
       assist_actions ([{event, data, at (data's "at"), received_at_ms}], oldest first), uplink
       (the audio summary of GET /_sandbox/bridge/audio, without the PCM).

POST /_sandbox/reset closes every open session with 1001, ends stalled upgrades and forgets
scripts and sessions.
"""
import asyncio
import audioop
import base64
import json
import time
import warnings

from aiohttp import WSMsgType, web

import call_feed
import dialer
from call_feed import Feed, Uplink, tone_pcm
from state import ScriptedDrop

warnings.filterwarnings("ignore", category=DeprecationWarning, module="audioop")

KEY = "media_ws"
ADMIN = "/_sandbox/bridge/ws/"
COMPACT = (",", ":")

MAGIC = 0x56
UPLINK, DOWNLINK = 1, 2
PCM16, MULAW = 0, 1
FRAME_MS = 20
DEFAULT_RATE = 8000
ECHO_QUEUE = 50
RESET_CLOSE_CODE = 1001
# How long a server-side close waits for the client's close frame.
CLOSE_TIMEOUT_S = 2.0

SCRIPT_KEYS = ("audio", "tone_hz", "handshake", "refuse_status", "wire_ack", "wire_ack_after_ms",
               "opening", "drop_after_ms", "close_after_ms", "close_code",
               "close_reason") + call_feed.FEED_KEYS
AUDIO_MODES = ("tone", "echo", "silence", "none")
HANDSHAKES = ("accept", "refuse", "stall")


def _compact(event):
    return json.dumps(event, separators=COMPACT)


def _now_ms():
    return int(time.time() * 1000)


def frame(kind, codec, payload):
    return bytes((MAGIC, kind, codec, 0)) + payload


class Session:
    """One media socket, with everything it sent and received."""

    def __init__(self, request, call, script):
        self.state = request.app["state"]
        self.request = request
        self.call = call
        self.call_id = request.query.get("callId", "")
        self.script = script
        try:
            self.rate = int(request.query.get("sampleRate", DEFAULT_RATE))
        except ValueError:
            self.rate = DEFAULT_RATE
        if self.rate <= 0:
            self.rate = DEFAULT_RATE
        self.samples = self.rate * FRAME_MS // 1000
        self.outbound = call is not None and call.get("type") == "outbound"
        self.audio = script.get("audio") or ("tone" if call is not None else "echo")
        self.ws = None
        self.open = False
        self.ending = asyncio.Event()  # set by end(): close (or abort) now
        self.done = asyncio.Event()  # the handler has returned
        self.end_code = None  # close code to send, or None to abort
        self.end_reason = ""  # close reason sent with it
        self.wire_codec = None  # set once a "ulaw" or "l16" wireAck went out
        self.echo = []
        self.tasks = set()
        self.feed = None
        self.uplink = Uplink(self.call_id, "ws", self.rate)
        query = {}
        for key, value in request.query.items():
            if key in query:
                query[key] = (query[key] if isinstance(query[key], list) else [query[key]]) + [value]
            else:
                query[key] = value
        self.record = {
            "call_id": self.call_id, "query": query, "query_string": request.query_string,
            "path": request.path, "known_call": call is not None,
            "handshake": script.get("handshake") or "accept", "open": False,
            "opened_at_ms": None, "closed_at_ms": None, "close_code": None, "closed_by": None,
            "dropped": False, "http_status": None, "wire_ack": None, "text_in": [], "first_json_media_in": None, "json_media_in": 0,
            "binary_in": 0, "binary_bad_in": 0, "first_binary_in": "", "binary_out": 0,
            "play_audio_out": 0, "text_out": [], "binary_before_ack": 0, "json_media_after_ack": 0,
            "vanished": False,
        }

    # -- life --------------------------------------------------------------------------------

    async def run(self):
        try:
            return await self._run()
        finally:
            self._finish()

    async def _run(self):
        handshake = self.record["handshake"]
        if handshake == "refuse":
            status = self.record["http_status"] = int(self.script.get("refuse_status") or 403)
            return web.json_response({"error": "refused by script"}, status=status)
        if handshake == "stall":
            # The upgrade is never answered; the client's own timeout has to give up.
            while not self.ending.is_set():
                transport = self.request.transport
                if transport is None or transport.is_closing():
                    raise ScriptedDrop("client gave up on a stalled upgrade")
                try:
                    await asyncio.wait_for(self.ending.wait(), 0.1)
                except asyncio.TimeoutError:
                    pass
            self.record["dropped"] = True
            if self.request.transport is not None:
                self.request.transport.abort()
            raise ScriptedDrop("stalled upgrade ended")

        ws = self.ws = web.WebSocketResponse(timeout=CLOSE_TIMEOUT_S, max_msg_size=4 * 1024 * 1024)
        await ws.prepare(self.request)
        self.record["http_status"] = 101
        self.open = self.record["open"] = True
        self.record["opened_at_ms"] = _now_ms()
        # Made before the reader runs, so that no early message misses it.
        self.feed = Feed(self.state, self.call_id, self.script, self.send_event, self.send_text,
                         self._call_over, self.rate, self.record)
        self._spawn(self._start())
        reader = asyncio.ensure_future(self._read())
        ender = asyncio.ensure_future(self.ending.wait())
        try:
            await asyncio.wait({reader, ender}, return_when=asyncio.FIRST_COMPLETED)
            if self.ending.is_set() and not ws.closed:
                if self.end_code is None:
                    self.record["dropped"] = True
                    self.request.transport.abort()
                else:
                    # Closing from another task while receive() waits makes aiohttp skip the wait
                    # for the client's close frame; stop reading first so that close() waits.
                    reader.cancel()
                    await asyncio.wait({reader})
                    if not ws.closed:
                        self.record["closed_by"] = "bridge"
                        await ws.close(code=self.end_code, message=self.end_reason.encode())
            await asyncio.wait({reader}, timeout=CLOSE_TIMEOUT_S)
        finally:
            reader.cancel()
            ender.cancel()
        return ws

    def end(self, code):
        """Closes the socket with `code`, or aborts the connection when it is None."""
        if not self.ending.is_set():
            self.end_code = code
            self.ending.set()

    async def closed(self):
        """Waits for the handler to return."""
        try:
            await asyncio.wait_for(self.done.wait(), CLOSE_TIMEOUT_S + 1)
        except asyncio.TimeoutError:
            pass

    def _finish(self):
        self.record["closed_at_ms"] = _now_ms()
        if self.open and not self.record["dropped"]:
            if self.record["closed_by"] == "bridge":
                self.record["close_code"] = self.end_code
            elif self.ws.close_code is not None:
                self.record["closed_by"] = "client"
                self.record["close_code"] = self.ws.close_code
        self.open = self.record["open"] = False
        if self.feed is not None:
            self.feed.stop()
        for task in list(self.tasks):
            task.cancel()
        self.ending.set()
        self.done.set()

    def _spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self.tasks.add(task)
        task.add_done_callback(self.tasks.discard)

    async def _after(self, ms, action):
        await asyncio.sleep(ms / 1000.0)
        await action()

    async def _start(self):
        script = self.script
        ack = self._wire_ack()
        if ack is not None:
            delay = script.get("wire_ack_after_ms") or 0
            if delay:
                self._spawn(self._after(delay, lambda: self._send_ack(ack)))
            else:
                await self._send_ack(ack)
        await self.feed.start()
        if script.get("drop_after_ms") is not None:
            self._spawn(self._after(script["drop_after_ms"], self._abort))
        if script.get("close_after_ms") is not None:
            self._spawn(self._after(script["close_after_ms"], self._close_by_script))
        if self.audio != "none":
            self._spawn(self._downlink())

    async def _abort(self):
        self.end(None)

    async def _close_by_script(self):
        self.end_reason = self.script.get("close_reason") or ""
        self.end(int(self.script.get("close_code") or 1000))

    def _wire_ack(self):
        """The codec text of the wireAck to send, or None to withhold it."""
        scripted = self.script.get("wire_ack")
        if scripted is not None:
            return None if scripted == "none" else str(scripted)
        if self.request.query.get("wire") != "bin":
            return None
        return "l16" if self.request.query.get("codec") == "l16" else "ulaw"

    async def _send_ack(self, codec):
        self.record["wire_ack"] = codec
        await self.send_event({"event": "wireAck", "codec": codec})
        if codec in ("ulaw", "l16"):
            self.wire_codec = codec

    def _call_over(self, feed, how):
        # The call's end (its status or the client's hangup) ends its socket, a moment later: a
        # client hanging up sends its hangup here and to the dialer at once, and the dialer's end
        # must not cut off the one still on its way.
        self._spawn(self._end_later(call_feed.CALL_END_CLOSE_MS / 1000.0))

    async def _end_later(self, delay_s):
        await asyncio.sleep(delay_s)
        self.end(1000)

    # -- audio -------------------------------------------------------------------------------

    def _next_pcm(self, index):
        if self.audio == "tone":
            return tone_pcm(float(self.script.get("tone_hz") or 440), self.rate, index * self.samples,
                            self.samples)
        if self.audio == "echo" and self.echo:
            return self.echo.pop(0)[:self.samples * 2].ljust(self.samples * 2, b"\0")
        return bytes(self.samples * 2)

    async def _downlink(self):
        """One frame every 20 ms, paced on the clock rather than on the sends."""
        start = time.monotonic()
        index = 0
        while not self.ending.is_set():
            pcm = self._next_pcm(index)
            if self.wire_codec == "ulaw":
                await self.send_binary(frame(DOWNLINK, MULAW, audioop.lin2ulaw(pcm, 2)))
            elif self.wire_codec == "l16":
                await self.send_binary(frame(DOWNLINK, PCM16, pcm))
            else:
                await self.send_event({"event": "playAudio",
                                       "media": {"payload": base64.b64encode(pcm).decode("ascii")}})
            index += 1
            due = start + index * FRAME_MS / 1000.0
            behind = time.monotonic() - due
            if behind > 0.1:
                # After a stall of the loop, go on from now instead of bursting to catch up.
                start, index = time.monotonic(), 0
                due = start
            await asyncio.sleep(max(0.0, due - time.monotonic()))

    def _keep_echo(self, pcm):
        if self.audio == "echo" and len(self.echo) < ECHO_QUEUE:
            self.echo.append(pcm)

    # -- receiving ---------------------------------------------------------------------------

    async def _read(self):
        async for msg in self.ws:
            if msg.type == WSMsgType.TEXT:
                self._on_text(msg.data)
            elif msg.type == WSMsgType.BINARY:
                self._on_binary(msg.data)

    def _on_text(self, text):
        try:
            event = json.loads(text)
        except ValueError:
            event = None
        if not isinstance(event, dict):
            self.record["text_in"].append(event if event is not None else text)
            return
        name = event.get("event")
        if name == "media":
            self._on_json_media(event)
            return
        self.record["text_in"].append(event)
        if self.feed is not None:
            self.feed.on_event(event)

    def _on_json_media(self, event):
        record = self.record
        record["json_media_in"] += 1
        if record["first_json_media_in"] is None:
            record["first_json_media_in"] = event
        if self.wire_codec is not None:
            record["json_media_after_ack"] += 1
        media = event.get("media")
        try:
            pcm = base64.b64decode(media.get("payload") or "", validate=True)
        except (ValueError, AttributeError, TypeError):
            self.uplink.bad()
            return
        rate = media.get("sampleRate")
        self.uplink.add("json", pcm, rate if isinstance(rate, (int, float, str)) else None)
        self._keep_echo(pcm)

    def _on_binary(self, data):
        record = self.record
        record["binary_in"] += 1
        if record["binary_in"] == 1:
            record["first_binary_in"] = data[:4].hex()
        if len(data) < 4 or data[0] != MAGIC or data[1] not in (UPLINK, DOWNLINK) or data[2] not in (PCM16, MULAW):
            record["binary_bad_in"] += 1
            self.uplink.bad()
            return
        if self.wire_codec is None:
            record["binary_before_ack"] += 1
        payload = data[4:]
        self.uplink.add("ulaw" if data[2] == MULAW else "l16", payload)
        self._keep_echo(audioop.ulaw2lin(payload, 2) if data[2] == MULAW else payload)

    # -- sending -----------------------------------------------------------------------------

    async def send_event(self, event):
        sent = await self.send_text(_compact(event))
        if sent and event.get("event") == "playAudio":
            self.record["play_audio_out"] += 1
        elif sent:
            self.record["text_out"].append(event)
        if sent and self.feed is not None:
            self.feed.note_sent(event)
        return sent

    async def send_text(self, text):
        return await self._send("send_str", text)

    async def send_binary(self, data):
        sent = await self._send("send_bytes", data)
        if sent:
            self.record["binary_out"] += 1
        return sent

    def vanish(self):
        """Sends nothing more, not even a close, until the client closes or a reset."""
        self.record["vanished"] = True
        if self.feed is not None:
            self.feed.stop()

    async def _send(self, method, data):
        if self.ws is None or self.ws.closed or self.ending.is_set() or self.record["vanished"]:
            return False
        try:
            await getattr(self.ws, method)(data)
        except (ConnectionError, RuntimeError):
            return False
        return True


class Hub:
    """Scripts and sessions of the running sandbox; a reset ends and forgets them all."""

    def __init__(self):
        self.scripts = {}
        self.sessions = []

    def script_for(self, call_id):
        script = dict(self.scripts.get("*", {}))
        script.update(self.scripts.get(call_id, {}))
        return script

    def live(self, call_id=None):
        """Sessions whose handler still runs (open, or a stalled upgrade)."""
        return [s for s in self.sessions if not s.done.is_set()
                and (call_id in (None, "*") or s.call_id == call_id)]

    async def reset(self):
        # Not waiting for the close handshakes: a test may call this from the client's own thread.
        for session in self.live():
            session.end(RESET_CLOSE_CODE)
        self.scripts = {}
        self.sessions = []


def _hub(request):
    return request.app[KEY]


# -- the socket -------------------------------------------------------------------------------


async def media_socket(request):
    call_id = request.query.get("callId", "")
    if not call_id:
        return web.json_response({"error": "callId is required"}, status=400)
    hub = _hub(request)
    session = Session(request, dialer.call_by_id(request.app["state"], call_id), hub.script_for(call_id))
    hub.sessions.append(session)
    return await session.run()


# -- admin ------------------------------------------------------------------------------------


async def _body(request):
    return await call_feed.json_body(request)


def _check_script(script):
    unknown = set(script) - set(SCRIPT_KEYS)
    if unknown:
        return "unknown keys: %s" % ", ".join(sorted(unknown))
    if script.get("audio") is not None and script["audio"] not in AUDIO_MODES:
        return "audio: one of %s" % ", ".join(AUDIO_MODES)
    if script.get("handshake") is not None and script["handshake"] not in HANDSHAKES:
        return "handshake: one of %s" % ", ".join(HANDSHAKES)
    if script.get("close_reason") is not None and (
            not isinstance(script["close_reason"], str) or len(script["close_reason"].encode()) > 123):
        return "close_reason: a text of at most 123 bytes"
    opening = script.get("opening")
    if opening is not None and (not isinstance(opening, list) or not all(isinstance(e, dict) for e in opening)):
        return "opening: a list of event objects"
    for key in ("tone_hz", "refuse_status", "wire_ack_after_ms", "drop_after_ms", "close_after_ms", "close_code"):
        if script.get(key) is not None and not isinstance(script[key], (int, float)):
            return "%s: a number" % key
    return None


async def admin_script(request):
    body = await _body(request)
    script = {k: v for k, v in body.items() if k != "call_id"}
    problem = _check_script(script) or call_feed.check_script(script)
    if problem:
        return web.json_response({"error": problem}, status=400)
    call_id = body.get("call_id") or "*"
    current = _hub(request).scripts.setdefault(call_id, {})
    call_feed.merge_script(current, script)
    return web.json_response({"ok": True, "call_id": call_id})


async def admin_send(request):
    body = await _body(request)
    if isinstance(body.get("event"), dict):
        message = ("event", body["event"])
    elif isinstance(body.get("text"), str):
        message = ("text", body["text"])
    else:
        try:
            message = ("binary", bytes.fromhex(body.get("binary_hex")))
        except (TypeError, ValueError):
            return web.json_response({"error": "send needs event, text or binary_hex"}, status=400)
    sent = 0
    for session in _hub(request).live(body.get("call_id")):
        kind, payload = message
        if kind == "event":
            ok = await session.send_event(dict(payload))
        elif kind == "text":
            ok = await session.send_text(payload)
        else:
            ok = await session.send_binary(payload)
        sent += 1 if ok else 0
    return web.json_response({"ok": True, "sent": sent})


async def admin_drop(request):
    body = await _body(request)
    sessions = _hub(request).live(body.get("call_id"))
    for session in sessions:
        session.end(None)
    # An abort needs nothing from the client, so the sessions are over when this answers.
    await asyncio.gather(*(s.closed() for s in sessions))
    return web.json_response({"ok": True, "sessions": len(sessions)})


async def admin_close(request):
    body = await _body(request)
    sessions = _hub(request).live(body.get("call_id"))
    for session in sessions:
        session.end(int(body.get("code") or 1000))
    # The close handshake needs the client, which may be the caller of this very request.
    return web.json_response({"ok": True, "sessions": len(sessions)})


async def admin_vanish(request):
    body = await _body(request)
    sessions = [s for s in _hub(request).live(body.get("call_id")) if s.open]
    for session in sessions:
        session.vanish()
    return web.json_response({"ok": True, "sessions": len(sessions)})


async def admin_sessions(request):
    call_id = request.query.get("call_id")
    sessions = [s for s in _hub(request).sessions if call_id is None or s.call_id == call_id]
    return web.json_response({"sessions": [dict(s.record, uplink=s.uplink.describe()) for s in sessions]})


async def _stop(app):
    await app[KEY].reset()


def add_routes(app):
    hub = app[KEY] = Hub()
    app["state"].reset_hooks.append(hub.reset)
    app.on_shutdown.append(_stop)
    app.router.add_get("/ws", media_socket)
    app.router.add_get("/ws/", media_socket)
    app.router.add_post(ADMIN + "script", admin_script)
    app.router.add_post(ADMIN + "send", admin_send)
    app.router.add_post(ADMIN + "drop", admin_drop)
    app.router.add_post(ADMIN + "close", admin_close)
    app.router.add_post(ADMIN + "vanish", admin_vanish)
    app.router.add_get(ADMIN + "sessions", admin_sessions)
