"""The dialer's data on the main GraphQL endpoint: calling numbers, AI agents and their coaching
fields, the disposition catalogue, past calls and the pre-call brief, call creation, status,
summary and hang-up, agent schemas, prospects and collected data, follow-ups, contact search and
import, and inbound routing of the account's numbers.

Every operation checks the bearer token it must carry:

- account data takes the effective token: the agent's own token, or an account token minted for
  the administrator's account the agent works under. Such a token names its account in the claim
  TENANT_CLAIM; the agent's own token acts for the agent's own account. An operation that names
  an account (a client id) must name the token's account.
- call creation takes the agent's own token only; hang-up takes the agent's own token with the
  agent's own id, or an account (owner) token with that account's id.

Fixtures (sandbox/fixtures/dialer_*.json) hold rows in the backend's shape; the handlers filter,
order and page them the way the documents ask.

A created call's status follows the fixture's clock (dialer_calls.progress: "ringing" after
ringing_after_s, "in-progress" after answered_after_s) until a hang-up or a status report fixes
it. Tests script calls with

  POST /_sandbox/calls/script {"call_id": id | "*", "statuses": [{"status", "after_ms"}, ...],
       "visible": "all" | "owner" | "empty" | "error", "summary": text, "summary_after_ms": N,
       "ws_follows_status": bool, "sample_rate": N | null}

"*" (also when call_id is left out) applies to every call created after it, until reset; an id
applies to that call at once. Posts for the same id merge key by key; a null key goes back to its
default. statuses replace the clock with a timeline from the call's creation: the last step
reached holds, and before the first the call is "initiated". visible shapes CallStatus and
CallSummary: "all" (default) whoever may see the call, "owner" only a token acting for the
account that owns the call (others read no row), "empty" no row for anyone, "error" a GraphQL
error. summary (after summary_after_ms from creation; null before) is what CallSummary returns.
ws_follows_status false keeps the call's media socket (and its WebRTC control channel) open when
its status turns terminal.
sample_rate (calls created after) sets the sampleRate of the media URL handed out; null leaves
the item out. A hang-up still fixes the status "completed" over any timeline.

What SaveCallData stored for a call, every row in the order it came (none are merged):

  GET /_sandbox/calls/data?call_id=id -> {"data": [{"key", "value", "type"}, ...]} (404: no call)

Inbound calls, as the routing service would put them in an account's queue:

  POST /_sandbox/calls/inbound {"owner": account id (default: the administrator account the
       test agent is mapped into), "caller": number (default ""), "agent_id"?: AI agent id,
       "lang"?: "hi" | "en" ... (default "hi")}
       -> {"call_id", "owner_client_id", "owner_token", "websocket"}

creates a row of type "inbound" owned by that account (phone_from the caller, phone_to the
account's first number). owner_token is an account token of the test agent acting for the owner,
minted like the administrator switch mints one; the row is the owner's, so the agent's own token
reads no row of it. The far side is already connected: the row is "in-progress" from the start
(no clock; scripted statuses apply as to a created call, and hold "in-progress" before their
first step). websocket is the answer template's media URL: /ws?callId=…&sampleRate=8000&role=human
&transcriptionLanguage=lang.

A role that may insert prospects but not upsert them, as some deployments grant:

  POST /_sandbox/contacts/upsert {"refuse": message | null}

makes ImportProspects refuse, with that GraphQL error message, every request that asks for
on_conflict or brings row ids; the plain insert still goes in. null (or a reset) allows them again.
"""
import base64
import json
import re
import time
import uuid
from datetime import date, datetime, timedelta
from urllib.parse import quote

from aiohttp import web

import auth
import planted
from graphql import GraphQLError, bearer, operation

# Claim of an account token that names the account it acts for.
TENANT_CLAIM = "tenant_id"

NO_TOKEN = "Missing 'Authorization' or 'Cookie' header in JWT authenticated mode"
BAD_TOKEN = "Could not verify JWT: JWSError JWSInvalidSignature"
WRONG_ACCOUNT = "permission denied: the token does not act for account %s"
OWN_TOKEN_ONLY = "permission denied: this operation needs the agent's own token"

LIVE_STATUSES = ("initiated", "ringing", "in-progress")
TERMINAL_STATUSES = frozenset((
    "completed", "fail", "failed", "no-answer", "no_answer", "noanswer", "busy", "canceled",
    "cancelled", "rejected", "missed", "hangup", "hung_up", "disconnected"))
VISIBILITY = ("all", "owner", "empty", "error")
SCRIPTED_READ_ERROR = "database query failed: the call row could not be read (scripted)"

_UUID = re.compile(r"^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$")


# -- who is calling ----------------------------------------------------------------------------

class Caller:
    """The agent behind a bearer token and the account the token acts for."""

    def __init__(self, agent, account):
        self.agent = agent
        self.account = account

    @property
    def own(self):
        return self.account == self.agent["id"]


def _claims(token):
    try:
        payload = token.split(".")[1]
        return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
    except (ValueError, IndexError):
        return {}


def caller_from_token(state, token):
    """The caller of a token, or None when it is missing, forged, expired or revoked."""
    if not token:
        return None
    agent = auth.verify_jwt(state, token)
    if agent is None:
        return None
    return Caller(agent, _claims(token).get(TENANT_CLAIM) or agent["id"])


def effective(state, request):
    """Account data: the agent's own token or an account token."""
    token = bearer(request)
    if not token:
        raise GraphQLError(NO_TOKEN)
    who = caller_from_token(state, token)
    if who is None:
        raise GraphQLError(BAD_TOKEN)
    return who


def own(state, request):
    """Operations that only the agent's own token may carry."""
    who = effective(state, request)
    if not who.own:
        raise GraphQLError(OWN_TOKEN_ONLY)
    return who


def for_account(who, client_id):
    """An operation that names an account must name the token's account."""
    uuid_arg(client_id)
    if client_id != who.account:
        raise GraphQLError(WRONG_ACCOUNT % client_id)
    return client_id


def is_id(value):
    """A uuid, or an id the planted mode put in the place of one."""
    return isinstance(value, str) and (bool(_UUID.match(value)) or planted.is_id(value))


def uuid_arg(value):
    if not is_id(value):
        raise GraphQLError('invalid input syntax for type uuid: "%s"' % (value,))
    return value


# -- fixtures ----------------------------------------------------------------------------------

def _numbers(state):
    return state.data["dialer_numbers"]


def _agents(state):
    """The fixture agents plus the generated ones (built once per reset)."""
    cache = state.sessions.get("dialer_agents")
    if cache is None:
        fixture = state.data["dialer_agents"]
        cache = list(fixture["agents"])
        for spec in fixture.get("generated", []):
            start = datetime.fromisoformat(spec["created_at_from"])
            kb = spec["knowledge_base_vector_count"]
            for i in range(1, spec["count"] + 1):
                created = start + timedelta(minutes=spec["created_at_step_minutes"] * i)
                cache.append({
                    "id": spec["id_prefix"] + "%012x" % i,
                    "client_id": spec["client_id"],
                    "name": spec["name"] % i,
                    "purpose": spec["purpose"] % i,
                    "active": i % spec["inactive_every"] != 0,
                    "created_at": created.isoformat(timespec="milliseconds"),
                    "human_campaign_prompt": spec["prompt"],
                    "knowledge_base_vector_count": kb[i % len(kb)],
                    "data_collection": None,
                })
        state.sessions["dialer_agents"] = cache
    return cache


def _calls(state):
    return state.data["dialer_calls"]["calls"]


def _prospects(state):
    return state.data["dialer_prospects"]["prospects"]


def _prospect_ids(state):
    """The ids of the prospects, kept between imports while the list only grows through them: an
    import of a quarter of a million rows in 500 batches reads them once, not once a batch."""
    rows = _prospects(state)
    kept = state.sessions.get("prospect_ids")
    if kept is None or kept[0] is not rows or kept[2] != len(rows):
        kept = [rows, {p["id"] for p in rows}, len(rows)]
        state.sessions["prospect_ids"] = kept
    return kept


def _now_iso():
    return datetime.now().astimezone().isoformat(timespec="milliseconds")


def _digits(text):
    return "".join(ch for ch in (text or "") if ch.isdigit())


# -- calling numbers ---------------------------------------------------------------------------

def _token_row(t):
    return {"id": t["id"], "name": t["name"], "service": t["service"]}


@operation("orvix", "GetTokens")
def get_tokens(state, variables, request):
    client = for_account(effective(state, request), variables.get("client_id"))
    rows = [t for t in _numbers(state)["client_tokens"] if t["client_id"] == client and t["is_active"]]
    rows.sort(key=lambda t: (t["service"], t["name"]))
    phones = [{"client_token_id": p["client_token_id"], "is_spam": p["is_spam"]}
              for p in _numbers(state)["phone_numbers"] if p["assigned_to"] == client]
    return {"orvix_client_tokens": [_token_row(t) for t in rows], "orvix_phone_numbers": phones}


def rbac_tokens(state, who):
    """The calling numbers the caller's role grants, with their spam flag."""
    granted = []
    for grant in state.data.get("campaign", {}).get("rbac_grants", []):
        if grant["agent_id"] == who.agent["id"]:
            granted.extend(grant["client_token_ids"])
    spam = {}
    for p in _numbers(state)["phone_numbers"]:
        if p["client_token_id"]:
            spam[p["client_token_id"]] = spam.get(p["client_token_id"], False) or p["is_spam"]
    by_id = {t["id"]: t for t in _numbers(state)["client_tokens"]}
    out = []
    for token_id in granted:
        t = by_id.get(token_id)
        if t and t["is_active"]:
            row = _token_row(t)
            row.update({"is_spam": spam.get(token_id, False), "client_id": t["client_id"]})
            out.append(row)
    return out


@operation("orvix", "RbacClientTokens")
def rbac_client_tokens(state, variables, request):
    return {"rbac_client_tokens": {"tokens": rbac_tokens(state, effective(state, request))}}


# -- AI agents ---------------------------------------------------------------------------------

def _active_agents(state, client):
    return [a for a in _agents(state) if a["client_id"] == client and a["active"]]


@operation("orvix", "GetAgents")
def get_agents(state, variables, request):
    client = for_account(effective(state, request), variables.get("client_id"))
    limit, offset = variables.get("limit"), variables.get("offset")
    if not isinstance(limit, int) or not isinstance(offset, int) or limit < 0 or offset < 0:
        raise GraphQLError("expected non-negative Int for limit and offset")
    rows = sorted(_active_agents(state, client), key=lambda a: a["created_at"], reverse=True)
    return {"orvix_agent": [{"id": a["id"], "name": a["name"], "purpose": a["purpose"]}
                            for a in rows[offset:offset + limit]]}


@operation("orvix", "AgentCoaching")
def agent_coaching(state, variables, request):
    client = for_account(effective(state, request), variables.get("client_id"))
    return {"orvix_agent": [{"id": a["id"], "human_campaign_prompt": a.get("human_campaign_prompt"),
                             "knowledge_base_vector_count": a.get("knowledge_base_vector_count")}
                            for a in _active_agents(state, client)]}


@operation("orvix", "AgentSchema")
def agent_schema(state, variables, request):
    who = effective(state, request)
    agent_id = uuid_arg(variables.get("agent_id"))
    found = next((a for a in _agents(state) if a["id"] == agent_id and a["client_id"] == who.account), None)
    return {"orvix_agent_by_pk": None if found is None else {"data_collection": found.get("data_collection")}}


# -- dispositions ------------------------------------------------------------------------------

@operation("orvix", "GetDispositions")
def get_dispositions(state, variables, request):
    # The statistics send a document of the same name over the call-data table.
    import analytics
    if analytics.asks_for_call_data(request):
        return analytics.call_data_dispositions(state, variables, request)
    client = for_account(effective(state, request), variables.get("client_id"))
    top = [d for d in state.data["dialer_dispositions"]["dispositions"]
           if d["client_id"] == client and d["campaign_id"] is None and not d["deleted"]]
    top.sort(key=lambda d: d["sort_order"])
    out = []
    for d in top:
        children = sorted((c for c in d["children"] if not c["deleted"]), key=lambda c: c["sort_order"])
        row = {k: d[k] for k in ("key", "label", "color", "icon", "is_default")}
        row["children"] = [{k: c[k] for k in ("key", "label", "color", "icon")} for c in children]
        out.append(row)
    return {"orvix_dispositions": out}


# -- past calls and the pre-call brief ---------------------------------------------------------

@operation("orvix", "PreCallBrief")
def pre_call_brief(state, variables, request):
    client = for_account(effective(state, request), variables.get("client"))
    phones = variables.get("phones")
    if not isinstance(phones, list):
        raise GraphQLError("expected a list of String for phones")
    rows = [c for c in _calls(state)
            if c["client_id"] == client and (c["phone_to"] in phones or c["phone_from"] in phones)]
    rows.sort(key=lambda c: c["created_at"], reverse=True)
    wanted = ("disposition", "disposition_sub", "disposition_note")
    return {"orvix_calls": [{
        "id": c["id"], "created_at": c["created_at"], "call_status": status_of(state, c),
        "summary": c.get("summary"),
        "call_data": [{"key": d["key"], "value": d["value"]} for d in c["call_data"] if d["key"] in wanted],
    } for c in rows[:4]]}


def status_of(state, call):
    """A created call moves from "initiated" to "ringing" to "in-progress" on the fixture's clock
    (or along its scripted timeline) until a hang-up or a status report fixes its status."""
    if call.get("status_fixed"):
        return call["call_status"]
    script = script_of(state, call)
    if script.get("statuses"):
        age_ms = _age_ms(call, script)
        status = call["call_status"]
        for step in script["statuses"]:
            if age_ms >= step["after_ms"]:
                status = step["status"]
        return status
    started = call.get("started_monotonic")
    if started is None or call.get("type") != "outbound":
        return call["call_status"]
    progress = state.data["dialer_calls"]["progress"]
    age = time.monotonic() - started
    if progress.get("answered_after_s") is not None and age >= progress["answered_after_s"]:
        return "in-progress"
    if age >= progress["ringing_after_s"]:
        return "ringing"
    return "initiated"


def is_live(status):
    return (status or "").lower() in LIVE_STATUSES


def is_terminal(status):
    """The client's own rule: exact words, any letter case, no trimming."""
    return (status or "").lower() in TERMINAL_STATUSES


def _visible_call(state, who, call_id):
    """A call the token may see: one of its account's, or one its agent placed."""
    uuid_arg(call_id)
    return next((c for c in _calls(state) if c["id"] == call_id
                 and (c["client_id"] == who.account or c.get("placed_by") == who.agent["id"])), None)


def may_act_for_call(state, who, call):
    """The agent behind a token may act for the call: it is of the agent's own account or of one
    they are a member of, or they placed it."""
    import availability  # imports this module: only at call time
    account = call["client_id"]
    return (account == who.agent["id"] or call.get("placed_by") == who.agent["id"]
            or account in availability._member_accounts(state, who.agent["id"]))


# -- call creation -----------------------------------------------------------------------------

def create_call(state, request, who, args):
    """Creates an outbound call for `who`. Returns the OrvixCreateDirectCall object."""
    number = args.get("number") or ""
    token_id = uuid_arg(args.get("client_token_id"))
    agent_id = args.get("agent_id")
    token = next((t for t in _numbers(state)["client_tokens"] if t["id"] == token_id and t["is_active"]), None)
    allowed = token is not None and (token["client_id"] == who.account
                                     or any(r["id"] == token_id for r in rbac_tokens(state, who)))
    if not allowed:
        return {"status": "failed", "call_id": None, "websocket": None,
                "message": "This calling number is not available to you."}
    if agent_id is not None:
        uuid_arg(agent_id)
        if not any(a["id"] == agent_id and a["active"] for a in _agents(state)):
            return {"status": "failed", "call_id": None, "websocket": None,
                    "message": "The selected AI agent is not active."}
    if len(_digits(number)) < 6:
        return {"status": "failed", "call_id": None, "websocket": None,
                "message": "Invalid destination number: %s" % number}
    call_id = str(uuid.uuid4())
    every = _call_scripts(state).get("*", {})
    rate = every.get("sample_rate", 8000)
    _calls(state).append({
        "id": call_id, "client_id": token["client_id"], "phone_to": number,
        "phone_from": _digits(token["name"]), "type": "outbound", "call_status": "initiated",
        "created_at": _now_iso(), "summary": None, "call_data": [], "agent_id": agent_id,
        "placed_by": who.agent["id"], "started_monotonic": time.monotonic(),
        "script": dict(every), "sample_rate": rate,
    })
    query = "callId=%s" % call_id + ("" if rate is None else "&sampleRate=%d" % rate)
    ws = "ws://%s%s?%s" % (request.host, state.data["dialer_calls"]["bridge_ws_path"], query)
    return {"status": "initiated", "call_id": call_id, "message": "", "websocket": ws}


@operation("orvix", "MakeDirectCall")
def make_direct_call(state, variables, request):
    return {"OrvixCreateDirectCall": create_call(state, request, own(state, request), variables)}


# -- call status, summary, hang-up -------------------------------------------------------------

def _readable_call(state, request, call_id):
    """The row a status or summary read returns, as the call's script shapes who may see it."""
    who = effective(state, request)
    call = _visible_call(state, who, call_id)
    if call is None:
        return None
    visible = script_of(state, call).get("visible", "all")
    if visible == "error":
        raise GraphQLError(SCRIPTED_READ_ERROR)
    if visible == "empty" or (visible == "owner" and who.account != call["client_id"]):
        return None
    return call


@operation("orvix", "CallStatus")
def call_status(state, variables, request):
    call = _readable_call(state, request, variables.get("call_id"))
    return {"orvix_calls": [] if call is None else [{"call_status": status_of(state, call)}]}


@operation("orvix", "CallSummary")
def call_summary(state, variables, request):
    call = _readable_call(state, request, variables.get("id"))
    return {"orvix_calls_by_pk": None if call is None else {"summary": summary_of(state, call)}}


def end_call(state, call):
    """Hangs a live call up; true when it was live."""
    live = call is not None and is_live(status_of(state, call))
    if live:
        call["call_status"] = "completed"
        call["status_fixed"] = True
    return live


@operation("orvix", "HangUpCall")
def hang_up_call(state, variables, request):
    who = effective(state, request)
    client = for_account(who, variables.get("client_id"))
    live = end_call(state, _visible_call(state, who, variables.get("call_id")))
    return {"orvixCallHangUp": {"affected_rows": 1 if live else 0, "call_id": variables.get("call_id"),
                                "client_id": client}}


def call_by_id(state, call_id):
    return next((c for c in _calls(state) if c["id"] == call_id), None)


def fix_status(state, call_id, status, duration=None):
    """A status report from call control settles the call's status; the closing one also brings
    the talk time, in whole seconds, that the call's row then carries."""
    call = call_by_id(state, call_id)
    if call is not None and status:
        call["call_status"] = status
        call["status_fixed"] = True
    if call is not None and isinstance(duration, (int, float)) and not isinstance(duration, bool) and duration > 0:
        call["duration"] = int(duration)
    return call is not None


# -- scripted calls (tests) -------------------------------------------------------------------

def _call_scripts(state):
    # call id or "*" -> script; created lazily so that a reset starts with none.
    return state.sessions.setdefault("call_scripts", {})


def script_of(state, call):
    """The call's script: the "*" one it was created under, with its own on top."""
    merged = dict(call.get("script") or {})
    merged.update(_call_scripts(state).get(call["id"], {}))
    return merged


def _age_ms(call, script):
    """Milliseconds on the call's scripted timeline: from creation, or for a fixture call from
    the first script that named it."""
    start = call.get("started_monotonic", script.get("posted_monotonic"))
    return (time.monotonic() - start) * 1000.0 if start is not None else float("inf")


def summary_of(state, call):
    script = script_of(state, call)
    if script.get("summary_after_ms") is not None and _age_ms(call, script) < script["summary_after_ms"]:
        return None
    return script.get("summary", call.get("summary"))


def ws_follows_status(state, call):
    """Whether the call's media socket ends when the call's status turns terminal."""
    return script_of(state, call).get("ws_follows_status", True) is not False


def _check_script(body):
    """The script a POST names, checked; raises ValueError with the reason."""
    script = {k: v for k, v in body.items() if k != "call_id"}
    unknown = set(script) - {"statuses", "visible", "summary", "summary_after_ms", "ws_follows_status",
                             "sample_rate"}
    if unknown:
        raise ValueError("unknown keys: %s" % ", ".join(sorted(unknown)))
    statuses = script.get("statuses")
    if statuses is not None:
        if not isinstance(statuses, list) or not all(
                isinstance(s, dict) and isinstance(s.get("status"), str)
                and isinstance(s.get("after_ms", 0), (int, float)) for s in statuses):
            raise ValueError("statuses: a list of {\"status\": text, \"after_ms\": number}")
        script["statuses"] = sorted(({"status": s["status"], "after_ms": s.get("after_ms", 0)}
                                     for s in statuses), key=lambda s: s["after_ms"])
    if script.get("visible") is not None and script["visible"] not in VISIBILITY:
        raise ValueError("visible: one of %s" % ", ".join(VISIBILITY))
    rate = script.get("sample_rate")
    if "sample_rate" in script and rate is not None and (not isinstance(rate, int) or rate <= 0):
        raise ValueError("sample_rate: a positive integer or null")
    return script


async def admin_call_script(request):
    """POST /_sandbox/calls/script: see the module's docstring."""
    state = request.app["state"]
    try:
        body = await request.json()
        if not isinstance(body, dict):
            raise ValueError("expected a JSON object")
        script = _check_script(body)
    except ValueError as e:
        return web.json_response({"error": str(e)}, status=400)
    call_id = body.get("call_id") or "*"
    current = _call_scripts(state).setdefault(call_id, {"posted_monotonic": time.monotonic()})
    for key, value in script.items():
        # null puts a key back to its default; a null sample rate is a value (no sampleRate item).
        if value is None and key != "sample_rate":
            current.pop(key, None)
        else:
            current[key] = value
    return web.json_response({"ok": True, "call_id": call_id,
                              "known_call": call_id == "*" or call_by_id(state, call_id) is not None})


def _default_owner(state):
    """The administrator account the test agent (the first one) is mapped into."""
    agent_id = state.data["auth"]["agents"][0]["id"]
    return next((r["account_admin_id"] for r in state.data["availability"]["mapping_table"]
                 if r["member_user_id"] == agent_id), agent_id)


async def admin_inbound_call(request):
    """POST /_sandbox/calls/inbound: see the module's docstring."""
    import availability  # imports this module: only at call time

    state = request.app["state"]
    try:
        body = await request.json()
    except ValueError:
        body = None
    if not isinstance(body, dict):
        return web.json_response({"error": "expected a JSON object"}, status=400)
    unknown = set(body) - {"owner", "caller", "agent_id", "lang"}
    owner = body.get("owner") or _default_owner(state)
    problem = ("unknown keys: %s" % ", ".join(sorted(unknown)) if unknown
               else None if is_id(owner) else "owner: an account id")
    for key in ("caller", "agent_id", "lang"):
        if problem is None and body.get(key) is not None and not isinstance(body[key], str):
            problem = "%s: a text" % key
    if problem:
        return web.json_response({"error": problem}, status=400)
    lang = body.get("lang") or "hi"
    call_id = str(uuid.uuid4())
    did = next((p["did"] for p in _numbers(state)["phone_numbers"] if p["assigned_to"] == owner), "")
    _calls(state).append({
        "id": call_id, "client_id": owner, "phone_to": did, "phone_from": body.get("caller") or "",
        "type": "inbound", "call_status": "in-progress", "created_at": _now_iso(), "summary": None,
        "call_data": [], "agent_id": body.get("agent_id") or None, "lang": lang,
        "started_monotonic": time.monotonic(), "script": dict(_call_scripts(state).get("*", {})),
    })
    agent = state.data["auth"]["agents"][0]
    ws = "ws://%s/ws?callId=%s&sampleRate=8000&role=human&transcriptionLanguage=%s" % (
        request.host, call_id, quote(lang, safe=""))
    return web.json_response({"call_id": call_id, "owner_client_id": owner,
                              "owner_token": availability.mint_account_token(state, agent, owner),
                              "websocket": ws})


async def admin_call_data(request):
    call = call_by_id(request.app["state"], request.query.get("call_id", ""))
    if call is None:
        return web.json_response({"error": "no such call"}, status=404)
    return web.json_response({"data": call["call_data"]})


async def admin_upsert(request):
    """POST /_sandbox/contacts/upsert: see the module's docstring."""
    try:
        body = await request.json()
    except ValueError:
        body = None
    refuse = body.get("refuse") if isinstance(body, dict) else None
    if not isinstance(body, dict) or not (refuse is None or (isinstance(refuse, str) and refuse)):
        return web.json_response({"error": "expected {\"refuse\": message | null}"}, status=400)
    request.app["state"].sessions["upsert_refusal"] = refuse
    return web.json_response({"ok": True})


def add_routes(app):
    app.router.add_post("/_sandbox/calls/script", admin_call_script)
    app.router.add_post("/_sandbox/contacts/upsert", admin_upsert)
    app.router.add_get("/_sandbox/calls/data", admin_call_data)
    app.router.add_post("/_sandbox/calls/inbound", admin_inbound_call)


# -- prospects and collected data --------------------------------------------------------------

@operation("orvix", "SaveCallData")
def save_call_data(state, variables, request):
    call = _visible_call(state, effective(state, request), variables.get("call_id"))
    data = variables.get("data")
    if not isinstance(data, list):
        raise GraphQLError("expected a JSON array for p_data")
    if call is None:
        raise GraphQLError("call not found")
    saved = []
    for item in data:
        row = {"id": str(uuid.uuid4()), "key": item.get("key"), "value": item.get("value")}
        call["call_data"].append({"key": row["key"], "value": row["value"], "type": item.get("type")})
        saved.append(row)
    return {"orvix_save_call_data": saved}


@operation("orvix", "GetProspect")
def get_prospect(state, variables, request):
    client = for_account(effective(state, request), variables.get("client_id"))
    phones = variables.get("phones") or []
    rows = [p for p in _prospects(state) if p["client_id"] == client and p["phone"] in phones]
    rows.sort(key=lambda p: p["created_at"], reverse=True)
    return {"orvix_prospects": [{
        "id": p["id"], "name": p["name"], "phone": p["phone"], "data": p.get("data"),
        "prospect_group": {"name": p["group"]} if p.get("group") else None,
    } for p in rows[:1]]}


@operation("orvix", "CallCustomer")
def call_customer(state, variables, request):
    call = _visible_call(state, effective(state, request), variables.get("id"))
    return {"orvix_calls_by_pk": None if call is None else
            {"phone_from": call["phone_from"], "phone_to": call["phone_to"], "type": call["type"]}}


@operation("orvix", "UpdateProspectData")
def update_prospect_data(state, variables, request):
    who = effective(state, request)
    prospect_id = uuid_arg(variables.get("id"))
    data = variables.get("data")
    if not isinstance(data, dict):
        raise GraphQLError("expected a JSON object for data")
    found = next((p for p in _prospects(state) if p["id"] == prospect_id and p["client_id"] == who.account), None)
    if found is None:
        return {"update_orvix_prospects_by_pk": None}
    found["data"] = data
    return {"update_orvix_prospects_by_pk": {"id": prospect_id}}


# -- follow-ups --------------------------------------------------------------------------------

def _relative(spec):
    """A fixture time given as days from today and a local time of day, as ISO 8601 with offset."""
    if spec is None:
        return None
    hour, minute = (int(x) for x in spec["time"].split(":"))
    day = date.today() + timedelta(days=spec["days"])
    return datetime(day.year, day.month, day.day, hour, minute).astimezone().isoformat()


def _instant(text):
    return datetime.fromisoformat(text).timestamp()


@operation("orvix", "FollowUps")
def follow_ups(state, variables, request):
    who = effective(state, request)
    rows = [c for c in state.data["dialer_followups"]["commitments"]
            if c["client_id"] == who.account and c["status"] == "open"]
    shaped = [{"id": c["id"], "text": c["text"], "due_at": _relative(c["due"]), "phone": c["phone"],
               "call_id": c["call_id"], "created_at": _relative(c["created"])} for c in rows]
    # due_at ascending with undated ones last, then the newest first
    shaped.sort(key=lambda r: _instant(r["created_at"]), reverse=True)
    shaped.sort(key=lambda r: (r["due_at"] is None, _instant(r["due_at"]) if r["due_at"] else 0))
    return {"orvix_call_commitment": shaped[:100]}


@operation("orvix", "FollowUpDone")
def follow_up_done(state, variables, request):
    who = effective(state, request)
    commitment_id = uuid_arg(variables.get("id"))
    at = variables.get("at")
    try:
        datetime.fromisoformat((at or "").replace("Z", "+00:00"))
    except ValueError:
        raise GraphQLError('invalid input syntax for type timestamp with time zone: "%s"' % (at,))
    found = next((c for c in state.data["dialer_followups"]["commitments"]
                  if c["id"] == commitment_id and c["client_id"] == who.account), None)
    if found is None:
        return {"update_orvix_call_commitment_by_pk": None}
    found["status"] = "done"
    found["done_at"] = at
    return {"update_orvix_call_commitment_by_pk": {"id": commitment_id}}


# -- contacts ----------------------------------------------------------------------------------

@operation("orvix", "SearchContacts")
def search_contacts(state, variables, request):
    client = for_account(effective(state, request), variables.get("client_id"))
    term = (variables.get("search_term") or "").strip().lower()
    digits = _digits(term)
    results = []

    def matches(name, phone):
        return (term and term in (name or "").lower()) or (len(digits) >= 2 and digits in _digits(phone))

    for p in _prospects(state):
        if p["client_id"] == client and matches(p["name"], p["phone"]):
            results.append({"id": p["id"], "name": p["name"], "phone": p["phone"], "source": "prospect"})
    for c in state.data["dialer_prospects"]["crm_contacts"]:
        phone = c.get("phone_number") or c.get("mobile")
        if c["client_id"] == client and matches(c.get("full_name"), phone):
            row = {k: v for k, v in c.items() if k != "client_id"}
            row["source"] = "crm"
            results.append(row)
    return {"SearchContact": {"results": results[:20]}}


@operation("orvix", "ImportProspects")
def import_prospects(state, variables, request):
    """One insert in one transaction: every row of the mutation gets the same created_at (now()),
    and any bad row rejects them all. A row may bring its own id; with on_conflict (do nothing) a
    row whose id exists is left alone and not counted, without it the id collides."""
    who = effective(state, request)
    objects = variables.get("objects")
    if not isinstance(objects, list):
        raise GraphQLError("expected a list for objects")
    try:
        document = json.loads(request["record"]["body"]).get("query", "")
    except (KeyError, ValueError, AttributeError):
        document = ""
    ignore_conflicts = "on_conflict" in document
    refusal = state.sessions.get("upsert_refusal")
    if refusal and (ignore_conflicts or any(isinstance(o, dict) and "id" in o for o in objects)):
        raise GraphQLError(refusal)
    kept = _prospect_ids(state)
    existing = set()
    fresh = []
    for o in objects:
        for_account(who, o.get("client_id"))
        if not o.get("phone"):
            raise GraphQLError('null value in column "phone" violates not-null constraint')
        row_id = uuid_arg(o["id"]) if "id" in o else str(uuid.uuid4())
        if row_id in existing or row_id in kept[1]:
            if ignore_conflicts:
                continue
            raise GraphQLError('Uniqueness violation. duplicate key value violates unique constraint '
                               '"orvix_prospects_pkey"')
        existing.add(row_id)
        fresh.append((row_id, o))
    created_at = datetime.utcnow().isoformat(timespec="microseconds") + "+00:00"
    for row_id, o in fresh:
        _prospects(state).append({"id": row_id, "client_id": o["client_id"], "name": o.get("name"),
                                  "phone": o["phone"], "group": None, "created_at": created_at, "data": None})
        kept[1].add(row_id)
    kept[2] = len(_prospects(state))
    return {"insert_orvix_prospects": {"affected_rows": len(fresh)}}


# -- inbound routing ---------------------------------------------------------------------------

@operation("orvix", "InboundNumbers")
def inbound_numbers(state, variables, request):
    effective(state, request)
    ids = variables.get("ids")
    if not isinstance(ids, list):
        raise GraphQLError("expected a list of uuid for ids")
    for i in ids:
        uuid_arg(i)
    rows = [p for p in _numbers(state)["phone_numbers"] if p["client_token_id"] in ids]
    rows.sort(key=lambda p: p["did"])
    return {"orvix_phone_numbers": [{k: p[k] for k in ("id", "did", "need_incoming", "client_token_id",
                                                        "incoming_agent_id", "assigned_to")}
                                    for p in rows]}


def _update_number(state, variables, request, changes):
    who = effective(state, request)
    number_id = uuid_arg(variables.get("id"))
    rows = [p for p in _numbers(state)["phone_numbers"] if p["id"] == number_id and p["assigned_to"] == who.account]
    for p in rows:
        p.update(changes)
    return {"update_orvix_phone_numbers": {"affected_rows": len(rows)}}


@operation("orvix", "EnableInbound")
def enable_inbound(state, variables, request):
    return _update_number(state, variables, request, {"need_incoming": True, "incoming_routing_mode": "dashboard",
                                                      "incoming_agent_id": None})


@operation("orvix", "DisableInbound")
def disable_inbound(state, variables, request):
    return _update_number(state, variables, request, {"need_incoming": False})


@operation("orvix", "UnassignInbound")
def unassign_inbound(state, variables, request):
    return _update_number(state, variables, request, {"incoming_agent_id": None, "incoming_routing_mode": "dashboard"})
