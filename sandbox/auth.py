"""Sign-in on the main GraphQL endpoint and the proof-of-work captcha service.

Tokens are JWT-shaped (HS256 over a sandbox secret) and carry the claims the client reads:
fullname, email, username, role, dp, plus sub (the user id) and exp.
"""
import base64
import hashlib
import hmac
import json
import secrets
import time

from aiohttp import web

import pow as proof
from graphql import GraphQLError, operation

SECRET = b"orvix-sandbox-signing-key"


def _b64url(raw):
    return base64.urlsafe_b64encode(raw).rstrip(b"=").decode("ascii")


def make_jwt(agent, ttl):
    now = int(time.time())
    header = {"alg": "HS256", "typ": "JWT"}
    claims = {k: agent[k] for k in ("fullname", "email", "username", "role", "dp")}
    claims.update({"sub": agent["id"], "iat": now, "exp": now + ttl, "jti": secrets.token_hex(8)})
    signing_input = _b64url(json.dumps(header).encode()) + "." + _b64url(json.dumps(claims).encode())
    sig = hmac.new(SECRET, signing_input.encode("ascii"), hashlib.sha256).digest()
    return signing_input + "." + _b64url(sig)


def verify_jwt(state, token):
    """The agent a bearer token belongs to, or None when it is forged, expired or revoked."""
    try:
        signing_input, sig = token.rsplit(".", 1)
        expected = _b64url(hmac.new(SECRET, signing_input.encode("ascii"), hashlib.sha256).digest())
        if not hmac.compare_digest(sig, expected):
            return None
        payload = signing_input.split(".")[1]
        claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
    except (ValueError, IndexError):
        return None
    if claims.get("exp", 0) < time.time() or token in state.sessions.get("revoked_access", set()):
        return None
    return _agent_by_id(state, claims.get("sub"))


def _auth(state):
    return state.data["auth"]


def _sessions(state):
    # refresh token -> user id; created lazily so that a reset starts with none.
    return state.sessions.setdefault("refresh", {})


def _agent_by_phone(state, phone):
    return next((a for a in _auth(state)["agents"] if a["phone"] == phone), None)


def _agent_by_id(state, user_id):
    return next((a for a in _auth(state)["agents"] if a["id"] == user_id), None)


def _issue(state, agent):
    refresh = secrets.token_urlsafe(24)
    _sessions(state)[refresh] = agent["id"]
    return {"auth_token": make_jwt(agent, _auth(state)["token_ttl_s"]), "refresh_token": refresh,
            "id": agent["id"], "status": "ok", "deviceInfoSaved": True}


@operation("orvix", "RegisterV2")
def register_v2(state, variables, request):
    if not _agent_by_phone(state, variables.get("phone")):
        raise GraphQLError("No agent is registered with this number")
    return {"registerWithoutPasswordV2": {"request_id": secrets.token_hex(6), "status": "sent"}}


@operation("orvix", "RegisterV5")
def register_v5(state, variables, request):
    captcha = variables.get("recaptcha_token", "")
    redeemed = state.sessions.setdefault("captcha_tokens", set())
    if captcha not in redeemed:
        raise GraphQLError("Captcha verification failed")
    redeemed.discard(captcha)  # one use only
    if not _agent_by_phone(state, variables.get("phone")):
        raise GraphQLError("No agent is registered with this number")
    return {"registerWithoutPassword_v5": {"request_id": secrets.token_hex(6), "status": "sent"}}


@operation("orvix", "VerifyOTPV5")
def verify_otp_v5(state, variables, request):
    agent = _agent_by_phone(state, variables.get("phone"))
    if not agent or variables.get("otp") != agent["otp"]:
        raise GraphQLError("Invalid OTP. Please check the code and try again.")
    if not isinstance(variables.get("version"), int) or not variables.get("device_id"):
        raise GraphQLError("Invalid device information")
    return {"verifyOTP_v5": _issue(state, agent)}


@operation("orvix", "RefreshTokenV5")
def refresh_token_v5(state, variables, request):
    user_id = _sessions(state).pop(variables.get("refresh_token"), None)
    if not user_id or user_id != variables.get("user_id"):
        raise GraphQLError("invalid refresh token")
    return {"refreshToken_v5": _issue(state, _agent_by_id(state, user_id))}


@operation("orvix", "Logout")
def logout(state, variables, request):
    _sessions(state).pop(variables.get("refreshToken"), None)
    return {"zephel": {"logout": {"success": True, "message": "Logged out"}}}


# -- captcha service -----------------------------------------------------------------------------

async def captcha_challenge(request):
    state = request.app["state"]
    token = secrets.token_hex(12)
    params = dict(_auth(state)["captcha"])
    state.sessions.setdefault("challenges", {})[token] = params
    return web.json_response({"token": token, "challenge": params})


async def captcha_redeem(request):
    state = request.app["state"]
    try:
        body = await request.json()
    except ValueError:
        return web.json_response({"success": False, "message": "invalid JSON"}, status=400)
    params = state.sessions.setdefault("challenges", {}).pop(body.get("token"), None)
    if params is None or not proof.verify(body["token"], params, body.get("solutions")):
        return web.json_response({"success": False, "message": "invalid solution"}, status=400)
    captcha = "cap_" + secrets.token_hex(16)
    state.sessions.setdefault("captcha_tokens", set()).add(captcha)
    return web.json_response({"success": True, "token": captcha})


def add_routes(app):
    app.router.add_post("/cap/e3b95f1d68/challenge", captcha_challenge)
    app.router.add_post("/cap/e3b95f1d68/redeem", captcha_redeem)
