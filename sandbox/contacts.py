"""The contacts list: recent contacts by page and contact search.

SearchContacts is served by dialer.py (the dialer's search uses the same action); only the
paged list lives here."""
import json
import random
from datetime import datetime, timezone

from graphql import GraphQLError, operation
import dialer

_EPOCH = datetime(1970, 1, 1, tzinfo=timezone.utc)


def _instant(text):
    try:
        return datetime.fromisoformat((text or "").replace("Z", "+00:00"))
    except ValueError:
        return _EPOCH


def _document(request):
    try:
        return json.loads(request["record"]["body"]).get("query", "")
    except (KeyError, ValueError, AttributeError):
        return ""


def _int_arg(variables, name):
    value = variables.get(name)
    if not isinstance(value, int) or isinstance(value, bool) or value < 0:
        raise GraphQLError('expected a non-negative Int for "%s"' % name)
    return value


@operation("orvix", "RecentContacts")
def recent_contacts(state, variables, request):
    client = dialer.for_account(dialer.effective(state, request), variables.get("client_id"))
    limit = _int_arg(variables, "limit")
    offset = _int_arg(variables, "offset")
    rows = [p for p in dialer._prospects(state) if p["client_id"] == client]
    # Postgres gives rows of equal created_at in no fixed order unless the query breaks the tie.
    random.shuffle(rows)
    compact = "".join(_document(request).split())
    if "{id:desc}" in compact:
        rows.sort(key=lambda p: p["id"], reverse=True)
    rows.sort(key=lambda p: _instant(p.get("created_at")), reverse=True)
    return {"orvix_prospects": [{"id": p["id"], "name": p.get("name"), "phone": p["phone"],
                                 "created_at": p.get("created_at")}
                                for p in rows[offset:offset + limit]]}
