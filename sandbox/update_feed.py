"""The update feed: manifests per case and the archives they point at.

An archive is published through the admin call POST /_sandbox/update/publish with either
{"path": file, "version": v} (a package built by scripts/package) or {"size": n, "version": v}
(deterministic filler bytes). The manifests under /update/linux/<case>.json are computed from it.
Until an archive is published the real feed (newer.json) is not there at all, as before a first
release: a client pointed at it is offered nothing, rather than an offer without a digest.
POST /_sandbox/update/withdraw takes the archive back.
The case "crawl" offers the archive served one byte every 100 ms (?every_ms= changes it, ?chunk= the
bytes sent each time), and the manifest "crawl-newer.json" is the "newer" one served at that pace,
as a stalled server would. The case "steady" offers it 32 KiB every 50 ms: slow, but far above any
floor under a transfer's pace. One feed answers 200 with no length and sends without
end, at full speed ("endless-feed.json"); the case "endless" offers an archive that does the same.
"""
import asyncio
import hashlib
import json

from aiohttp import web

import state

ADMIN = "/_sandbox/update/"
FEED = "/update/linux/"
RUNNING = "1.5.6"
# The maker's download host: trusted by the client over https only.
DOWNLOAD_HOST = "downloads.orvix.example"
CHUNK = 64 * 1024


def _published(app):
    return app.setdefault("update_feed", {"data": b"", "version": "1.5.7", "digest": ""})


def _manifest(request, case):
    pub = _published(request.app)
    if case == "newer" and not pub["data"]:
        return None
    base = "%s://%s" % (request.scheme, request.host)
    archive = base + FEED + "archive.tar.gz"
    good = {"version": pub["version"], "url": archive, "sha256": pub["digest"],
            "notes": "Faster dialling"}
    cases = {
        "newer": {},
        "same": {"version": RUNNING},
        "older": {"version": "1.0.0"},
        "malformed-version": {"version": "1.6/../../evil"},
        "suffix-version": {"version": "1.6.0-rc.1"},
        "newline-version": {"version": "1.6.0\n"},
        "no-digest": {"sha256": None},
        "wrong-digest": {"sha256": "not-a-digest"},
        "off-host": {"url": "https://mirror.elsewhere.example/orvix-dialer.tar.gz"},
        "plain-http": {"url": "http://%s/orvix-dialer.tar.gz" % DOWNLOAD_HOST},
        "flipped": {"url": base + FEED + "flipped.tar.gz"},
        "drop": {"url": base + FEED + "drop.tar.gz"},
        "oversized": {"url": base + FEED + "oversized.bin"},
        "redirect": {"url": base + FEED + "redirect.tar.gz"},
        "crawl": {"url": base + FEED + "crawl.tar.gz"},
        "steady": {"url": base + FEED + "crawl.tar.gz?chunk=32768&every_ms=50"},
        "endless": {"url": base + FEED + "endless.tar.gz"},
    }
    if case not in cases:
        return None
    manifest = dict(good)
    for key, value in cases[case].items():
        if value is None:
            manifest.pop(key, None)
        else:
            manifest[key] = value
    return manifest


async def get_manifest(request):
    case = request.match_info["case"]
    crawl = case.startswith("crawl-")
    manifest = _manifest(request, case[len("crawl-"):] if crawl else case)
    if manifest is None:
        raise web.HTTPNotFound()
    if crawl:
        return await _crawl(request, json.dumps(manifest).encode(), "application/json")
    return web.json_response(manifest, headers={"Cache-Control": "no-store"})


async def _crawl(request, data, content_type):
    """Sends `data` chunk bytes at a time (one by default), every_ms apart, until it is all sent
    or the client goes."""
    every = int(request.query.get("every_ms", "100")) / 1000.0
    chunk = max(1, int(request.query.get("chunk", "1")))
    response = web.StreamResponse(headers={"Content-Type": content_type})
    response.content_length = len(data)
    await response.prepare(request)
    try:
        for offset in range(0, len(data), chunk):
            if request.transport is None or request.transport.is_closing():
                return response
            await response.write(data[offset:offset + chunk])
            await asyncio.sleep(every)
        await response.write_eof()
    except ConnectionResetError:
        pass
    return response


async def get_crawl(request):
    return await _crawl(request, _published(request.app)["data"], "application/gzip")


async def _stream(request, data, pace, drop_at=None, length=None):
    response = web.StreamResponse(headers={"Content-Type": "application/gzip"})
    response.content_length = len(data) if length is None else length
    await response.prepare(request)
    end = len(data) if drop_at is None else drop_at
    try:
        for offset in range(0, end, CHUNK):
            await response.write(data[offset:min(offset + CHUNK, end)])
            if pace:
                await asyncio.sleep(0.002)
    except ConnectionResetError:
        # The client gave up (a size cap, a refused redirect): nothing more to send.
        return response
    if drop_at is not None:
        # The connection goes away with the announced length unmet.
        request.transport.close()
        return response
    await response.write_eof()
    return response


def _pace(request):
    return request.query.get("pace", "1") != "0"


async def get_archive(request):
    return await _stream(request, _published(request.app)["data"], _pace(request))


async def get_flipped(request):
    data = bytearray(_published(request.app)["data"])
    if data:
        data[len(data) // 2] ^= 0x01
    return await _stream(request, bytes(data), _pace(request))


async def get_drop(request):
    data = _published(request.app)["data"]
    return await _stream(request, data, _pace(request), drop_at=len(data) // 2)


async def get_oversized(request):
    size = int(request.query.get("size", str(64 * 1024 * 1024)))
    return await _stream(request, bytes(size), False)


async def get_endless_feed(request):
    return await state.endless(request, head=b'{"version":"1.5.7","notes":"')


async def get_endless_archive(request):
    return await state.endless(request, content_type="application/gzip", head=b"")


async def get_redirect(request):
    # Same port, another host name: a different origin.
    other = "http://localhost:%d%sarchive.tar.gz" % (request.url.port, FEED)
    raise web.HTTPFound(other)


async def post_publish(request):
    body = await request.json()
    pub = _published(request.app)
    if "path" in body:
        with open(body["path"], "rb") as handle:
            pub["data"] = handle.read()
    else:
        size = int(body.get("size", 0))
        seed = hashlib.sha256(b"orvix-update").digest()
        pub["data"] = (seed * (size // len(seed) + 1))[:size]
    pub["version"] = body.get("version", pub["version"])
    pub["digest"] = hashlib.sha256(pub["data"]).hexdigest()
    return web.json_response({"sha256": pub["digest"], "size": len(pub["data"]),
                              "url": "%s://%s%sarchive.tar.gz" % (request.scheme, request.host, FEED)})


async def post_withdraw(request):
    request.app["update_feed"] = {"data": b"", "version": "1.5.7", "digest": ""}
    return web.json_response({})


def add_routes(app):
    app.router.add_post(ADMIN + "publish", post_publish)
    app.router.add_post(ADMIN + "withdraw", post_withdraw)
    app.router.add_get(FEED + "archive.tar.gz", get_archive)
    app.router.add_get(FEED + "flipped.tar.gz", get_flipped)
    app.router.add_get(FEED + "drop.tar.gz", get_drop)
    app.router.add_get(FEED + "oversized.bin", get_oversized)
    app.router.add_get(FEED + "redirect.tar.gz", get_redirect)
    app.router.add_get(FEED + "crawl.tar.gz", get_crawl)
    app.router.add_get(FEED + "endless-feed.json", get_endless_feed)
    app.router.add_get(FEED + "endless.tar.gz", get_endless_archive)
    app.router.add_get(FEED + "{case}.json", get_manifest)


def feed_url(base):
    return base + FEED + "newer.json"


if __name__ == "__main__":
    print(json.dumps({"feed": FEED}))
