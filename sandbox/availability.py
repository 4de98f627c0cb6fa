"""Availability and permissions on the two GraphQL endpoints: the account discovery (the role
service's mapped accounts, the member mapping table, the platform's legacy mapping table), the
availability writes, the administrator switch that mints an account token, account features and
member overrides, the desktop device row, roles and grants, call registration and the agent's
own call ids.

Tokens (see dialer.py): the discovery, the availability writes, the administrator switch and the
device row need the agent's own token; features, overrides, permissions and call registration
take the effective token (own, or an account token minted here), whose account decides what
they see. Each document must select the root field and fields the client reads; a document
without them is answered the way the backend answers an unknown field.

Fixture: sandbox/fixtures/availability.json.

How long the account tokens it mints stay valid, as a backend may issue short-lived ones:

  POST /_sandbox/availability/token_ttl {"seconds": N > 0}

applies to the tokens minted from then on, until the next reset.

A token the backend stops taking before its time (its session ended, its key rotated):

  POST /_sandbox/availability/revoke {"token": text}

refuses that token from then on, as a forged one is, until the next reset.

An administrator changing what an account holds, read by the next features query:

  POST /_sandbox/availability/features {"client_id": id, "features": [key, ...]}

replaces that account's feature list, until the next reset.
"""
import hashlib
import hmac
import json
import re
import secrets
import time
from datetime import datetime

from aiohttp import web

import auth
import dialer
from graphql import GraphQLError, operation


def _av(state):
    return state.data["availability"]


def _require(request, type_name, *fields):
    """Answers like the backend's schema check when the document lacks a field we serve."""
    try:
        query = json.loads(request["record"]["body"]).get("query", "")
    except ValueError:
        query = ""
    for name in fields:
        if not re.search(r"\b%s\b" % re.escape(name), query):
            raise GraphQLError("field '%s' not found in type: '%s'" % (name, type_name))


def _boolean(variables, name):
    value = variables.get(name)
    if not isinstance(value, bool):
        raise GraphQLError("expected a boolean for variable '%s'" % name)
    return value


def _member_accounts(state, agent_id):
    """Every administrator account the agent is a member of, in any of the three sources."""
    av = _av(state)
    ids = [r["client_id"] for r in av["role_service"].get(agent_id, []) if r.get("relation") == "parent"]
    for table in ("mapping_table", "legacy_mapping_table"):
        ids += [r["account_admin_id"] for r in av[table] if r["member_user_id"] == agent_id]
    return ids


def mint_account_token(state, agent, account):
    """A JWT-shaped token of the agent that acts for `account` (claim dialer.TENANT_CLAIM)."""
    now = int(time.time())
    claims = {k: agent[k] for k in ("fullname", "email", "username", "role", "dp")}
    claims.update({"sub": agent["id"], "iat": now, "exp": now + _av(state)["tenant_token_ttl_s"],
                   "jti": secrets.token_hex(8), dialer.TENANT_CLAIM: account})
    header = {"alg": "HS256", "typ": "JWT"}
    signing_input = (auth._b64url(json.dumps(header).encode()) + "."
                     + auth._b64url(json.dumps(claims).encode()))
    sig = hmac.new(auth.SECRET, signing_input.encode("ascii"), hashlib.sha256).digest()
    return signing_input + "." + auth._b64url(sig)


# -- account discovery ---------------------------------------------------------------------------

@operation("orvix", "RbacMappedAccounts")
def rbac_mapped_accounts(state, variables, request):
    _require(request, "mutation_root", "rbac_mapped_accounts", "mapped_accounts")
    who = dialer.own(state, request)
    admin = variables.get("account_admin_id", "")
    if admin:
        dialer.uuid_arg(admin)
    rows = _av(state)["role_service"].get(who.agent["id"], [])
    return {"rbac_mapped_accounts": {"mapped_accounts": rows}}


def _mapping_rows(state, table, variables, request):
    who = dialer.own(state, request)
    member = dialer.uuid_arg(variables.get("member_user_id"))
    # Row permissions: a member sees only their own rows.
    return [{"id": r["id"], "is_available": r["is_available"], "account_admin_id": r["account_admin_id"]}
            for r in _av(state)[table] if r["member_user_id"] == member == who.agent["id"]]


@operation("orvix", "GetMyMapping")
def get_my_mapping(state, variables, request):
    _require(request, "query_root", "orvix_rbac_user_mapping", "id", "is_available", "account_admin_id")
    return {"orvix_rbac_user_mapping": _mapping_rows(state, "mapping_table", variables, request)}


@operation("zephel", "GetMyMappingLegacy")
def get_my_mapping_legacy(state, variables, request):
    _require(request, "query_root", "rbac_user_mapping", "id", "is_available", "account_admin_id")
    return {"rbac_user_mapping": _mapping_rows(state, "legacy_mapping_table", variables, request)}


@operation("orvix", "RbacMyAvailability")
def rbac_my_availability(state, variables, request):
    _require(request, "query_root", "rbac_my_availability", "mapping_id", "is_available")
    who = dialer.own(state, request)
    row = _av(state)["rbac_availability"].get(who.agent["id"])
    return {"rbac_my_availability": row or {"mapping_id": None, "is_available": False, "has_mapping": False}}


@operation("orvix", "RbacSwitchToAdmin")
def rbac_switch_to_admin(state, variables, request):
    _require(request, "mutation_root", "rbac_switch_to_admin", "auth_token")
    who = dialer.own(state, request)
    target = dialer.uuid_arg(variables.get("target_admin_id"))
    if target not in _member_accounts(state, who.agent["id"]):
        raise GraphQLError("permission denied: not a member of account %s" % target)
    return {"rbac_switch_to_admin": {"auth_token": mint_account_token(state, who.agent, target), "id": target}}


# -- availability writes -------------------------------------------------------------------------

@operation("orvix", "RbacSetMyAvailability")
def rbac_set_my_availability(state, variables, request):
    _require(request, "mutation_root", "rbac_set_my_availability")
    who = dialer.own(state, request)
    value = _boolean(variables, "is_available")
    # The member's record under the administrator's account follows; an agent without one has
    # nothing to write and is answered with the value as sent.
    row = _av(state)["rbac_availability"].get(who.agent["id"])
    if row is not None:
        row["is_available"] = value
    return {"rbac_set_my_availability": {"is_available": value}}


def _update_mapping(state, table, variables, request):
    who = dialer.own(state, request)
    member = dialer.uuid_arg(variables.get("member_user_id"))
    value = _boolean(variables, "is_available")
    changed = []
    for row in _av(state)[table]:
        if row["member_user_id"] == member == who.agent["id"]:
            row["is_available"] = value
            changed.append({"id": row["id"], "is_available": value})
    return {"affected_rows": len(changed), "returning": changed}


@operation("orvix", "UpdateMyAvailability")
def update_my_availability(state, variables, request):
    _require(request, "mutation_root", "update_orvix_rbac_user_mapping", "returning")
    return {"update_orvix_rbac_user_mapping": _update_mapping(state, "mapping_table", variables, request)}


@operation("zephel", "UpdateMyAvailabilityLegacy")
def update_my_availability_legacy(state, variables, request):
    _require(request, "mutation_root", "update_rbac_user_mapping", "returning")
    return {"update_rbac_user_mapping": _update_mapping(state, "legacy_mapping_table", variables, request)}


# -- features, overrides, device row -------------------------------------------------------------

@operation("orvix", "ClientFeatures")
def client_features(state, variables, request):
    _require(request, "query_root", "orvix_client", "features_enabled")
    who = dialer.effective(state, request)
    ids = [dialer.uuid_arg(i) for i in variables.get("ids") or []]
    visible = (who.account, who.agent["id"])
    return {"orvix_client": [{"features_enabled": c["features_enabled"]} for c in _av(state)["clients"]
                             if c["id"] in ids and c["id"] in visible]}


@operation("orvix", "MemberOverride")
def member_override(state, variables, request):
    _require(request, "query_root", "orvix_rbac_member_feature_override", "feature_keys")
    who = dialer.effective(state, request)
    admin = dialer.uuid_arg(variables.get("admin"))
    member = dialer.uuid_arg(variables.get("member"))
    rows = [{"feature_keys": o["feature_keys"]} for o in _av(state)["member_overrides"]
            if o["account_admin_id"] == admin == who.account and o["member_user_id"] == member == who.agent["id"]]
    return {"orvix_rbac_member_feature_override": rows[:1]}


@operation("orvix", "RegisterDesktopDevice")
def register_desktop_device(state, variables, request):
    _require(request, "mutation_root", "insert_orvix_call_fcm_token_one",
             "call_fcm_token_device_id_platform_client_id_token_key")
    who = dialer.own(state, request)
    obj = variables.get("obj") or {}
    if obj.get("client_id") != who.agent["id"]:
        raise GraphQLError("permission denied: the row must name the caller as client_id")
    for name in ("device_id", "platform", "type", "token"):
        if not isinstance(obj.get(name), str) or not obj[name]:
            raise GraphQLError("expected a text for '%s'" % name)
    if not isinstance(obj.get("is_enabled"), bool):
        raise GraphQLError("expected a boolean for 'is_enabled'")
    rows = state.sessions.setdefault("device_tokens", [])
    key = tuple(obj[k] for k in ("device_id", "platform", "client_id", "token"))
    for row in rows:
        if tuple(row[k] for k in ("device_id", "platform", "client_id", "token")) == key:
            # on_conflict updates only "type" (and the time stamp): "is_enabled" stays.
            row["type"] = obj["type"]
            return {"insert_orvix_call_fcm_token_one": {"id": row["id"]}}
    row = dict(obj, id=len(rows) + 1)
    rows.append(row)
    return {"insert_orvix_call_fcm_token_one": {"id": row["id"]}}


# -- permissions -----------------------------------------------------------------------------------

def _grants_of(state, agent_id, account):
    return _av(state)["permissions"].get("%s|%s" % (agent_id, account), {"role_codes": [], "grants": {}})


@operation("orvix", "DialerMyPermissions")
def dialer_my_permissions(state, variables, request):
    _require(request, "query_root", "dialer_me_permissions", "role_codes", "grants", "dialer_my_accounts",
             "account_admin_id", "is_own")
    who = dialer.effective(state, request)
    agent_id = who.agent["id"]
    mine = _grants_of(state, agent_id, who.account)
    accounts = [{"account_admin_id": agent_id, "name": who.agent["fullname"],
                 "role_codes": _grants_of(state, agent_id, agent_id)["role_codes"],
                 "is_own": True, "is_default": True}]
    for row in _av(state)["role_service"].get(agent_id, []):
        if row.get("relation") == "parent":
            accounts.append({"account_admin_id": row["client_id"], "name": row["company_name"].strip(),
                             "role_codes": _grants_of(state, agent_id, row["client_id"])["role_codes"],
                             "is_own": False, "is_default": False})
    return {
        "dialer_me_permissions": {"member_user_id": agent_id, "account_admin_id": who.account,
                                  "role_codes": mine["role_codes"], "grants": mine["grants"]},
        "dialer_my_accounts": {"accounts": accounts},
    }


# -- call registration and own call ids ------------------------------------------------------------

def _recorded(state):
    return state.sessions.setdefault("recorded_calls", [])


@operation("orvix", "DialerRecordCall")
def dialer_record_call(state, variables, request):
    _require(request, "mutation_root", "dialer_record_call")
    who = dialer.effective(state, request)
    call_id = dialer.uuid_arg(variables.get("call_id"))
    _recorded(state).append({"agent": who.agent["id"], "account": who.account, "call_id": call_id,
                             "recorded_at": datetime.now().astimezone().isoformat(timespec="seconds")})
    return {"dialer_record_call": {"recorded": True}}


@operation("orvix", "DialerMyCallIds")
def dialer_my_call_ids(state, variables, request):
    _require(request, "query_root", "dialer_my_calls", "total", "call_id")
    who = dialer.effective(state, request)
    limit, offset, since = variables.get("limit"), variables.get("offset", 0), variables.get("since")
    if not isinstance(limit, int) or not isinstance(offset, int) or limit < 0 or offset < 0:
        raise GraphQLError("expected non-negative integers for 'limit' and 'offset'")
    rows = [r for r in _av(state)["my_calls"] + _recorded(state)
            if r["agent"] == who.agent["id"] and r["account"] == who.account]
    if since is not None:
        start = datetime.fromisoformat(since)
        if start.tzinfo is None:
            start = start.astimezone()
        rows = [r for r in rows if datetime.fromisoformat(r["recorded_at"]) >= start]
    rows.sort(key=lambda r: datetime.fromisoformat(r["recorded_at"]), reverse=True)
    page = rows[offset:offset + limit]
    return {"dialer_my_calls": {"total": len(rows), "calls": [{"call_id": r["call_id"]} for r in page]}}


# -- admin ---------------------------------------------------------------------------------------

async def _admin_body(request):
    """An admin call's JSON object, or an empty one when it sent none."""
    try:
        body = await request.json()
    except ValueError:
        return {}
    return body if isinstance(body, dict) else {}


async def admin_token_ttl(request):
    """POST /_sandbox/availability/token_ttl: see the module's docstring."""
    seconds = (await _admin_body(request)).get("seconds")
    if not isinstance(seconds, int) or isinstance(seconds, bool) or seconds <= 0:
        return web.json_response({"error": "expected {\"seconds\": N > 0}"}, status=400)
    _av(request.app["state"])["tenant_token_ttl_s"] = seconds
    return web.json_response({"ok": True})


async def admin_revoke(request):
    """POST /_sandbox/availability/revoke: see the module's docstring."""
    token = (await _admin_body(request)).get("token")
    if not isinstance(token, str) or not token:
        return web.json_response({"error": "expected {\"token\": text}"}, status=400)
    request.app["state"].sessions.setdefault("revoked_access", set()).add(token)
    return web.json_response({"ok": True})


async def admin_features(request):
    """POST /_sandbox/availability/features: see the module's docstring."""
    body = await _admin_body(request)
    client_id, features = body.get("client_id"), body.get("features")
    if not isinstance(features, list) or not all(isinstance(f, str) for f in features):
        return web.json_response({"error": "expected {\"client_id\": id, \"features\": [text, ...]}"},
                                 status=400)
    client = next((c for c in _av(request.app["state"])["clients"] if c["id"] == client_id), None)
    if client is None:
        return web.json_response({"error": "no such account"}, status=404)
    client["features_enabled"] = {"features": features}
    return web.json_response({"ok": True})


def add_routes(app):
    app.router.add_post("/_sandbox/availability/token_ttl", admin_token_ttl)
    app.router.add_post("/_sandbox/availability/revoke", admin_revoke)
    app.router.add_post("/_sandbox/availability/features", admin_features)
