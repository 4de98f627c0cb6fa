"""The agent's call history: calls by page and by ids, contact names, call detail; and the
generated year of calls and contacts the history, contacts and statistics tests run against.

Operations (main endpoint, account data under the effective token):

  GetCalls          orvix_calls of one account, ordered and paged as the document asks
  GetCallsByIds     orvix_calls with id _in $ids, ordered as the document asks
  GetCallsByPhone   orvix_calls of one account whose phone_to or phone_from is _in $phones,
                    ordered and limited as the document asks
  GetProspectNames  orvix_prospects of one account with phone _in $phones (name, phone)
  GetCallDetail     orvix_call_message, orvix_call_data (type "external") and the call's summary

GetProspect (the contact of a call by its phone forms) is dialer.py's and serves the detail too.

Ordering follows the document's order_by the way Postgres would: timestamps compare as instants
(whatever their offset); rows equal on every ordering key come in a shuffled order, different on
each request, since Postgres promises none.

The generator (shared by the history, contacts and statistics tests):

  POST /_sandbox/records/generate {"calls": N, "days": D, "contacts": M, "seed": S, "ties": T,
       "outcomes": O, "account": owner account id (default: the test agent's own account)}
       -> {"calls": N, "contacts": M, "one_call": the id of one of the calls}

replaces that account's calls and contacts with N calls spread over the last D days before now
and M contacts. Calls are made in groups of TIE_GROUP; with T > 0 every T-th group (the 0th, the
T-th, ...) shares one created_at text exactly. Rows have the fixtures' shape plus the history's
fields (duration, agent_id, hang_up_source, recording_url, call_billing, pulse_bill_duration,
messages); types, statuses, durations, dispositions (call_data key "disposition", values from the
account's catalogue; with O true also a Call Assist code, key "disposition_code"), AI agents and
offsets ("Z" and "+05:30") are mixed. Most calls are to or from a generated contact's number (a
quarter of those spelt without the "+", so the backend links no contact to them and only a name
lookup by phone forms finds it); the rest are to numbers no contact has.
"""
import json
import random
import re
import uuid
from datetime import datetime, timedelta, timezone

from aiohttp import web

import dialer
from graphql import GraphQLError, operation

DEFAULT_ACCOUNT = "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"
TIE_GROUP = 4
IST = timezone(timedelta(hours=5, minutes=30))
EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)

_ORDER_BY = re.compile(r"order_by\s*:\s*(\[[^\]]*\]|\{[^}]*\})")
_ORDER_KEY = re.compile(r"([_A-Za-z][_0-9A-Za-z]*)\s*:\s*(asc|desc)")


# -- instants and ordering ---------------------------------------------------------------------

def _instant_cache(state):
    return state.sessions.setdefault("records_instants", {})


def instant(state, text):
    """Seconds since the epoch of a timestamptz text; None when it does not parse."""
    cache = _instant_cache(state)
    value = cache.get(text, False)
    if value is False:
        try:
            t = datetime.fromisoformat(text)
            if t.tzinfo is None:
                t = t.replace(tzinfo=timezone.utc)
            value = (t - EPOCH).total_seconds()
        except (TypeError, ValueError):
            value = None
        cache[text] = value
    return value


def order_keys(query, name):
    """The (field, descending) pairs of the order_by of root field `name` in the document."""
    at = query.find(name)
    m = _ORDER_BY.search(query, at if at >= 0 else 0)
    if not m:
        return []
    return [(f, d == "desc") for f, d in _ORDER_KEY.findall(m.group(1))]


def order_rows(state, rows, keys):
    """Rows ordered by keys (timestamps as instants, nulls last); full ties shuffled."""
    rows = list(rows)
    random.shuffle(rows)  # stable sorts below keep this order among ties
    for field, desc in reversed(keys):
        if field.endswith("_at"):
            def key(r, f=field):
                v = instant(state, r.get(f))
                return (v is None, -v if (desc and v is not None) else (v or 0))
            rows.sort(key=key)
        else:
            present = [r for r in rows if r.get(field) is not None]
            present.sort(key=lambda r, f=field: r[f], reverse=desc)
            rows = present + [r for r in rows if r.get(field) is None]
    return rows


def _query(request):
    try:
        return json.loads(request["record"]["body"]).get("query", "") or ""
    except (ValueError, KeyError, AttributeError):
        return ""


def _page(variables):
    limit, offset = variables.get("limit"), variables.get("offset", 0)
    if limit is not None and (not isinstance(limit, int) or limit < 0):
        raise GraphQLError("expected a non-negative Int for 'limit'")
    if not isinstance(offset, int) or offset < 0:
        raise GraphQLError("expected a non-negative Int for 'offset'")
    return limit, offset


# -- rows as the history selects them ----------------------------------------------------------

def _agent_names(state):
    return {a["id"]: a["name"] for a in dialer._agents(state)}


def _prospect_by_phone(state, client):
    out = {}
    for p in dialer._prospects(state):
        if p["client_id"] == client:
            out.setdefault(p["phone"], p)
    return out


def _call_row(c, agents, prospects):
    phone = c.get("phone_to") if c.get("type") == "outbound" else c.get("phone_from")
    p = prospects.get(phone)
    agent_id = c.get("agent_id")
    return {
        "id": c["id"], "phone_from": c.get("phone_from"), "phone_to": c.get("phone_to"),
        "call_status": c.get("call_status"), "type": c.get("type"), "duration": c.get("duration"),
        "created_at": c.get("created_at"), "agent_id": agent_id, "client_id": c.get("client_id"),
        "recording_url": c.get("recording_url"), "call_billing": c.get("call_billing"),
        "pulse_bill_duration": c.get("pulse_bill_duration"),
        "hang_up_source": c.get("hang_up_source"),
        "agent": {"name": agents[agent_id]} if agent_id in agents else None,
        "prospect": None if p is None else {
            "name": p.get("name"), "phone": p.get("phone"), "data": p.get("data"),
            "prospect_group": {"name": p["group"]} if p.get("group") else None},
    }


def _account_calls(state, client):
    """The account's calls, cached per account until the call table changes."""
    calls = dialer._calls(state)
    cache = state.sessions.setdefault("records_by_account", {})
    hit = cache.get(client)
    if hit and hit[0] is calls and hit[1] == len(calls):
        return hit[2]
    rows = [c for c in calls if c.get("client_id") == client]
    cache[client] = (calls, len(calls), rows)
    return rows


@operation("orvix", "GetCalls")
def get_calls(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    limit, offset = _page(variables)
    query = _query(request)
    rows = order_rows(state, _account_calls(state, client), order_keys(query, "orvix_calls"))
    page = rows[offset:] if limit is None else rows[offset:offset + limit]
    agents, prospects = _agent_names(state), _prospect_by_phone(state, client)
    return {"orvix_calls": [_call_row(c, agents, prospects) for c in page]}


@operation("orvix", "GetCallsByIds")
def get_calls_by_ids(state, variables, request):
    who = dialer.effective(state, request)
    ids = variables.get("ids")
    if not isinstance(ids, list):
        raise GraphQLError("expected a list for 'ids'")
    for i in ids:
        dialer.uuid_arg(i)
    wanted = set(ids)
    # Row-level permission: a token reads the calls of the account it acts for.
    rows = [c for c in dialer._calls(state) if c["id"] in wanted and c.get("client_id") == who.account]
    query = _query(request)
    rows = order_rows(state, rows, order_keys(query, "orvix_calls"))
    agents, prospects = _agent_names(state), _prospect_by_phone(state, who.account)
    return {"orvix_calls": [_call_row(c, agents, prospects) for c in rows]}


@operation("orvix", "GetCallsByPhone")
def get_calls_by_phone(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    phones = variables.get("phones")
    if not isinstance(phones, list) or not all(isinstance(p, str) for p in phones):
        raise GraphQLError("expected a list of String for 'phones'")
    limit, offset = _page(variables)
    wanted = set(phones)
    rows = [c for c in _account_calls(state, client)
            if c.get("phone_to") in wanted or c.get("phone_from") in wanted]
    rows = order_rows(state, rows, order_keys(_query(request), "orvix_calls"))
    page = rows[offset:] if limit is None else rows[offset:offset + limit]
    agents, prospects = _agent_names(state), _prospect_by_phone(state, client)
    return {"orvix_calls": [_call_row(c, agents, prospects) for c in page]}


@operation("orvix", "GetProspectNames")
def get_prospect_names(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    phones = variables.get("phones")
    if not isinstance(phones, list) or not all(isinstance(p, str) for p in phones):
        raise GraphQLError("expected a list of String for 'phones'")
    wanted = set(phones)
    return {"orvix_prospects": [{"name": p.get("name"), "phone": p.get("phone")}
                                for p in dialer._prospects(state)
                                if p["client_id"] == client and p.get("phone") in wanted]}


@operation("orvix", "GetCallDetail")
def get_call_detail(state, variables, request):
    who = dialer.effective(state, request)
    call_id = dialer.uuid_arg(variables.get("call_id"))
    call = next((c for c in dialer._calls(state)
                 if c["id"] == call_id and c.get("client_id") == who.account), None)
    if call is None:
        return {"orvix_call_message": [], "orvix_call_data": [], "orvix_calls": []}
    messages = order_rows(state, call.get("messages") or [], [("created_at", False)])
    data = [d for d in call.get("call_data") or [] if d.get("type", "external") == "external"]
    data = order_rows(state, data, [("created_at", False)])
    return {
        "orvix_call_message": [{"content": m.get("content"), "role": m.get("role"),
                                "created_at": m.get("created_at")} for m in messages],
        "orvix_call_data": [{"key": d.get("key"), "value": d.get("value"),
                             "created_at": d.get("created_at")} for d in data],
        "orvix_calls": [{"summary": call.get("summary")}],
    }


# -- the generated year ------------------------------------------------------------------------

FIRST = ["Aarav", "Diya", "Kabir", "Meera", "Rohan", "Isha", "Vikram", "Anaya", "Arjun", "Sara",
         "Neha", "Farhan", "Priya", "Dev", "Lakshmi", "Omar", "Tara", "Nikhil", "Zoya", "Kiran"]
LAST = ["Sharma", "Iyer", "Khan", "Reddy", "Nair", "Gupta", "Das", "Menon", "Joshi", "Singh"]
GROUPS = ["June loan renewals", "NRI accounts", "Festive offers", None]
STATUSES = ["completed"] * 6 + ["no-answer", "busy", "failed", "missed"]
HANG_UP = ["customer", "agent", "system"]
ASSIST_CODES = ["PTP", "CALLBACK", "NOT_INTERESTED"]


def _stamp(t, rng):
    """A Postgres-style text: microseconds, in UTC ("Z") or India time ("+05:30")."""
    if rng.random() < 0.5:
        return t.astimezone(timezone.utc).isoformat(timespec="microseconds").replace("+00:00", "Z")
    return t.astimezone(IST).isoformat(timespec="microseconds")


def _dispositions(state, account):
    keys = [d["key"] for d in state.data.get("dialer_dispositions", {}).get("dispositions", [])
            if d.get("client_id") == account and not d.get("deleted")]
    return keys or ["interested", "callback", "not_interested"]


def generate(state, calls, days, contacts, seed, ties, account, outcomes=False):
    rng = random.Random(seed)
    now = datetime.now(timezone.utc)
    span = max(days, 0) * 86400.0

    def new_id():
        return str(uuid.UUID(int=rng.getrandbits(128), version=4))

    people = []
    for i in range(contacts):
        phone = "+9198%08d" % rng.randrange(10 ** 8)
        people.append({
            "id": new_id(), "client_id": account,
            "name": "%s %s" % (rng.choice(FIRST), rng.choice(LAST)), "phone": phone,
            "group": rng.choice(GROUPS),
            "created_at": _stamp(now - timedelta(seconds=rng.random() * span), rng),
            "data": {"source": "generated", "index": i},
        })

    agents = [a["id"] for a in dialer._agents(state) if a["client_id"] == account] or [None]
    dispositions = _dispositions(state, account)
    rows, group_stamp = [], None
    for i in range(calls):
        group = i // TIE_GROUP
        t = now - timedelta(seconds=rng.random() * span)
        if ties and group % ties == 0:
            if i % TIE_GROUP == 0:
                group_stamp = _stamp(t, rng)
            created = group_stamp
        else:
            created = _stamp(t, rng)
        outbound = rng.random() < 0.7
        known = people and rng.random() < 0.8
        if known:
            other = rng.choice(people)["phone"]
            if rng.random() < 0.25:  # dialled as typed: no prospect link, found by its name lookup
                other = other.lstrip("+")
        else:
            other = "+9170%08d" % rng.randrange(10 ** 8)
        status = rng.choice(STATUSES) if outbound else rng.choice(["completed", "missed"])
        answered = status == "completed"
        duration = rng.randrange(15, 900) if answered else 0
        call_data = [{"key": "disposition", "value": rng.choice(dispositions), "type": "external",
                      "created_at": created}] if answered else []
        if answered and outcomes:  # drawn only when asked: other seeds keep their calls
            call_data.append({"key": "disposition_code", "value": rng.choice(ASSIST_CODES),
                              "type": "external", "created_at": created})
        rows.append({
            "id": new_id(), "client_id": account,
            "phone_to": other if outbound else "918047182290",
            "phone_from": "918047182290" if outbound else other,
            "type": "outbound" if outbound else "inbound", "call_status": status,
            "created_at": created, "summary": "Generated call %d." % i if answered else None,
            "call_data": call_data, "duration": duration, "agent_id": rng.choice(agents),
            "hang_up_source": rng.choice(HANG_UP),
            "recording_url": "https://recordings.orvix.example/%d.wav" % i if answered else None,
            "call_billing": round(duration * 0.012, 3) if answered else None,
            "pulse_bill_duration": float((duration + 59) // 60 * 60),
            "messages": [{"role": "assistant", "content": "Hello, this is Orvix.",
                          "created_at": _stamp(t + timedelta(seconds=2), rng)},
                         {"role": "user", "content": "Hi.",
                          "created_at": _stamp(t + timedelta(seconds=5), rng)}] if answered else [],
        })

    table = dialer._calls(state)
    table[:] = [c for c in table if c.get("client_id") != account] + rows
    prospects = dialer._prospects(state)
    prospects[:] = [p for p in prospects if p.get("client_id") != account] + people
    state.sessions.pop("records_by_account", None)
    return {"calls": len(rows), "contacts": len(people), "one_call": rows[0]["id"] if rows else None}


async def admin_generate(request):
    state = request.app["state"]
    try:
        body = await request.json()
    except Exception:
        body = {}
    if not isinstance(body, dict):
        return web.json_response({"error": "expected a JSON object"}, status=400)
    try:
        args = {k: int(body.get(k, d)) for k, d in
                (("calls", 0), ("days", 365), ("contacts", 0), ("seed", 1), ("ties", 0))}
    except (TypeError, ValueError):
        return web.json_response({"error": "calls, days, contacts, seed, ties are integers"}, status=400)
    if min(args.values()) < 0:
        return web.json_response({"error": "counts must not be negative"}, status=400)
    account = body.get("account") or DEFAULT_ACCOUNT
    outcomes = body.get("outcomes") is True
    return web.json_response(generate(state, account=account, outcomes=outcomes, **args))


def add_routes(app):
    app.router.add_post("/_sandbox/records/generate", admin_generate)
