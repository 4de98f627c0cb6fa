"""Call assist on one carrier of a call, owned by its Feed (call_feed.py): the scripted scenario's
snapshot and its timeline of deltas, the current assist state a real bridge would keep, knowledge
searches answered (late, or never) and every assist action of the client recorded.

A scenario is a fixture, fixtures/assist_<name>.json, or an inline object of the same shape:
  {"state": {"enabled", "reason"?, "playbook": {"name", "stages", "cards"}, "items"?, "cards"?,
             "fields"?, "answers"?, "disposition"?},
   "timeline"?: [{"at_ms": N, "event": {"event": "assist.item" | "assist.card" | "assist.field" |
                  "assist.answer" | "assist.disposition", ...}}],
   "knowledge"?: {query: {"answer", "found"?, "sources"?}}}
The bridge fills in "call_id" (the call's own id) on the snapshot and on every delta.
"""
import asyncio
import copy
import json
import os
import re
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

ASSIST_KEYS = ("scenario", "search", "send_state_on_connect")
SCENARIO_KEYS = ("state", "timeline", "knowledge")
SEARCH_KEYS = ("delay_ms", "answers")
ANSWER_KEYS = ("answer", "found", "sources", "delay_ms")
DELTAS = ("assist.item", "assist.card", "assist.field", "assist.answer", "assist.disposition")
NAME = re.compile(r"^[a-z0-9_]{1,64}$")
MAX_ANSWERS = 10
LOG_CAP = 1000


def _number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and value >= 0


def _fixture_path(name):
    return os.path.join(FIXTURES, "assist_%s.json" % name)


def load_scenario(scenario):
    """The scenario object of a script's "scenario" value (a fixture name or inline), or None."""
    if isinstance(scenario, dict):
        return scenario
    if not isinstance(scenario, str) or not NAME.match(scenario):
        return None
    try:
        with open(_fixture_path(scenario), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def _check_scenario(scenario):
    unknown = set(scenario) - set(SCENARIO_KEYS)
    if unknown:
        return "assist.scenario: unknown keys: %s" % ", ".join(sorted(unknown))
    state = scenario.get("state")
    if not isinstance(state, dict) or not isinstance(state.get("enabled"), bool):
        return "assist.scenario.state: an object with a boolean enabled"
    timeline = scenario.get("timeline", [])
    if not isinstance(timeline, list):
        return "assist.scenario.timeline: a list of entries"
    for i, entry in enumerate(timeline):
        where = "assist.scenario.timeline[%d]" % i
        if not isinstance(entry, dict) or set(entry) - {"at_ms", "event"}:
            return where + ": an object of at_ms and event"
        if entry.get("at_ms") is not None and not _number(entry["at_ms"]):
            return where + ".at_ms: a number, 0 or more"
        event = entry.get("event")
        if not isinstance(event, dict) or event.get("event") not in DELTAS:
            return where + ".event: one of %s" % ", ".join(DELTAS)
    knowledge = scenario.get("knowledge", {})
    if not isinstance(knowledge, dict) or not all(isinstance(v, dict) for v in knowledge.values()):
        return "assist.scenario.knowledge: an object of query -> answer object"
    return None


def _check_search(search):
    if search == "never":
        return None
    if not isinstance(search, dict):
        return 'assist.search: "never" or an object of delay_ms, answers'
    unknown = set(search) - set(SEARCH_KEYS)
    if unknown:
        return "assist.search: unknown keys: %s" % ", ".join(sorted(unknown))
    if search.get("delay_ms") is not None and not _number(search["delay_ms"]):
        return "assist.search.delay_ms: a number, 0 or more"
    answers = search.get("answers", {})
    if not isinstance(answers, dict):
        return "assist.search.answers: an object keyed by query"
    for query, answer in answers.items():
        if answer == "never":
            continue
        if not isinstance(answer, dict) or set(answer) - set(ANSWER_KEYS):
            return 'assist.search.answers.%s: "never" or an object of %s' % (query, ", ".join(ANSWER_KEYS))
        if answer.get("delay_ms") is not None and not _number(answer["delay_ms"]):
            return "assist.search.answers.%s.delay_ms: a number, 0 or more" % query
    return None


def check(assist):
    """The problem with a script's "assist" value, or None."""
    if not isinstance(assist, dict):
        return "assist: an object of %s" % ", ".join(ASSIST_KEYS)
    unknown = set(assist) - set(ASSIST_KEYS)
    if unknown:
        return "assist: unknown keys: %s" % ", ".join(sorted(unknown))
    if "scenario" in assist:
        scenario = load_scenario(assist["scenario"])
        if scenario is None:
            return "assist.scenario: a fixture name (fixtures/assist_<name>.json) or an object"
        problem = _check_scenario(scenario)
        if problem:
            return problem
    if "search" in assist:
        problem = _check_search(assist["search"])
        if problem:
            return problem
    if "send_state_on_connect" in assist and not isinstance(assist["send_state_on_connect"], bool):
        return "assist.send_state_on_connect: true or false"
    return None


class AssistFeed:
    """Call assist of one Feed. The feed passes the client's "assist.*" messages to on_event and
    every event its carrier sent to note_sent, so that the state follows whatever went out, the
    admin's sends included. `send(event)` and `spawn(coro)` are the feed's."""

    def __init__(self, call_id, config, record, send, spawn):
        self.call_id = call_id
        self.config = config or {}
        self.record = record
        record.setdefault("assist_actions", [])
        self._send = send
        self._spawn = spawn
        scenario = load_scenario(self.config.get("scenario")) if "scenario" in self.config else None
        self.scenario = copy.deepcopy(scenario) if scenario is not None else None
        self.current = None
        if self.scenario is not None:
            self.current = self._stamped(dict(self.scenario["state"], event="assist.state"))
            for key, empty in (("items", {}), ("cards", {}), ("fields", {}), ("answers", [])):
                self.current.setdefault(key, empty)

    def _stamped(self, event):
        event["call_id"] = self.call_id
        return event

    async def start(self):
        if self.current is not None and self.config.get("send_state_on_connect"):
            await self._send(copy.deepcopy(self.current))

    def timeline(self):
        """The scenario's deltas as timeline entries of the feed, stamped with the call's id."""
        if self.scenario is None:
            return []
        return [{"at_ms": e.get("at_ms") or 0, "event": self._stamped(copy.deepcopy(e["event"]))}
                for e in self.scenario.get("timeline", [])]

    # -- the client ------------------------------------------------------------------------------

    def on_event(self, event):
        name = event.get("event")
        data = event.get("data") if isinstance(event.get("data"), dict) else {}
        if name == "assist.sync":
            if self.current is not None:
                self._spawn(self._send(copy.deepcopy(self.current)))
            return
        actions = self.record["assist_actions"]
        if len(actions) < LOG_CAP:
            actions.append({"event": name, "data": event.get("data"), "at": data.get("at"),
                            "received_at_ms": int(time.time() * 1000)})
        if self.current is None:
            return
        if name == "assist.tick" and isinstance(data.get("item_id"), str):
            item = dict(self.current["items"].get(data["item_id"]) or {})
            item.update(covered=data.get("covered") is True, source="manual")
            if item["covered"] and _number(data.get("at")):
                item["covered_at"] = data["at"]
            self.current["items"][data["item_id"]] = item
        elif name == "assist.dismiss" and isinstance(data.get("card_id"), str):
            card = dict(self.current["cards"].get(data["card_id"]) or {})
            card["dismissed"] = True
            self.current["cards"][data["card_id"]] = card
        elif name == "assist.field_ack" and isinstance(data.get("key"), str):
            if data.get("accepted") is True:
                self.current["fields"][data["key"]] = data.get("value")
            elif self.current["fields"].get(data["key"]) == data.get("value"):
                del self.current["fields"][data["key"]]
        elif name == "assist.search" and isinstance(data.get("id"), str):
            self._search(data["id"], data.get("query") if isinstance(data.get("query"), str) else "")

    def _search(self, search_id, query):
        search = self.config.get("search", {})
        if search == "never":
            return
        answer = self._scripted_answer(search.get("answers", {}), query)
        if answer is None:
            answer = self._scripted_answer(self.scenario.get("knowledge", {}), query)
        if answer == "never":
            return
        answer = dict(answer or {"answer": "", "found": False})
        delay = answer.pop("delay_ms", None)
        if delay is None:
            delay = search.get("delay_ms") or 0
        reply = self._stamped({"event": "assist.answer", "id": search_id, "query": query,
                               "answer": answer.get("answer", ""), "found": answer.get("found", True),
                               "sources": answer.get("sources", []), "auto": False})
        self._spawn(self._later(float(delay), reply))

    @staticmethod
    def _scripted_answer(answers, query):
        if query in answers:
            return answers[query]
        folded = query.strip().casefold()
        for key, answer in answers.items():
            if key.strip().casefold() == folded:
                return answer
        return None

    async def _later(self, delay_ms, event):
        if delay_ms > 0:
            await asyncio.sleep(delay_ms / 1000.0)
        await self._send(event)

    # -- what went out ---------------------------------------------------------------------------

    def note_sent(self, event):
        """Keeps the state a sync answers with in step with what the client was sent."""
        current = self.current
        if current is None or event.get("call_id") != self.call_id:
            return
        name = event.get("event")
        if name == "assist.state":
            self.current = copy.deepcopy(event)
            for key, empty in (("items", {}), ("cards", {}), ("fields", {}), ("answers", [])):
                self.current.setdefault(key, empty)
        elif name == "assist.item" and isinstance(event.get("item_id"), str):
            current["items"][event["item_id"]] = {k: event[k] for k in ("covered", "covered_at", "source", "quote")
                                                  if k in event}
        elif name == "assist.card" and isinstance(event.get("card_id"), str):
            before = current["cards"].get(event["card_id"]) or {}
            card = {k: event[k] for k in ("fired", "fired_at", "dismissed", "source") if k in event}
            card["quote"] = event.get("quote") or before.get("quote", "")
            current["cards"][event["card_id"]] = card
        elif name == "assist.field" and isinstance(event.get("key"), str):
            current["fields"][event["key"]] = event.get("value")
        elif name == "assist.answer" and isinstance(event.get("id"), str):
            answer = {k: v for k, v in event.items() if k not in ("event", "call_id")}
            answers = current["answers"]
            for i, held in enumerate(answers):
                if isinstance(held, dict) and held.get("id") == event["id"]:
                    answers[i] = answer
                    break
            else:
                current["answers"] = ([answer] + answers)[:MAX_ANSWERS]
        elif name == "assist.disposition":
            current["disposition"] = {"key": event.get("key", ""), "sub_key": event.get("sub_key", "")}
