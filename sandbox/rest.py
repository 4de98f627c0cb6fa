"""REST services: the campaign service and the call-control service."""
from aiohttp import web


async def rbac_client_tokens(request):
    state = request.app["state"]
    return web.json_response({"tokens": state.data.get("campaign", {}).get("tokens", [])})


async def call_control_ok(request):
    return web.json_response({"ok": True})


def add_routes(app):
    app.router.add_post("/campaign/rbac_client_tokens", rbac_client_tokens)
    app.router.add_post("/callctl/orvix/merge-into-call", call_control_ok)
    app.router.add_post("/callctl/orvix/sip-direct-webhook", call_control_ok)
