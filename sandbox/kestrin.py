"""The Kestrin routing service: per-device readiness pushes and heartbeat acknowledgements.

- POST /kestrin/set_availability?client_id=&device_id=&ready=true|false[&mode=] and
  POST /kestrin/heartbeat_ack?client_device= take the API key in "X-API-KEY", no bearer token and
  the body "{}", and answer {"ok": true}. A wrong or missing key gets 401, a bearer token or a
  malformed query 400. An acknowledgement for a connection the notification gateway has dropped
  gets 404.
- The key is the fixture's (availability.json "kestrin"), or ORVIX_KESTRIN_API_KEY when that is
  set to a non-empty value, the same rule the client follows.
- A push whose client has closed the connection by the time the service handles it (one held by
  a scripted delay, say) is not applied, as a service that ends a request with its connection; it
  is listed under "abandoned".
- GET /_sandbox/kestrin reads what the service holds: the readiness last applied per device, and
  every applied push and acknowledgement in the order the service handled them.
"""
import os

from aiohttp import web

import grpc_gateway


def _kestrin(state):
    return state.sessions.setdefault("kestrin", {"devices": {}, "applied": [], "abandoned": [], "acks": []})


def api_key(state):
    return os.environ.get("ORVIX_KESTRIN_API_KEY") or state.data["availability"]["kestrin"]["api_key"]


def _refuse(request):
    state = request.app["state"]
    if request.headers.get("Authorization"):
        return web.json_response({"error": "the routing service takes no Authorization header"}, status=400)
    if request.headers.get("X-API-KEY") != api_key(state):
        return web.json_response({"error": "invalid api key"}, status=401)
    return None


async def set_availability(request):
    refused = _refuse(request)
    if refused is not None:
        return refused
    q = request.query
    client, device, ready = q.get("client_id"), q.get("device_id"), q.get("ready")
    if not client or not device or ready not in ("true", "false"):
        return web.json_response({"error": "client_id, device_id and ready=true|false are required"},
                                 status=400)
    entry = {"client_id": client, "device_id": device, "ready": ready == "true", "mode": q.get("mode")}
    k = _kestrin(request.app["state"])
    if request.transport is None or request.transport.is_closing():
        k["abandoned"].append(entry)
        return web.json_response({"error": "client gone"}, status=499)
    k["devices"]["%s/%s" % (client, device)] = entry
    k["applied"].append(entry)
    return web.json_response({"ok": True})


async def heartbeat_ack(request):
    refused = _refuse(request)
    if refused is not None:
        return refused
    connection = request.query.get("client_device")
    if not connection:
        return web.json_response({"error": "client_device is required"}, status=400)
    state = request.app["state"]
    if not grpc_gateway.known(state, connection):
        return web.json_response({"error": "unknown connection"}, status=404)
    grpc_gateway.record_ack(state, connection)
    _kestrin(state)["acks"].append(connection)
    return web.json_response({"ok": True})


async def inspect(request):
    return web.json_response(_kestrin(request.app["state"]))


def add_routes(app):
    app.router.add_post("/kestrin/set_availability", set_availability)
    app.router.add_post("/kestrin/heartbeat_ack", heartbeat_ack)
    app.router.add_get("/_sandbox/kestrin", inspect)
