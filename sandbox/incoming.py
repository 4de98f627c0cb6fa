"""Inbound calls: the operations of the incoming-call queue and the admin that rings a call.

Operations (main endpoint unless noted):
  GetSignedAuth (zephel)     the agent's own token; mapped_id an account the agent is a member of
                             (or the agent's own) -> getSignedAuth_v3.auth_token acting for it.
  GetCallMetadata            orvix_calls_by_pk of a call the token may see (else null).
  GetProspectName            orvix_prospects of the token's account with phone _in $phones.
  RingStatus                 orvix_calls_by_pk { call_status } of a call the token may see, and
                             orvix_notified_calls { client_id } of its "picked" rows.
  UpsertNotifiedCallStatus   the agent's own token and own id; upserts (call_id, client_id).
  InsertCallFcmToken         the agent's own token; client_id the agent or an account it is a
                             member of; upserts (device_id, platform, client_id, token).

Admin, under /_sandbox/incoming/:
  POST ring {"caller"?, "agent_id"?, "owner"?, "lang"?, "stream"?: client id of the stream
       (default the test agent), "details"?: {...} extra keys of the notification's details,
       "notify"?: false} -> the inbound call row (as POST /_sandbox/calls/inbound answers) and
       "delivered": streams that got its notification.
  POST status {"call_id", "status"}   fixes the call's status.
  POST picked {"call_id", "client_id"}   another agent's "picked" row.
  GET  notified[?call_id=] -> {"rows": [...]}; GET registrations -> {"rows": [...]}.
A decline is the call's media socket opened without a "role" item and closed by the client
(GET /_sandbox/bridge/ws/sessions).
"""
import json

from aiohttp import web

import availability
import dialer
import planted
from graphql import GraphQLError, operation

ADMIN = "/_sandbox/incoming/"


def _tables(state):
    return state.data.setdefault("incoming", {"notified": [], "registrations": []})


def _may_act_for(state, who, account):
    return account == who.agent["id"] or account in availability._member_accounts(state, who.agent["id"])


@operation("zephel", "GetSignedAuth")
def get_signed_auth(state, variables, request):
    who = dialer.own(state, request)
    mapped = dialer.uuid_arg(variables.get("mapped_id"))
    if variables.get("user_id") != who.agent["id"]:
        raise GraphQLError("permission denied: user_id is not the token's agent")
    if not _may_act_for(state, who, mapped):
        raise GraphQLError("permission denied: not a member of account %s" % mapped)
    token = availability.mint_account_token(state, who.agent, mapped)
    return {"getSignedAuth_v3": {"auth_token": token, "id": mapped, "refresh_token": None, "status": "ok"}}


@operation("orvix", "GetCallMetadata")
def get_call_metadata(state, variables, request):
    who = dialer.effective(state, request)
    call = dialer._visible_call(state, who, variables.get("id"))
    if call is None:
        return {"orvix_calls_by_pk": None}
    agent = next((a for a in dialer._agents(state) if a["id"] == call.get("agent_id")), None)
    return {"orvix_calls_by_pk": {
        "client_id": call["client_id"], "phone_from": call.get("phone_from"), "phone_to": call.get("phone_to"),
        "call_status": dialer.status_of(state, call), "type": call.get("type"),
        "agent_id": call.get("agent_id"), "agent": {"name": agent["name"]} if agent else None}}


@operation("orvix", "GetProspectName")
def get_prospect_name(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    phones = variables.get("phones")
    if not isinstance(phones, list) or not all(isinstance(p, str) for p in phones):
        raise GraphQLError("expected a list of String for phones")
    rows = [p for p in dialer._prospects(state) if p["client_id"] == client and p["phone"] in phones]
    rows.sort(key=lambda p: p["created_at"], reverse=True)
    return {"orvix_prospects": [{"name": p["name"]} for p in rows[:1]]}


@operation("orvix", "RingStatus")
def ring_status(state, variables, request):
    who = dialer.effective(state, request)
    call_id = variables.get("id")
    call = dialer._visible_call(state, who, call_id)
    picked = [{"client_id": r["client_id"]} for r in _tables(state)["notified"]
              if r["call_id"] == call_id and r["status"] == "picked"]
    return {"orvix_calls_by_pk": None if call is None else {"call_status": dialer.status_of(state, call)},
            "orvix_notified_calls": picked}


def upsert_notified(state, call_id, client_id, status):
    rows = _tables(state)["notified"]
    row = next((r for r in rows if r["call_id"] == call_id and r["client_id"] == client_id), None)
    if row is None:
        rows.append({"call_id": call_id, "client_id": client_id, "status": status})
    else:
        row["status"] = status


@operation("orvix", "UpsertNotifiedCallStatus")
def upsert_notified_call_status(state, variables, request):
    who = dialer.own(state, request)
    call_id = dialer.uuid_arg(variables.get("call_id"))
    client = dialer.uuid_arg(variables.get("client_id"))
    status = variables.get("status")
    if client != who.agent["id"]:
        raise GraphQLError("permission denied: client_id is not the token's agent")
    if not isinstance(status, str) or not status:
        raise GraphQLError("status: a non-empty String")
    upsert_notified(state, call_id, client, status)
    return {"insert_orvix_notified_calls": {"affected_rows": 1}}


@operation("orvix", "InsertCallFcmToken")
def insert_call_fcm_token(state, variables, request):
    who = dialer.own(state, request)
    client = dialer.uuid_arg(variables.get("client_id"))
    if not _may_act_for(state, who, client):
        raise GraphQLError("permission denied: not a member of account %s" % client)
    row = {k: variables.get(k) for k in ("platform", "token", "type", "client_id", "device_id")}
    if not all(isinstance(v, str) and v for v in row.values()):
        raise GraphQLError("every column is a non-empty String")
    rows = _tables(state)["registrations"]
    key = ("device_id", "platform", "client_id", "token")
    same = next((r for r in rows if all(r[k] == row[k] for k in key)), None)
    if same is None:
        rows.append(dict(row, updates=0))
    else:
        same["updates"] += 1
    return {"insert_orvix_call_fcm_token": {"affected_rows": 1}}


# -- admin -------------------------------------------------------------------------------------

class _Forward:
    """The parts of a request that the inbound call admin of dialer.py reads."""

    def __init__(self, request, body):
        self.app = request.app
        self.host = request.host
        self._body = body

    async def json(self):
        return self._body


async def _object(request):
    try:
        body = await request.json()
    except ValueError:
        body = None
    return body if isinstance(body, dict) else None


async def admin_ring(request):
    import grpc_gateway  # written alongside; only its notify() is used

    state = request.app["state"]
    body = await _object(request)
    if body is None:
        return web.json_response({"error": "expected a JSON object"}, status=400)
    create = {k: body[k] for k in ("owner", "caller", "agent_id", "lang") if k in body}
    created = await dialer.admin_inbound_call(_Forward(request, create))
    row = json.loads(created.text)
    if created.status != 200:
        return web.json_response(row, status=created.status)
    details = {"caller_number": body.get("caller") or ""}
    if planted.active:
        details["caller_name"] = planted.NAMES[0]
    details.update(body.get("details") or {})
    delivered = 0
    if body.get("notify", True):
        stream = body.get("stream") or state.data["auth"]["agents"][0]["id"]
        delivered = await grpc_gateway.notify(state, stream, {
            "text": planted.with_customer("Incoming call"), "client_id": row["owner_client_id"],
            "call_id": row["call_id"],
            "type": "inbound", "extra": json.dumps(details)})
    return web.json_response(dict(row, delivered=delivered))


async def admin_status(request):
    body = await _object(request) or {}
    ok = dialer.fix_status(request.app["state"], body.get("call_id"), body.get("status"))
    return web.json_response({"ok": ok}, status=200 if ok else 404)


async def admin_picked(request):
    body = await _object(request) or {}
    if not isinstance(body.get("call_id"), str) or not isinstance(body.get("client_id"), str):
        return web.json_response({"error": "call_id and client_id: texts"}, status=400)
    upsert_notified(request.app["state"], body["call_id"], body["client_id"], "picked")
    return web.json_response({"ok": True})


async def admin_notified(request):
    call_id = request.query.get("call_id")
    rows = [r for r in _tables(request.app["state"])["notified"] if call_id is None or r["call_id"] == call_id]
    return web.json_response({"rows": rows})


async def admin_registrations(request):
    return web.json_response({"rows": _tables(request.app["state"])["registrations"]})


def add_routes(app):
    app.router.add_post(ADMIN + "ring", admin_ring)
    app.router.add_post(ADMIN + "status", admin_status)
    app.router.add_post(ADMIN + "picked", admin_picked)
    app.router.add_get(ADMIN + "notified", admin_notified)
    app.router.add_get(ADMIN + "registrations", admin_registrations)
