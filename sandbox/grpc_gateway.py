"""The notification gateway: gRPC-web over HTTP/1.1 for the desktop's inbound-call notifications.

- POST /notification.NotificationService/AddConnection: one data frame holding {1 client_id,
  2 device_id}; answers one data frame {3 connection_id} and "grpc-status: 0" both as a header and
  as a trailer frame. The connection id is new for every registration.
- POST /notification.NotificationService/StreamNotifications: one data frame {1 connection_id};
  a chunked stream of Notification data frames {1 text, 5 client_id, 6 call_id, 9 type, 10 extra}.
  An empty connection id ends at once with grpc-status 3, an unknown one with 9 (both as headers).
- Each request's headers (Content-Type and Accept "application/grpc-web+proto", X-Grpc-Web "1",
  Authorization "Bearer ...") and body (exactly one data frame) are checked; a request that fails
  gets grpc-status 3 and is recorded with what was wrong.
- Every open stream gets a Notification of type "heartbeat" every 30 s, as the hosted gateway
  sends them, so a quiet stream is never taken for a dead one.
- The routing service's heartbeat acknowledgement (kestrin.py) asks `known()` and answers 404 for
  a connection the gateway does not hold (never registered, dropped or forgotten).

Admin, under /_sandbox/grpc/:
  POST notify {"client_id"?, "fields": {"1".."10" or names: text}} | {"raw_hex", "split_at": [n]}
       -> {"sent": streams}; raw bytes are written as they are, cut into chunks at the offsets.
  POST end {"client_id"?, "how": "trailer" | "header" | "drop", "status", "message"}
       "header" only on a stream that has written nothing yet (headers go out with the first byte).
  POST silent {"on": bool}   heartbeats and notifications are swallowed while on.
  POST heartbeat {"client_id"?}   a Notification of type "heartbeat" now.
  POST heartbeats {"every_ms"}   the period of the streams' own heartbeats; 0 sends none.
  POST restart {"down_ms"}   drops every stream and registration; AddConnection answers
       grpc-status 14 until down_ms have passed.
  POST refuse {"status", "message", "times"}   the next AddConnections answer that grpc-status.
  POST forget {"connection_id"?}   the registration is dropped, its stream stays open.
  POST connect {"client_id"?, "device_id"?} -> {"connection_id"}   registers one as AddConnection
       would, for tests of the acknowledgement alone.
  GET  connections -> {"connections": [...], "requests": [...], "drops": [...]}
"""
import asyncio
import binascii
import struct
import time
import uuid

from aiohttp import web
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory

import planted

PREFIX = "/notification.NotificationService/"
ADMIN = "/_sandbox/grpc/"
MAX_FRAME = 1 << 20
HEARTBEAT_MS = 30000
FIELD_NAMES = {"text": 1, "client_id": 5, "call_id": 6, "type": 9, "extra": 10}


def _build_messages():
    f = descriptor_pb2.FileDescriptorProto(name="sandbox_notification.proto", package="notification",
                                           syntax="proto3")
    string = descriptor_pb2.FieldDescriptorProto.TYPE_STRING
    optional = descriptor_pb2.FieldDescriptorProto.LABEL_OPTIONAL
    for name, fields in (("AddConnectionRequest", [("client_id", 1), ("device_id", 2)]),
                         ("AddConnectionReply", [("connection_id", 3)]),
                         ("StreamRequest", [("connection_id", 1)]),
                         ("Notification", [("text", 1), ("client_id", 5), ("call_id", 6), ("type", 9),
                                           ("extra", 10)])):
        m = f.message_type.add(name=name)
        for field_name, number in fields:
            m.field.add(name=field_name, number=number, type=string, label=optional)
    pool = descriptor_pool.DescriptorPool()
    pool.Add(f)
    factory = message_factory.MessageFactory(pool)
    return {m: factory.GetPrototype(pool.FindMessageTypeByName("notification." + m))
            for m in ("AddConnectionRequest", "AddConnectionReply", "StreamRequest", "Notification")}


MESSAGES = _build_messages()


def _gw(state):
    return state.sessions.setdefault("grpc", {
        "connections": {}, "dropped": set(), "requests": [], "drops": [],
        "silent": False, "down_until": 0.0, "refuse": None, "heartbeat_ms": HEARTBEAT_MS})


def frame(payload, flags=0):
    return struct.pack(">BI", flags, len(payload)) + payload


def trailer(status, message=""):
    text = "grpc-status:%d\r\n" % status
    if message:
        text += "grpc-message:%s\r\n" % message
    return frame(text.encode(), 0x80)


def _notification(fields):
    msg = MESSAGES["Notification"]()
    names = {v: k for k, v in FIELD_NAMES.items()}
    for key, value in fields.items():
        number = int(key) if str(key).isdigit() else FIELD_NAMES[key]
        setattr(msg, names[number], str(value))
    return msg.SerializeToString()


def _heartbeat():
    return frame(_notification({"type": "heartbeat", "text": planted.with_customer("ping")}))


class Stream:
    """One open StreamNotifications response; the handler writes what the admin queues."""

    def __init__(self, connection):
        self.connection = connection
        self.queue = asyncio.Queue()
        self.prepared = False
        self.last_beat = time.monotonic()


def _streams(state):
    # Outside the sessions: a reset wipes those first, and the hook still has to end these.
    if not hasattr(state, "grpc_streams"):
        state.grpc_streams = []
    return state.grpc_streams


def _open_streams(state, client_id=None):
    return [s for s in _streams(state)
            if client_id is None or s.connection["client_id"] == client_id]


async def notify(state, client_id: str, fields: dict) -> int:
    """Delivers one Notification to every open stream of client_id; returns how many got it."""
    gw = _gw(state)
    if gw["silent"]:
        return 0
    payload = frame(_notification(fields))
    streams = _open_streams(state, client_id)
    for s in streams:
        s.queue.put_nowait(("chunks", [payload]))
    return len(streams)


def known(state, connection_id):
    """True while connection_id is registered (not dropped, not forgotten)."""
    return connection_id in _gw(state)["connections"]


def _register(gw, client_id, device_id):
    connection_id = planted.new_id("conn-", "conn-" + uuid.uuid4().hex[:12])
    gw["connections"][connection_id] = {"client_id": client_id, "device_id": device_id,
                                        "connection_id": connection_id, "headers_checked": True,
                                        "streams": 0, "acks": 0, "beats": 0}
    return connection_id


# -- the two methods ---------------------------------------------------------------------------

def _check(request, body):
    problems = []
    h = request.headers
    for name, want in (("Content-Type", "application/grpc-web+proto"),
                       ("Accept", "application/grpc-web+proto"), ("X-Grpc-Web", "1")):
        if h.get(name) != want:
            problems.append("%s=%r" % (name, h.get(name)))
    auth = h.get("Authorization", "")
    if not auth.startswith("Bearer ") or len(auth) <= len("Bearer "):
        problems.append("Authorization=%r" % auth)
    if len(body) < 5 or body[0] != 0 or struct.unpack(">I", body[1:5])[0] != len(body) - 5:
        problems.append("body is not exactly one data frame")
    return problems


def _record(request, body, problems, message):
    entry = {"path": request.path, "headers": dict(request.headers), "body_hex": body.hex(),
             "problems": problems, "message": message, "http_version": "%d.%d" % request.version}
    _gw(request.app["state"])["requests"].append(entry)
    return entry


def _status_only(status, message=""):
    headers = {"Content-Type": "application/grpc-web+proto", "grpc-status": str(status)}
    if message:
        headers["grpc-message"] = message
    return web.Response(status=200, headers=headers)


async def add_connection(request):
    state = request.app["state"]
    gw = _gw(state)
    body = await request.read()
    problems = _check(request, body)
    parsed = {}
    if not problems:
        msg = MESSAGES["AddConnectionRequest"]()
        msg.ParseFromString(body[5:])
        parsed = {"client_id": msg.client_id, "device_id": msg.device_id}
    _record(request, body, problems, parsed)
    if problems:
        return _status_only(3, "; ".join(problems))
    if time.monotonic() < gw["down_until"]:
        return _status_only(14, "gateway restarting")
    refuse = gw["refuse"]
    if refuse:
        refuse["times"] -= 1
        if refuse["times"] <= 0:
            gw["refuse"] = None
        return _status_only(refuse["status"], refuse.get("message", ""))
    connection_id = _register(gw, parsed["client_id"], parsed["device_id"])
    reply = MESSAGES["AddConnectionReply"](connection_id=connection_id).SerializeToString()
    return web.Response(body=frame(reply) + trailer(0), status=200,
                        headers={"Content-Type": "application/grpc-web+proto", "grpc-status": "0"})


def _beat_due(gw, stream):
    """A periodic heartbeat when one is due (swallowed while the gateway is silent), else None."""
    every = gw["heartbeat_ms"] / 1000.0
    now = time.monotonic()
    if every <= 0 or now - stream.last_beat < every:
        return None
    stream.last_beat = now
    if gw["silent"]:
        return None
    stream.connection["beats"] += 1
    return ("chunks", [_heartbeat()])


async def _next_or_gone(request, gw, stream):
    """The stream's next item (a queued one or a due heartbeat), or None once the client has
    closed the connection. This aiohttp does not cancel a handler whose peer left, and a real
    gateway notices at once."""
    getter = asyncio.ensure_future(stream.queue.get())
    try:
        while True:
            done, _ = await asyncio.wait({getter}, timeout=0.05)
            if done:
                return getter.result()
            if request.transport is None or request.transport.is_closing():
                return None
            beat = _beat_due(gw, stream)
            if beat is not None:
                return beat
    finally:
        if not getter.done():
            getter.cancel()


async def stream_notifications(request):
    state = request.app["state"]
    gw = _gw(state)
    body = await request.read()
    problems = _check(request, body)
    connection_id = None
    if not problems:
        msg = MESSAGES["StreamRequest"]()
        msg.ParseFromString(body[5:])
        connection_id = msg.connection_id
    _record(request, body, problems, {"connection_id": connection_id})
    if problems:
        return _status_only(3, "; ".join(problems))
    if not connection_id:
        return _status_only(3, "empty connection_id")
    connection = gw["connections"].get(connection_id)
    if connection is None:
        return _status_only(9, "connection not registered")
    stream = Stream(connection)
    connection["streams"] += 1
    _streams(state).append(stream)
    response = web.StreamResponse(status=200, headers={"Content-Type": "application/grpc-web+proto"})
    try:
        while True:
            item = await _next_or_gone(request, gw, stream)
            if item is None:
                return response
            kind, arg = item
            if kind == "header":
                response.headers["grpc-status"] = str(arg[0])
                if arg[1]:
                    response.headers["grpc-message"] = arg[1]
                await response.prepare(request)
                await response.write_eof()
                return response
            if not stream.prepared:
                stream.prepared = True
                await response.prepare(request)
            if kind == "chunks":
                for chunk in arg:
                    await response.write(chunk)
                    await asyncio.sleep(0.01 if len(arg) > 1 else 0)
            elif kind == "trailer":
                await response.write(trailer(*arg))
                await response.write_eof()
                return response
            elif kind == "drop":
                gw["drops"].append(connection_id)
                if request.transport is not None:
                    request.transport.abort()
                return response
    except ConnectionResetError:
        # The client went away; nothing more to write.
        return response
    finally:
        connection["streams"] -= 1
        _streams(state).remove(stream)


# -- admin --------------------------------------------------------------------------------------

async def admin_notify(request):
    state = request.app["state"]
    spec = await request.json()
    client_id = spec.get("client_id")
    if "raw_hex" in spec:
        raw = binascii.unhexlify(spec["raw_hex"])
        cuts = [0] + sorted(int(n) for n in spec.get("split_at", [])) + [len(raw)]
        chunks = [raw[a:b] for a, b in zip(cuts, cuts[1:]) if b > a]
        streams = _open_streams(state, client_id)
        for s in streams:
            s.queue.put_nowait(("chunks", chunks))
        return web.json_response({"sent": len(streams)})
    if client_id is None:
        return web.json_response({"error": "notify needs client_id with fields"}, status=400)
    try:
        sent = await notify(state, client_id, spec.get("fields", {}))
    except (KeyError, ValueError) as e:
        return web.json_response({"error": "bad field %s" % e}, status=400)
    return web.json_response({"sent": sent})


async def admin_end(request):
    state = request.app["state"]
    spec = await request.json()
    how = spec.get("how", "trailer")
    streams = _open_streams(state, spec.get("client_id"))
    if how == "header" and any(s.prepared for s in streams):
        return web.json_response({"error": "headers already sent"}, status=409)
    args = (int(spec.get("status", 0)), spec.get("message", ""))
    for s in streams:
        s.queue.put_nowait((how, args))
    return web.json_response({"ended": len(streams)})


async def admin_silent(request):
    _gw(request.app["state"])["silent"] = bool((await request.json()).get("on", True))
    return web.json_response({"ok": True})


async def admin_heartbeat(request):
    spec = await request.json() if request.can_read_body else {}
    state = request.app["state"]
    if _gw(state)["silent"]:
        return web.json_response({"sent": 0})
    payload = _heartbeat()
    streams = _open_streams(state, spec.get("client_id"))
    for s in streams:
        s.queue.put_nowait(("chunks", [payload]))
    return web.json_response({"sent": len(streams)})


async def admin_heartbeats(request):
    spec = await request.json()
    _gw(request.app["state"])["heartbeat_ms"] = max(0, int(spec.get("every_ms", HEARTBEAT_MS)))
    return web.json_response({"ok": True})


def _forget(gw, connection_id=None):
    for cid in list(gw["connections"]):
        if connection_id is None or cid == connection_id:
            del gw["connections"][cid]
            gw["dropped"].add(cid)


async def admin_restart(request):
    state = request.app["state"]
    gw = _gw(state)
    spec = await request.json() if request.can_read_body else {}
    gw["down_until"] = time.monotonic() + int(spec.get("down_ms", 0)) / 1000.0
    _forget(gw)
    streams = _open_streams(state)
    for s in streams:
        s.queue.put_nowait(("drop", None))
    return web.json_response({"dropped": len(streams)})


async def admin_refuse(request):
    spec = await request.json()
    _gw(request.app["state"])["refuse"] = {"status": int(spec.get("status", 14)),
                                           "message": spec.get("message", ""),
                                           "times": int(spec.get("times", 1))}
    return web.json_response({"ok": True})


async def admin_forget(request):
    spec = await request.json() if request.can_read_body else {}
    _forget(_gw(request.app["state"]), spec.get("connection_id"))
    return web.json_response({"ok": True})


async def admin_connect(request):
    """Registers a connection as AddConnection would, for tests of the acknowledgement alone."""
    spec = await request.json() if request.can_read_body else {}
    connection_id = _register(_gw(request.app["state"]), spec.get("client_id", ""), spec.get("device_id", ""))
    return web.json_response({"connection_id": connection_id})


async def admin_connections(request):
    gw = _gw(request.app["state"])
    return web.json_response({"connections": list(gw["connections"].values()),
                              "requests": gw["requests"], "drops": gw["drops"]})


def record_ack(state, connection_id):
    c = _gw(state)["connections"].get(connection_id)
    if c is not None:
        c["acks"] += 1


def add_routes(app):
    state = app["state"]

    async def close_streams():
        for s in _open_streams(state):
            s.queue.put_nowait(("drop", None))
    state.reset_hooks.append(close_streams)
    app.router.add_post(PREFIX + "AddConnection", add_connection)
    app.router.add_post(PREFIX + "StreamNotifications", stream_notifications)
    for name, handler in (("notify", admin_notify), ("end", admin_end), ("silent", admin_silent),
                          ("heartbeat", admin_heartbeat), ("heartbeats", admin_heartbeats),
                          ("restart", admin_restart),
                          ("refuse", admin_refuse), ("forget", admin_forget), ("connect", admin_connect)):
        app.router.add_post(ADMIN + name, handler)
    app.router.add_get(ADMIN + "connections", admin_connections)
