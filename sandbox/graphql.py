"""The two GraphQL endpoints. Operations are dispatched on the name in the document (the client
sends no "operationName"); services register handlers with @operation."""
import re

from aiohttp import web

import planted

ENDPOINTS = {"orvix": "/orvix/v1/graphql", "zephel": "/zephel/v1/graphql"}
# The main endpoint once more under a path that names the production host, so that the client
# takes its production sign-in (with captcha) against the sandbox.
PRODUCTION_ALIAS = "/api.orvix.example/v1/graphql"
OPERATIONS = {name: {} for name in ENDPOINTS}
_NAME = re.compile(r"^\s*(?:query|mutation|subscription)\s+([_A-Za-z][_0-9A-Za-z]*)")


class GraphQLError(Exception):
    """Raised by a handler to answer {"errors": [{"message": ...}]}."""


def operation(endpoint, name):
    def register(fn):
        OPERATIONS[endpoint][name] = fn
        return fn
    return register


def operation_name(query):
    m = _NAME.match(query or "")
    return m.group(1) if m else ""


def bearer(request):
    auth = request.headers.get("Authorization", "")
    return auth[len("Bearer "):] if auth.startswith("Bearer ") else ""


def error(message, status=200):
    return web.json_response({"data": None, "errors": [{"message": planted.with_customer(message)}]},
                             status=status)


def make_handler(endpoint):
    async def handle(request):
        state = request.app["state"]
        try:
            payload = await request.json()
        except Exception:
            return error("invalid JSON body", status=400)
        query = payload.get("query", "")
        name = operation_name(query)
        request["record"]["op"] = name
        fault = state.take_fault(name, query=query)
        if fault:
            response = await state.apply_fault(request, fault)
            if response is not None:
                return response
        handler = OPERATIONS[endpoint].get(name)
        if handler is None:
            return error("unknown operation: %s" % (name or "(anonymous)"))
        try:
            data = handler(state, payload.get("variables") or {}, request)
        except GraphQLError as e:
            return error(str(e))
        if fault and fault.get("edit"):
            data, request["record"]["edited"] = state.edit_answer(data, fault["edit"])
        return web.json_response({"data": data})
    return handle


def add_routes(app):
    for endpoint, path in ENDPOINTS.items():
        app.router.add_post(path, make_handler(endpoint))
    app.router.add_post(PRODUCTION_ALIAS, make_handler("orvix"))
