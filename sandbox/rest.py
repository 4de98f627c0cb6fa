"""REST services: the campaign service and the call-control service.

- campaign: POST /campaign/rbac_client_tokens with the effective token answers {"tokens": [...]},
  the calling numbers the agent's role grants.
- call control: POST /callctl/orvix/merge-into-call with the agent's own token dials a number into
  a running call of an account the agent may act for (their own, one they are a member of, or a
  call they placed); POST /callctl/orvix/sip-direct-webhook, without any token, takes call control's
  status report {"input": {"request": {...}}}; POST /callctl/orvix/create-direct-call, without any
  token, is the test stand-in for call creation (the client's ORVIX_CREATE_CALL_URL override) and
  places the call for the sandbox's first agent.

Status reports in the order the service took them in (a scripted delay on the webhook's path
holds one back; a scripted error status takes none):

  GET /_sandbox/status-reports -> {"reports": [record, ...]}
"""
import re
import uuid

from aiohttp import web

import dialer
from graphql import bearer


def _problem(status, message):
    return web.json_response({"error": message}, status=status)


async def _body(request):
    try:
        body = await request.json()
    except ValueError:
        return None
    return body if isinstance(body, dict) else None


# -- campaign service --------------------------------------------------------------------------

async def rbac_client_tokens(request):
    state = request.app["state"]
    who = dialer.caller_from_token(state, bearer(request))
    if who is None:
        return _problem(401, "unauthorized")
    return web.json_response({"tokens": dialer.rbac_tokens(state, who)})


# -- call-control service ----------------------------------------------------------------------

async def merge_into_call(request):
    state = request.app["state"]
    who = dialer.caller_from_token(state, bearer(request))
    if who is None:
        return _problem(401, "unauthorized")
    if not who.own:
        return _problem(403, "merge needs the agent's own token")
    body = await _body(request)
    if body is None:
        return _problem(400, "invalid JSON body")
    call_id, number, token_id = body.get("call_id"), body.get("number"), body.get("client_token_id")
    if not call_id or not number or not token_id:
        return _problem(400, "call_id, number and client_token_id are required")
    call = dialer.call_by_id(state, call_id)
    if call is not None and not dialer.may_act_for_call(state, who, call):
        return _problem(403, "permission denied: the agent may not act for the call's account")
    if call is None or dialer.status_of(state, call) != "in-progress":
        # The service answers 200 with an explanation when the call cannot take a participant.
        return web.json_response({"error": "Call is not in progress"})
    if len(re.sub(r"\D", "", number)) < 6:
        return web.json_response({"error": "Invalid number: %s" % number})
    return web.json_response({"success": True, "call_id": call_id, "participant_call_id": str(uuid.uuid4())})


async def sip_direct_webhook(request):
    state = request.app["state"]
    if request.headers.get("Authorization"):
        return _problem(400, "the status webhook takes no Authorization header")
    body = await _body(request)
    record = ((body or {}).get("input") or {}).get("request")
    if not isinstance(record, dict) or not record.get("call_id"):
        return _problem(400, "expected {\"input\": {\"request\": {\"call_id\": ...}}}")
    known = dialer.fix_status(state, record["call_id"], record.get("CallStatus"), record.get("Duration"))
    state.sessions.setdefault("status_reports", []).append(record)
    return web.json_response({"ok": True, "known_call": known})


async def admin_status_reports(request):
    """GET /_sandbox/status-reports: see the module's docstring."""
    return web.json_response({"reports": request.app["state"].sessions.get("status_reports", [])})


async def create_direct_call(request):
    state = request.app["state"]
    body = await _body(request)
    args = ((body or {}).get("input") or {}).get("request")
    if not isinstance(args, dict):
        return _problem(400, "expected {\"input\": {\"request\": {...}}}")
    agent = state.data["auth"]["agents"][0]
    try:
        reply = dialer.create_call(state, request, dialer.Caller(agent, agent["id"]), args)
    except dialer.GraphQLError as e:
        return _problem(400, str(e))
    return web.json_response(reply)


def add_routes(app):
    app.router.add_post("/campaign/rbac_client_tokens", rbac_client_tokens)
    app.router.add_post("/callctl/orvix/merge-into-call", merge_into_call)
    app.router.add_post("/callctl/orvix/sip-direct-webhook", sip_direct_webhook)
    app.router.add_post("/callctl/orvix/create-direct-call", create_direct_call)
    app.router.add_get("/_sandbox/status-reports", admin_status_reports)
