"""Call statistics: the calls of a period and the disposition catalogue they are counted by.

GetAnalyticsCalls filters an account's calls by created_at (compared as instants, whatever the
offset), orders them newest first, and pages them with limit and offset. Rows with the same
created_at come back in a different order on every request, as Postgres may return them, unless
the document also orders by id. GetAnalyticsCallsByIds reads the calls of a list of ids. The
disposition values of an account's calls (the call-data table, keys "disposition" and
"disposition_code") are read by a GetDispositions document over orvix_call_data; the dialer's
GetDispositions handler hands such documents here (the catalogue query shares the name).
"""
import functools
import random
import re
from datetime import datetime, timezone

from graphql import GraphQLError, operation

import dialer

_EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)
_ORDER_BY = re.compile(r"order_by:\s*\[([^\]]*)\]")


def instant(text):
    """A Postgres timestamptz text as a datetime; None when it does not parse."""
    if not isinstance(text, str):
        return None
    return _instant(text)


@functools.lru_cache(maxsize=200000)
def _instant(text):  # cached: every page filters and sorts the same texts
    try:
        value = datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None
    return value if value.tzinfo else value.replace(tzinfo=timezone.utc)


def _since(variables):
    since = instant(variables.get("since"))
    if since is None:
        raise GraphQLError('invalid input syntax for type timestamp with time zone: "%s"'
                           % (variables.get("since"),))
    return since


def _int_arg(variables, name, default=None):
    value = variables.get(name, default)
    if value is None:
        return None
    if not isinstance(value, int) or isinstance(value, bool) or value < 0:
        raise GraphQLError("expected a non-negative Int for %s" % name)
    return value


def _query(request):
    import json
    try:
        return json.loads(request["record"]["body"]).get("query", "")
    except (KeyError, ValueError, AttributeError):
        return ""


def _seconds(text):
    """Seconds since the epoch of a timestamptz text; 0 when it does not parse."""
    value = instant(text)
    return (value - _EPOCH).total_seconds() if value else 0.0


def _ordered(rows, request):
    """created_at desc; ties by id desc when the document asks for it, else shuffled."""
    order = _ORDER_BY.search(_query(request))
    if order and re.search(r"\bid:\s*desc", order.group(1)):
        return sorted(rows, key=lambda c: (_seconds(c["created_at"]), c["id"]), reverse=True)
    rows = list(rows)
    random.shuffle(rows)
    rows.sort(key=lambda c: _seconds(c["created_at"]), reverse=True)
    return rows


def _row(state, call):
    return {"id": call["id"], "call_status": dialer.status_of(state, call), "type": call.get("type"),
            "duration": call.get("duration"), "created_at": call["created_at"]}


@operation("orvix", "GetAnalyticsCalls")
def get_analytics_calls(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    since = _since(variables)
    limit = _int_arg(variables, "limit")
    offset = _int_arg(variables, "offset", 0) or 0
    start = (since - _EPOCH).total_seconds()
    rows = [c for c in dialer._calls(state)
            if c["client_id"] == client and _seconds(c["created_at"]) >= start]
    rows = _ordered(rows, request)[offset:]
    if limit is not None:
        rows = rows[:limit]
    return {"orvix_calls": [_row(state, c) for c in rows]}


@operation("orvix", "GetAnalyticsCallsByIds")
def get_analytics_calls_by_ids(state, variables, request):
    who = dialer.effective(state, request)
    ids = variables.get("ids")
    if not isinstance(ids, list):
        raise GraphQLError("expected a list of uuid for ids")
    wanted = {dialer.uuid_arg(i) for i in ids}
    since = _since(variables)
    # Row-level permission: a token reads the calls of the account it acts for.
    rows = [c for c in dialer._calls(state) if c["id"] in wanted and c["client_id"] == who.account
            and (instant(c["created_at"]) or _EPOCH) >= since]
    return {"orvix_calls": [_row(state, c) for c in _ordered(rows, request)]}


def call_data_dispositions(state, variables, request):
    """The disposition values recorded on an account's calls since a time, oldest first."""
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    since = _since(variables)

    def entries(key):
        out = []
        for c in dialer._calls(state):
            if c["client_id"] != client:
                continue
            for d in c.get("call_data") or []:
                created = d.get("created_at") or c["created_at"]
                if d.get("key") == key and (instant(created) or _EPOCH) >= since:
                    out.append((instant(created) or _EPOCH, {"call_id": c["id"], "value": d.get("value"),
                                                              "created_at": created}))
        out.sort(key=lambda e: e[0])
        return [e for _, e in out]

    return {"agent": entries("disposition"), "assist": entries("disposition_code")}


def asks_for_call_data(request):
    """The statistics' GetDispositions reads the call-data table, not the catalogue."""
    return "orvix_call_data" in _query(request)
