"""One call's events on one carrier of the media bridge, the same on all three: the media
WebSocket (media_ws.py), a per-call WebRTC control channel and the agent's line while it carries
the call (bridge.py). Also the recorder of the client's uplink audio on each of them.

A Feed sends the call's opening (ringback, or the scripted "opening"), follows the call's status
(ringback off and peerJoined once it is "in-progress", callEnded when it turns terminal), takes the
client's hangup, answers the client's control messages, sends scripted checkpoints and plays the
scripted timeline. Everything is read from the call's /_sandbox/bridge/ws/script entry when the
carrier comes up; the keys are documented in media_ws.py. Call assist is the feed's AssistFeed
(assist_feed.py).

Default replies (each replaced or silenced per call by "replies"):
  hold / unhold              -> {"event":"holdChanged","held":true|false}
  setTranscriptionLanguage   -> {"event":"transcriptionLanguageChanged","language"} for a language
                                of "languages" (default: "en", "hi" and the English names the
                                client's picker sends, such as "Hindi"), else {"event":"error",
                                "reason":"unsupported_language","message"}
  startTranscription         -> {"event":"transcriptionStarted","speaker_id": "speaker_id" (0)}
"""
import asyncio
import base64
import copy
import heapq
import json
import math
import struct
import time
import warnings

from aiohttp import web

import dialer
import planted
from assist_feed import AssistFeed, check as check_assist

warnings.filterwarnings("ignore", category=DeprecationWarning, module="audioop")
import audioop  # noqa: E402

STATUS_PERIOD_S = 0.05
# How long a call's session stays up after its call ended, so the last events get out and what the
# client sent before it heard of the end is still read.
CALL_END_CLOSE_MS = 500
# The codes, and the English names as the client's language picker sends them.
DEFAULT_LANGUAGES = (
    "en", "hi",
    "English (Indian)", "Hindi", "Marathi", "Bengali", "Tamil", "Telugu", "Kannada", "English", "Arabic",
    "Bulgarian", "Catalan", "Croatian", "Czech", "Danish", "Dutch", "Estonian", "Finnish", "French", "German",
    "Greek", "Hungarian", "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Malay",
    "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "Serbian", "Slovak", "Slovenian", "Spanish",
    "Swedish", "Tagalog", "Turkish", "Ukrainian", "Vietnamese",
)
DEFAULT_SPEAKER_ID = 0
TONE_DEFAULTS = {"hz": 440, "ms": 20, "level": 0.5}
# Recorded uplink audio per carrier session: enough for any test, bounded for long runs.
UPLINK_CAP_S = 30
LOG_CAP = 1000

FEED_KEYS = ("replies", "languages", "speaker_id", "checkpoint_every_ms", "timeline", "timeline_from",
             "assist")
REPLY_KEYS = ("delay_ms", "event")
ENTRY_KEYS = ("at_ms", "repeat_ms", "count", "event", "tone", "text")
TONE_KEYS = ("hz", "ms", "level")
TIMELINE_FROM = ("answer", "connect")


async def json_body(request):
    """An admin request's JSON object, or a 400."""
    try:
        body = await request.json()
    except ValueError:
        body = None
    if not isinstance(body, dict):
        raise web.HTTPBadRequest(text=json.dumps({"error": "expected a JSON object"}),
                                 content_type="application/json")
    return body


def merge_script(current, changes):
    """Scripts merge key by key; null puts a key back to its default."""
    for key, value in changes.items():
        if value is None:
            current.pop(key, None)
        else:
            current[key] = value
    return current


def now_ms():
    return int(time.time() * 1000)


def tone_pcm(hz, rate, first, count, level=0.5):
    """count samples of a sine from sample index first, continuous across frames."""
    peak = min(32767, int(32768 * level))
    return struct.pack("<%dh" % count, *(int(peak * math.sin(2 * math.pi * hz * (first + i) / rate))
                                         for i in range(count)))


def _log(entries, item):
    if len(entries) < LOG_CAP:
        entries.append(item)


# -- script checks ------------------------------------------------------------------------------


def _number(value, minimum=0, above=False):
    ok = isinstance(value, (int, float)) and not isinstance(value, bool)
    return ok and (value > minimum if above else value >= minimum)


def _check_replies(replies):
    if not isinstance(replies, dict):
        return "replies: an object keyed by the client's event name"
    for name, rule in replies.items():
        if rule is None or rule == "none":
            continue
        if not isinstance(rule, dict):
            return 'replies.%s: "none" or an object' % name
        unknown = set(rule) - set(REPLY_KEYS)
        if unknown:
            return "replies.%s: unknown keys: %s" % (name, ", ".join(sorted(unknown)))
        if rule.get("delay_ms") is not None and not _number(rule["delay_ms"]):
            return "replies.%s.delay_ms: a number, 0 or more" % name
        if rule.get("event") is not None and not isinstance(rule["event"], dict):
            return "replies.%s.event: an event object" % name
    return None


def _check_entry(i, entry):
    where = "timeline[%d]" % i
    if not isinstance(entry, dict):
        return where + ": an object"
    unknown = set(entry) - set(ENTRY_KEYS)
    if unknown:
        return "%s: unknown keys: %s" % (where, ", ".join(sorted(unknown)))
    if sum(k in entry for k in ("event", "tone", "text")) != 1:
        return where + ": exactly one of event, tone, text"
    if "event" in entry and not isinstance(entry["event"], dict):
        return where + ".event: an event object"
    if "text" in entry and not isinstance(entry["text"], str):
        return where + ".text: a text"
    if "tone" in entry:
        tone = entry["tone"]
        if not isinstance(tone, dict) or set(tone) - set(TONE_KEYS):
            return where + ".tone: an object of hz, ms, level"
        if not all(_number(tone[k], 0, above=True) for k in ("hz", "ms") if k in tone):
            return where + ".tone: hz and ms above 0"
        if "level" in tone and not (_number(tone["level"]) and tone["level"] <= 1):
            return where + ".tone.level: 0 to 1"
    if entry.get("at_ms") is not None and not _number(entry["at_ms"]):
        return where + ".at_ms: a number, 0 or more"
    if entry.get("repeat_ms") is not None and not _number(entry["repeat_ms"]):
        return where + ".repeat_ms: a number, 0 or more"
    count = entry.get("count")
    if count is not None and (not isinstance(count, int) or isinstance(count, bool) or count < 1):
        return where + ".count: a whole number, 1 or more"
    if entry.get("repeat_ms") == 0 and count is None:
        return where + ": repeat_ms 0 needs a count"
    return None


def check_script(script):
    """The problem with the feed's keys of a script, or None."""
    if script.get("replies") is not None:
        problem = _check_replies(script["replies"])
        if problem:
            return problem
    languages = script.get("languages")
    if languages is not None and (not isinstance(languages, list)
                                  or not all(isinstance(x, str) for x in languages)):
        return "languages: a list of texts"
    speaker = script.get("speaker_id")
    if speaker is not None and (not isinstance(speaker, int) or isinstance(speaker, bool)):
        return "speaker_id: a whole number"
    if script.get("checkpoint_every_ms") is not None and not _number(script["checkpoint_every_ms"]):
        return "checkpoint_every_ms: a number, 0 (off) or more"
    if script.get("timeline_from") is not None and script["timeline_from"] not in TIMELINE_FROM:
        return "timeline_from: one of %s" % ", ".join(TIMELINE_FROM)
    if script.get("assist") is not None:
        problem = check_assist(script["assist"])
        if problem:
            return problem
    timeline = script.get("timeline")
    if timeline is not None:
        if not isinstance(timeline, list):
            return "timeline: a list of entries"
        for i, entry in enumerate(timeline):
            problem = _check_entry(i, entry)
            if problem:
                return problem
    return None


# -- the feed -----------------------------------------------------------------------------------


class Feed:
    """One call on one carrier. The carrier hands in how to send (send_event and send_text,
    coroutines returning whether it went out), what to do when the call is over (over(feed, how),
    how "status" or "hangup"), its wire rate and a record dict that gets "checkpoints" and
    "played_without_checkpoint". The carrier passes every message it receives to on_event and
    every event it sends (the feed's own and the admin's) to note_sent."""

    def __init__(self, state, call_id, script, send_event, send_text, over, rate, record, on_line=False):
        self.state = state
        self.call_id = call_id
        self.call = dialer.call_by_id(state, call_id) if call_id else None
        self.script = script
        self.outbound = self.call is not None and self.call.get("type") == "outbound"
        self._send_event = send_event
        self._send_text = send_text
        self._over = over
        self.rate = rate
        self.record = record
        record.setdefault("checkpoints", [])
        record.setdefault("played_without_checkpoint", 0)
        self.on_line = on_line
        self.over = False
        self.answered = False
        self._timeline_started = False
        self._waiting = []  # checkpoints not answered yet, oldest first
        self._tasks = set()
        self.assist = AssistFeed(call_id, script.get("assist"), record, self.send, self._spawn)

    async def start(self):
        script = self.script
        opening = script.get("opening")
        if opening is None and self.outbound:
            await self.send({"event": "ringback", "active": True})
        elif opening:
            self._spawn(self._opening(opening))
        await self.assist.start()
        if self.call is not None:
            self._spawn(self._follow_status(joins=opening is None and self.outbound))
        # Only a call the bridge dials out has an answer to wait for.
        if not self.outbound or script.get("timeline_from") == "connect":
            self._start_timeline()
        if script.get("checkpoint_every_ms"):
            self._spawn(self._checkpoints(float(script["checkpoint_every_ms"])))

    def stop(self):
        self.over = True
        current = asyncio.current_task()
        for task in list(self._tasks):
            if task is not current:
                task.cancel()

    async def send(self, event):
        return False if self.over else await self._send_event(event)

    # -- the client's messages ---------------------------------------------------------------

    def on_event(self, event):
        name = event.get("event")
        if self.over or not isinstance(name, str):
            return
        if name == "hangup":
            if self.call is not None:
                dialer.end_call(self.state, self.call)
            self._end("hangup")
            return
        if name == "playedStream":
            self._played(event)
        if name.startswith("assist."):
            self.assist.on_event(event)
        rule = (self.script.get("replies") or {}).get(name)
        if rule == "none":
            return
        rule = rule or {}
        reply = rule.get("event") or self._default_reply(name, event)
        if reply:
            self._spawn(self._reply(float(rule.get("delay_ms") or 0), copy.deepcopy(reply)))

    def _default_reply(self, name, event):
        if name in ("hold", "unhold"):
            return {"event": "holdChanged", "held": name == "hold"}
        if name == "startTranscription":
            speaker = self.script.get("speaker_id")
            return {"event": "transcriptionStarted",
                    "speaker_id": DEFAULT_SPEAKER_ID if speaker is None else speaker}
        if name == "setTranscriptionLanguage":
            data = event.get("data")
            language = data.get("language") if isinstance(data, dict) else None
            supported = self.script.get("languages")
            if supported is None:
                supported = DEFAULT_LANGUAGES
            if isinstance(language, str) and language in supported:
                return {"event": "transcriptionLanguageChanged", "language": language}
            return {"event": "error", "reason": "unsupported_language",
                    "message": planted.with_customer(
                        "transcription language %s is not supported" % json.dumps(language))}
        return None

    async def _reply(self, delay_ms, event):
        if delay_ms > 0:
            await asyncio.sleep(delay_ms / 1000.0)
        await self.send(event)

    # -- what the carrier sent ---------------------------------------------------------------

    def note_sent(self, event):
        self.assist.note_sent(event)
        name = event.get("event")
        if name == "checkpoint":
            entry = {"call_id": self.call_id, "sent_at_ms": now_ms(), "answered_at_ms": None,
                     "round_trip_ms": None, "name": None}
            _log(self.record["checkpoints"], entry)
            self._waiting.append((time.monotonic(), entry))
        elif name == "peerJoined" or (name == "ringback" and event.get("active") is False):
            self._answer()

    def _played(self, event):
        if not self._waiting:
            self.record["played_without_checkpoint"] += 1
            return
        sent, entry = self._waiting.pop(0)
        entry["answered_at_ms"] = now_ms()
        entry["round_trip_ms"] = round((time.monotonic() - sent) * 1000.0, 1)
        entry["name"] = event.get("name")

    async def _checkpoints(self, every_ms):
        start, n = time.monotonic(), 0
        while not self.over:
            n += 1
            wait = start + n * every_ms / 1000.0 - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            await self.send({"event": "checkpoint"})

    # -- opening, status and the end ---------------------------------------------------------

    async def _opening(self, events):
        start = time.monotonic()
        timed = sorted((dict(e) for e in events if isinstance(e, dict)), key=lambda e: e.get("delay_ms") or 0)
        for event in timed:
            wait = start + (event.pop("delay_ms", 0) or 0) / 1000.0 - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            await self.send(event)

    async def _follow_status(self, joins):
        joined = False
        while not self.over:
            status = dialer.status_of(self.state, self.call)
            if status.lower() == "in-progress":
                if joins and not joined:
                    await self.send({"event": "ringback", "active": False})
                    await self.send({"event": "peerJoined",
                                     "client_id": planted.new_id("leg-", "leg-" + self.call_id[:8])})
                joined = True
                self._answer()
            if dialer.is_terminal(status) and dialer.ws_follows_status(self.state, self.call):
                ended = {"event": "callEnded", "status": status}
                if self.on_line:
                    # The line outlives the call: say which call ended.
                    ended = {"event": "callEnded", "call_id": self.call_id, "status": status}
                await self.send(ended)
                self._end("status")
                return
            await asyncio.sleep(STATUS_PERIOD_S)

    def _end(self, how):
        self.stop()
        self._over(self, how)

    # -- the timeline ------------------------------------------------------------------------

    def _answer(self):
        if self.answered:
            return
        self.answered = True
        self._start_timeline()

    def _start_timeline(self):
        if self._timeline_started:
            return
        self._timeline_started = True
        start = time.monotonic()
        for entries in (self.script.get("timeline"), self.assist.timeline()):
            if entries:
                self._spawn(self._timeline(entries, start))

    async def _timeline(self, entries, start):
        # One queue over every entry and repetition: equal times keep the script's order.
        due = [(float(e.get("at_ms") or 0), i, 0) for i, e in enumerate(entries)]
        heapq.heapify(due)
        while due and not self.over:
            at, i, n = heapq.heappop(due)
            wait = start + at / 1000.0 - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            entry = entries[i]
            if "text" in entry:
                await self._send_text(entry["text"])
            elif "tone" in entry:
                await self.send(self._tone_event(entry["tone"], n))
            else:
                await self.send(copy.deepcopy(entry["event"]))
            repeat = float(entry.get("repeat_ms") or 0)
            count = entry.get("count")
            total = count if count is not None else (None if repeat > 0 else 1)
            if total is None or n + 1 < total:
                heapq.heappush(due, (at + repeat, i, n + 1))

    def _tone_event(self, tone, n):
        spec = dict(TONE_DEFAULTS, **tone)
        count = max(1, int(round(self.rate * spec["ms"] / 1000.0)))
        pcm = tone_pcm(float(spec["hz"]), self.rate, n * count, count, float(spec["level"]))
        return {"event": "playAudio", "media": {"payload": base64.b64encode(pcm).decode("ascii")}}

    def _spawn(self, coro):
        task = asyncio.ensure_future(coro)
        self._tasks.add(task)
        task.add_done_callback(self._tasks.discard)
        return task


# -- uplink audio -------------------------------------------------------------------------------


class Uplink:
    """The client's audio on one carrier session for one call: 16-bit PCM at the wire rate (the
    first UPLINK_CAP_S seconds) and what its frames looked like."""

    def __init__(self, call_id, kind, rate):
        self.call_id = call_id
        self.kind = kind
        self.rate = rate
        self.created = time.monotonic()
        self.frames = 0
        self.bad_frames = 0
        self.sizes = set()
        self.codecs = {}
        self.codec = None
        self.json_rates = set()
        self.samples = 0
        self.first_at_ms = None
        self.last_at_ms = None
        self.pcm = bytearray()
        self.cap = rate * 2 * UPLINK_CAP_S

    def add(self, codec, payload, declared_rate=None):
        """One frame as carried: codec "ulaw" or "pcmu" (mu-law bytes), "l16" or "json" (16-bit
        little-endian PCM)."""
        if codec in ("ulaw", "pcmu"):
            pcm = audioop.ulaw2lin(payload, 2)
        else:
            pcm = payload[:len(payload) & ~1]
        stamp = now_ms()
        self.frames += 1
        self.sizes.add(len(payload))
        self.codecs[codec] = self.codecs.get(codec, 0) + 1
        self.codec = codec
        if declared_rate is not None:
            self.json_rates.add(declared_rate)
        self.samples += len(pcm) // 2
        if self.first_at_ms is None:
            self.first_at_ms = stamp
        self.last_at_ms = stamp
        room = self.cap - len(self.pcm)
        if room > 0:
            self.pcm += pcm[:room]

    def bad(self):
        self.bad_frames += 1

    def describe(self, with_pcm=False):
        described = {
            "call_id": self.call_id, "kind": self.kind, "sample_rate": self.rate, "frames": self.frames,
            "frame_bytes": sorted(self.sizes), "codec": self.codec, "codecs": dict(self.codecs),
            "json_rates": sorted(self.json_rates, key=str), "samples": self.samples,
            "bad_frames": self.bad_frames, "first_at_ms": self.first_at_ms, "last_at_ms": self.last_at_ms,
        }
        if with_pcm:
            described["pcm_b64"] = base64.b64encode(bytes(self.pcm)).decode("ascii")
        return described
