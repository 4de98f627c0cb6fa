"""The media bridge, WebRTC side (aiortc): ICE servers, per-call offers and the agent's line.

Every peer connection answers one PCMU audio section (always 8 kHz, whatever sample rate the
call's media URL names) and the "control" data channel. It echoes the caller's audio back (or
plays a tone, silence or nothing), answers {"event":"ping"} with {"event":"pong"}, and can be
scripted through the usual /_sandbox/fault mechanism:

  {"match": "webrtc:offer" | "webrtc:line", "reject": "already_answered"}   error reply (409);
       "client_id" and "line_id" name the ids it carries (a new client id and no line id else)
  {"match": "webrtc:offer" | "webrtc:line", "redirect": true | "<location>"} 307 to a twin path
  {"match": "webrtc:session", <session options>}                            options of new sessions

"times" limits a fault as everywhere else; plain path faults ("/webrtc/ice", "/webrtc/offer",
"/webrtc/line": status, body, delay_ms, drop, stall) work as for every other endpoint.

Session options (SESSION_DEFAULTS): audio "echo" | "tone" | "silence" | "none", tone_hz,
drop_every / drop_pct / reorder_every (outgoing RTP), pong (answer pings), vanish_after_ms (go
silent that long after connecting), strip_offer_candidates (ignore the caller's candidates, so
ICE can only fail when the caller also drops the answer's). A per-call session takes "audio" and
"tone_hz" from its call's media WebSocket script when that names them (the line, from the script
of the call attached to it, while one is); a "webrtc:session" fault goes on top.

Call events. The control channel of a per-call session (kind "call", the offer's "call_id")
speaks the call's events the way the media WebSocket does (media_ws.py, with call_feed.py shared
by all three carriers), driven by the same scripts: the call's /_sandbox/bridge/ws/script entry
("opening", "replies", "languages", "speaker_id", "checkpoint_every_ms", "timeline",
"timeline_from"; the WebSocket-only keys are ignored) and its /_sandbox/calls/script entry
(statuses, "ws_follows_status"). The replies to hold / unhold, setTranscriptionLanguage and
startTranscription, the checkpoints and the timeline (playAudio tones at 8 kHz, the PCMU rate)
are the WebSocket's. As soon as the channel opens: a call the dialer created (outbound) gets
{"event":"ringback","active":true}, then ringback false and {"event":"peerJoined","client_id"}
once its status is "in-progress"; an inbound call or an unknown id gets no opening; a scripted
"opening" replaces either (delay_ms from the channel's opening). A terminal status sends
{"event":"callEnded","status"} (unless ws_follows_status is false) and closes the session
CALL_END_CLOSE_MS (call_feed.py) later; the client's {"event":"hangup"} completes the call in the
dialer's table and closes the session as well.

The line (kind "line", "/webrtc/line") carries no call until the desktop attaches one:
{"event":"attach","call_id",...} is answered per the line script with
{"event":"attached","call_id","client_id"} (the line's client id), with
{"event":"attachRejected","call_id","reason"} or with nothing. Once attached, the line carries
that call's events (replies, checkpoints, timeline from the attach) exactly like a per-call
channel, except that the end of the call is {"event":"callEnded","call_id","status"} and the line
stays up, free for the next attach. {"event":"detach"}, the client's hangup, a new attach or the
call's end finish the attachment (and its pending replies); a detach also cancels an "attached"
still waiting for its delay.

Admin, under /_sandbox/bridge/:
  GET  sessions[?call_id=] -> {"sessions": [...]}, oldest first; with call_id only per-call
       sessions of that call and lines that were asked to attach it. Each: kind ("call" |
       "line"), call_id (the per-call session's call; a line's attached call, "" when none),
       client_id, state, rtp_in, rtp_out, text_in (every text received, parsed when it is JSON;
       pings are only counted), text_out (every text sent but pongs and playAudio, parsed when
       JSON), play_audio_out, checkpoints and played_without_checkpoint (as on the WebSocket; a
       line's span its attachments), uplinks (audio summaries as below, without the PCM: a
       per-call session's one, a line's one per attachment), ended_by ("status" | "hangup" |
       null, per-call sessions), attached_call_id, attaches (the attach messages received),
       detaches (lines); and the older line_id, fields,
       options, vanished, channel_open, rtp_dropped, rtp_reordered, pings, pongs, control_in
       (raw texts but pings), offer_sdp, answer_sdp.
  GET  audio?call_id=…[&kind=ws|call|line] -> the client's uplink audio of that call on the
       newest session of that kind (of any kind when left out; 400 without call_id or with
       another kind, 404 when none carried the call): {"call_id", "kind", "sample_rate" (the
       WebSocket's wire rate; 8000 on WebRTC), "frames", "frame_bytes" (distinct audio bytes a
       frame, headers left out), "codec" (of the last frame: "ulaw" | "l16" | "json" on the
       WebSocket, "pcmu" on WebRTC), "codecs" (frames per codec), "json_rates" (sampleRate
       values of JSON "media" events), "samples" (all decoded), "bad_frames", "first_at_ms",
       "last_at_ms", "pcm_b64" (decoded 16-bit PCM at sample_rate, the first 30 s)}. On the
       WebSocket binary frames and JSON "media" events, on WebRTC every PCMU RTP packet as it
       arrives (a line's only while the call is attached).
  GET  stun
  POST update {"client_id"?, options..., "vanish": true, "close": true}
  POST send {"client_id"?, "call_id"?, "text": raw text | "event": {...}} -> {"ok", "sent"}:
       to the open sessions (all of them without client_id and call_id); call_id picks the
       call's per-call sessions and the lines that carry it now.
  POST line/script {"attach": "attach" | "reject" | "silent", "reason" (of a rejection,
       "already_answered" by default), "delay_ms" (before "attached" or "attachRejected"),
       "hold" (a hold name: the answer waits, after any delay, for POST release {"hold": name})}:
       how lines answer the next attaches, until reset. Posts merge key by key; null puts a key
       back to its default; an unknown key is a 400.
  POST line/call_ended {"call_id"?} -> {"ok", "sent"}: {"event":"callEnded","call_id"} on every
       line that carries that call (any call without an id), which ends the attachment. The
       dialer's call row is left as it is.

ICE is pinned to 127.0.0.1 and the peers get no ICE servers but the sandbox's own loopback STUN
server: nothing here ever reaches another host.
"""
import asyncio
import json
import secrets

from aiohttp import web

import media_ws
import planted
import stun
import call_feed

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
# Caps on the per-session message logs.
LOG_CAP = 1000

LINE_SCRIPT_KEYS = ("attach", "reason", "delay_ms", "hold")
ATTACH_MODES = ("attach", "reject", "silent")
DEFAULT_REJECT_REASON = "already_answered"


def _new_id(prefix):
    return planted.new_id(prefix, prefix + secrets.token_hex(6))


class Bridge:
    """The sessions of one sandbox state; a reset starts a new one and ends the old calls."""

    def __init__(self):
        self.sessions = []
        # How lines answer attaches (POST line/script).
        self.line_script = {}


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
    path_kind = "line" if request.path.endswith("/line") else "offer"
    state = request.app["state"]
    bridge = _bridge(request)

    fault = state.take_fault("webrtc:" + path_kind) or {}
    if fault.get("redirect"):
        target = fault["redirect"]
        if not isinstance(target, str):
            target = "/webrtc/relocated/" + path_kind
        raise web.HTTPTemporaryRedirect(target)

    try:
        body = json.loads(await request.text())
    except ValueError:
        body = None
    if not isinstance(body, dict) or body.get("type") != "offer" or not body.get("sdp"):
        return _reply(error="bad offer", status=400)
    fields = {k: v for k, v in body.items() if k not in ("sdp", "type")}

    if fault.get("reject"):
        return _reply(client_id=fault.get("client_id") or _new_id("cl-"), line_id=fault.get("line_id", ""),
                      error=fault["reject"], status=fault.get("status", 409))

    kind = "line" if path_kind == "line" else "call"
    hub = request.app[media_ws.KEY]
    options = dict(SESSION_DEFAULTS)
    if kind == "call" and fields.get("call_id"):
        # The same audio on either media path of a call, when its WebSocket script names one.
        ws_script = hub.script_for(str(fields["call_id"]))
        options.update({k: ws_script[k] for k in ("audio", "tone_hz") if ws_script.get(k) is not None})
    scripted = state.take_fault("webrtc:session") or {}
    options.update({k: v for k, v in scripted.items() if k in SESSION_DEFAULTS})
    from rtc_session import Session  # aiortc loads on the first offer

    session = Session(kind, fields, options, sandbox=state, hub=hub, bridge=bridge)
    bridge.sessions.append(session)
    try:
        sdp = await session.answer(body["sdp"])
    except Exception as e:  # aiortc raises a variety of errors on a garbled offer
        await session.close()
        return _reply(client_id=session.client_id, error="bad offer: %s" % e, status=400)
    return _reply(sdp=sdp, client_id=session.client_id, line_id=session.line_id)


# -- admin --------------------------------------------------------------------------------------


async def _body(request):
    return await call_feed.json_body(request)


def _selected(request, body):
    client_id = body.get("client_id")
    call_id = body.get("call_id")
    return [s for s in _bridge(request).sessions
            if not s.closed and (client_id is None or s.client_id == client_id)
            and (call_id in (None, "*") or s.carries(call_id))]


async def admin_sessions(request):
    call_id = request.query.get("call_id")
    sessions = [s for s in _bridge(request).sessions if call_id is None or s.call_id == call_id
                or any(a.get("call_id") == call_id for a in s.attaches)]
    return web.json_response({"sessions": [s.describe() for s in sessions]})


AUDIO_KINDS = ("ws", "call", "line")


async def admin_audio(request):
    call_id = request.query.get("call_id")
    kind = request.query.get("kind")
    if not call_id:
        return web.json_response({"error": "audio needs a call_id"}, status=400)
    if kind is not None and kind not in AUDIO_KINDS:
        return web.json_response({"error": "kind: one of %s" % ", ".join(AUDIO_KINDS)}, status=400)
    found = []
    if kind in (None, "ws"):
        found += [s.uplink for s in request.app[media_ws.KEY].sessions if s.call_id == call_id]
    if kind in (None, "call", "line"):
        found += [u for s in _bridge(request).sessions for u in s.uplinks
                  if u.call_id == call_id and kind in (None, u.kind)]
    if not found:
        return web.json_response({"error": "no session carried that call"}, status=404)
    newest = max(found, key=lambda u: u.created)
    return web.json_response(newest.describe(with_pcm=True))


async def admin_stun(request):
    server = _holder(request).stun
    return web.json_response({"port": server.port, "requests": server.requests})


async def admin_update(request):
    body = await _body(request)
    sessions = _selected(request, body)
    for session in sessions:
        session.options.update({k: v for k, v in body.items() if k in SESSION_DEFAULTS})
        if body.get("vanish"):
            session.vanish()
        if body.get("close"):
            await session.close()
    return web.json_response({"ok": True, "sessions": len(sessions)})


async def admin_send(request):
    body = await _body(request)
    event = body.get("event")
    text = json.dumps(event, separators=COMPACT) if isinstance(event, dict) else body.get("text", "")
    if not isinstance(text, str):
        return web.json_response({"error": "send needs text or event"}, status=400)
    sent = sum(1 for s in _selected(request, body) if s.send(text))
    return web.json_response({"ok": True, "sent": sent})


def _check_line_script(script):
    unknown = set(script) - set(LINE_SCRIPT_KEYS)
    if unknown:
        return "unknown keys: %s" % ", ".join(sorted(unknown))
    if script.get("attach") is not None and script["attach"] not in ATTACH_MODES:
        return "attach: one of %s" % ", ".join(ATTACH_MODES)
    if script.get("reason") is not None and not isinstance(script["reason"], str):
        return "reason: a text"
    delay = script.get("delay_ms")
    if delay is not None and (not isinstance(delay, (int, float)) or delay < 0):
        return "delay_ms: a number, 0 or more"
    if script.get("hold") is not None and (not isinstance(script["hold"], str) or not script["hold"]):
        return "hold: a name"
    return None


async def admin_line_script(request):
    body = await _body(request)
    problem = _check_line_script(body)
    if problem:
        return web.json_response({"error": problem}, status=400)
    current = _bridge(request).line_script
    call_feed.merge_script(current, body)
    return web.json_response({"ok": True, "script": current})


async def admin_line_call_ended(request):
    body = await _body(request)
    call_id = body.get("call_id")
    lines = [s for s in _bridge(request).sessions if s.kind == "line" and not s.closed
             and s.attached_call_id and (not call_id or s.attached_call_id == call_id)]
    sent = sum(1 for s in lines if s.end_line_call())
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
    app.router.add_get(ADMIN + "audio", admin_audio)
    app.router.add_post(ADMIN + "update", admin_update)
    app.router.add_post(ADMIN + "send", admin_send)
    app.router.add_post(ADMIN + "line/script", admin_line_script)
    app.router.add_post(ADMIN + "line/call_ended", admin_line_call_ended)
