"""Sandbox state: fixtures, recorded requests and scripted faults, plus the /_sandbox/ admin API."""
import asyncio
import copy
import glob
import json
import logging
import os
import time

from aiohttp import web

import planted

ADMIN_PREFIX = "/_sandbox/"


class ScriptedDrop(ConnectionResetError):
    """A connection closed on purpose by a scripted fault."""


ENDLESS_CHUNK = 64 * 1024


async def endless(request, content_type="application/json", length=None, per_second=None,
                  head=b'{"data":{"notes":"'):
    """An answer that never ends: `head`, then filler for as long as the client reads, as fast as
    it reads (or `per_second` bytes a second). Without `length` it goes without a Content-Length,
    as a stream would; with one it announces that length and sends on past it all the same."""
    response = web.StreamResponse(headers={"Content-Type": content_type})
    if length is not None:
        response.content_length = int(length)
    else:
        response.enable_chunked_encoding()
    await response.prepare(request)
    filler = b"a" * ENDLESS_CHUNK
    try:
        await response.write(head)
        while request.transport is not None and not request.transport.is_closing():
            await response.write(filler)
            if per_second:
                await asyncio.sleep(ENDLESS_CHUNK / float(per_second))
    except (ConnectionResetError, RuntimeError):
        pass
    return response


class _QuietScriptedDrops(logging.Filter):
    def filter(self, record):
        return not (record.exc_info and isinstance(record.exc_info[1], ScriptedDrop))


logging.getLogger("aiohttp.server").addFilter(_QuietScriptedDrops())


def _kept(value, tree):
    if not tree:
        return value
    if isinstance(value, list):
        return [_kept(v, tree) for v in value]
    if isinstance(value, dict):
        return {k: _kept(value[k], sub) for k, sub in tree.items() if k in value}
    return value


class State:
    def __init__(self, fixtures_dir, traffic=None):
        self.fixtures_dir = fixtures_dir
        # What every request asked for, kept across resets: {"op": name} or {"path": path}, once
        # each, one JSON line apiece.
        self.traffic = traffic
        self.answered = set()
        if traffic:
            open(traffic, "w", encoding="utf-8").close()
        # Coroutines run by POST reset, for services that hold live connections.
        self.reset_hooks = []
        self.reset()

    def reset(self):
        self.fixtures = {}
        for path in sorted(glob.glob(os.path.join(self.fixtures_dir, "*.json"))):
            with open(path, encoding="utf-8") as f:
                self.fixtures[os.path.splitext(os.path.basename(path))[0]] = json.load(f)
        self.fixtures = planted.fixtures(self.fixtures)
        self.data = copy.deepcopy(self.fixtures)
        self.requests = []
        self.faults = {}
        # Held replies by hold name; a reset lets every held reply go on its way.
        for event in getattr(self, "holds", {}).values():
            event.set()
        self.holds = {}
        # Per-run bookkeeping of the services (sessions, challenges); gone on reset.
        self.sessions = {}

    # -- faults -----------------------------------------------------------------------------

    def take_fault(self, *keys, query=None):
        """The scripted fault for the first matching key (operation name or path), used up once.
        A fault with "query_lacks" passes over a GraphQL request whose document holds that text."""
        for key in keys:
            fault = self.faults.get(key)
            if not fault:
                continue
            lacks = fault.get("query_lacks")
            if lacks and query is not None and lacks in query:
                continue
            times = fault.get("times")
            if times is not None:
                if times <= 1:
                    del self.faults[key]
                else:
                    fault["times"] = times - 1
            return fault
        return None

    @staticmethod
    def edit_answer(answer, edit):
        """The answer changed as a fault's "edit" asks, and whether there was anything to change:
        {"keep": [paths]} leaves only those members ("a.b" into objects and every row of a list;
        none: an empty object); else {"path": "a.b" (into objects and every row of a list), then
        "op": "drop" | "null" | "empty" (an empty list) | "only" (a list of just "value") |
        "append" ("value" as one more row) | "append_without" (one more row, a copy of the first
        without "member": a name, or a list of names that stand for one another) | "first" (the
        first row replaced by "value") | "first_without" (the first row without "member"), or
        "value": what it holds}. The rest of the answer stays as the service gave it; the
        service's state is not touched."""
        answer = copy.deepcopy(answer)
        if "keep" in edit:
            tree = {}
            for path in edit["keep"]:
                node = tree
                for step in path.split("."):
                    node = node.setdefault(step, {})
            return (_kept(answer, tree) if tree else type(answer)()), True
        steps = edit["path"].split(".")
        op = edit.get("op")
        changed = []

        def walk(target, steps):
            if isinstance(target, list):
                for item in target:
                    walk(item, steps)
                return
            if not isinstance(target, dict):
                return
            if len(steps) > 1:
                walk(target.get(steps[0]), steps[1:])
                return
            last = steps[0]
            if last not in target:
                return
            rows = target[last]
            if op == "drop":
                del target[last]
            elif op == "null":
                target[last] = None
            elif op == "empty":
                target[last] = []
            elif op == "only":
                target[last] = [edit.get("value")]
            elif op == "append":
                if not isinstance(rows, list):
                    return
                rows.append(edit.get("value"))
            elif op in ("append_without", "first_without"):
                if not isinstance(rows, list) or not rows or not isinstance(rows[0], dict):
                    return
                row = dict(rows[0])
                # A member, or a list of members that are one another's alternatives: all go.
                members = edit["member"] if isinstance(edit["member"], list) else [edit["member"]]
                if all([row.pop(m, None) is None for m in members]):
                    return
                if op == "append_without":
                    rows.append(row)
                else:
                    rows[0] = row
            elif op == "first":
                if not isinstance(rows, list) or not rows:
                    return
                rows[0] = edit.get("value")
            else:
                target[last] = edit.get("value")
            changed.append(last)

        walk(answer, steps)
        return answer, bool(changed)

    async def held(self, name):
        """Returns once the test releases hold `name` (or resets): a reply as late as the test
        needs."""
        await self.holds.setdefault(name, asyncio.Event()).wait()

    async def apply_fault(self, request, fault):
        """Acts out a fault. Returns a response to send, or None to carry on normally."""
        if fault.get("delay_ms"):
            await asyncio.sleep(fault["delay_ms"] / 1000.0)
        if fault.get("hold"):
            await self.held(fault["hold"])
        if fault.get("stall"):
            # Never answers; the client's own timeout has to end the request.
            await asyncio.sleep(3600)
        if fault.get("drop"):
            request.transport.abort()
            raise ScriptedDrop("dropped by script")
        if fault.get("endless"):
            # A body without end, as a server gone wrong (or a hostile one) may send.
            return await endless(request, length=fault.get("length"), per_second=fault.get("per_second"))
        if fault.get("close"):
            # An orderly close with the request read and no answer, as a server that ends a
            # kept-alive connection just as a request arrives.
            request.transport.close()
            raise ScriptedDrop("closed by script")
        # A server may put any text of its own in the status line.
        reason = fault.get("reason")
        if "error" in fault:
            message = planted.with_customer(fault["error"])
            return web.json_response({"data": None, "errors": [{"message": message}]},
                                     status=fault.get("status", 200), reason=reason)
        if "body" in fault:
            body = fault["body"]
            text = body if isinstance(body, str) else json.dumps(body)
            return web.Response(text=text, status=fault.get("status", 200), reason=reason,
                                content_type=fault.get("content_type", "application/json"))
        if "status" in fault:
            return web.Response(status=fault["status"], reason=reason)
        return None

    # -- recording ---------------------------------------------------------------------------

    @web.middleware
    async def middleware(self, request, handler):
        if request.path.startswith(ADMIN_PREFIX):
            return await handler(request)
        body = await request.read()
        request["record"] = {
            "at_ms": round(time.monotonic() * 1000),
            "method": request.method,
            "path": request.path,
            "query": request.query_string,
            "headers": {k: v for k, v in request.headers.items()},
            "body": body.decode("utf-8", errors="replace"),
        }
        self.requests.append(request["record"])
        try:
            fault = self.take_fault(request.path)
            if fault:
                response = await self.apply_fault(request, fault)
                if response is not None:
                    return response
            response = await handler(request)
            if fault and fault.get("edit"):
                answer, request["record"]["edited"] = self.edit_answer(json.loads(response.text),
                                                                       fault["edit"])
                return web.json_response(answer, status=response.status)
            return response
        finally:
            # A test may wait for a late answer to have been given, not only for its request.
            request["record"]["answered"] = True
            self.note_traffic(request["record"])

    def note_traffic(self, record):
        if not self.traffic:
            return
        what = ("op", record["op"]) if "op" in record else ("path", record["path"])
        if what in self.answered:
            return
        self.answered.add(what)
        with open(self.traffic, "a", encoding="utf-8") as f:
            f.write(json.dumps({what[0]: what[1]}) + "\n")

    # -- admin API ---------------------------------------------------------------------------

    def add_admin_routes(self, app):
        app.router.add_get(ADMIN_PREFIX + "requests", self.get_requests)
        app.router.add_post(ADMIN_PREFIX + "reset", self.post_reset)
        app.router.add_post(ADMIN_PREFIX + "fault", self.post_fault)
        app.router.add_post(ADMIN_PREFIX + "release", self.post_release)
        app.router.add_get(ADMIN_PREFIX + "bytes/{count}", self.get_bytes)

    async def get_requests(self, request):
        """{"requests": [{at_ms (arrival, on a monotonic clock), method, path, query, headers,
        body, op (GraphQL), answered (once the answer went, or the connection ended)}]}, oldest
        first; ?path= keeps one path's."""
        path = request.query.get("path")
        found = [r for r in self.requests if path is None or r["path"] == path]
        return web.json_response({"requests": found})

    async def post_reset(self, request):
        self.reset()
        for hook in self.reset_hooks:
            await hook()
        return web.json_response({"ok": True})

    async def post_fault(self, request):
        """{"match": operation name or path, then any of status, body, error, reason (the status
        line's reason phrase), delay_ms, hold, drop, close, stall, endless (a body without end, see
        endless(): with length and per_second), edit (the service's own answer
        with one field changed, see edit_answer), query_lacks (see take_fault), times}. hold names a hold that keeps the request unanswered until the
        next POST release {"hold": name}; then it is answered as the rest of the fault says (or
        normally)."""
        spec = await request.json()
        match = spec.pop("match", None)
        if not match:
            return web.json_response({"error": "fault needs a match"}, status=400)
        self.faults[match] = spec
        return web.json_response({"ok": True})

    async def post_release(self, request):
        """{"hold": name}: answers the requests held under that name so far; later ones wait for
        the next release."""
        try:
            spec = await request.json()
        except ValueError:
            spec = None
        name = spec.get("hold") if isinstance(spec, dict) else None
        if not isinstance(name, str) or not name:
            return web.json_response({"error": "release needs a hold name"}, status=400)
        held = self.holds.pop(name, None)
        if held is not None:
            held.set()
        return web.json_response({"ok": True})

    async def get_bytes(self, request):
        count = int(request.match_info["count"])
        return web.Response(body=b"x" * count, content_type="application/octet-stream")
