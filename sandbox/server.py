#!/usr/bin/python3
"""Local stand-in for the hosted services, on loopback only.

Prints one JSON line with its base URLs (and the ORVIX_* environment that points the client at
them), then serves until killed. Admin endpoints under /_sandbox/ let tests read recorded
requests, reset state and script faults.
"""
import argparse
import asyncio
import json
import os
import signal
import sys

from aiohttp import web

import auth
import graphql
import rest
# services: availability and permissions
import availability  # its GraphQL operations register on import
import kestrin
# services: media bridge
import bridge
import media_ws
# services: dialer data
import dialer  # its GraphQL operations register on import
import records
import contacts
import analytics
import grpc_gateway
import incoming
import planted
import update_feed
from state import State

HERE = os.path.dirname(os.path.abspath(__file__))


def urls_for(base):
    return {
        "base": base,
        "gql": base + graphql.ENDPOINTS["orvix"],
        "gqlProduction": base + graphql.PRODUCTION_ALIAS,
        "zephel": base + graphql.ENDPOINTS["zephel"],
        "captcha": base + "/cap/e3b95f1d68/",
        "campaign": base + "/campaign",
        "callControl": base + "/callctl",
        "admin": base + "/_sandbox/",
        "kestrin": base + "/kestrin",
        "vantor": "ws" + base[len("http"):],
    }


def env_for(urls, host, port):
    return {
        "ORVIX_GQL": urls["gql"],
        "ORVIX_ZEPHEL_GQL": urls["zephel"],
        "ORVIX_CAPTCHA_BASE": urls["captcha"],
        "ORVIX_CAMPAIGN_BASE": urls["campaign"],
        "ORVIX_CALL_CONTROL_BASE": urls["callControl"],
        "ORVIX_PROBE_ADDRESS": "%s:%d" % (host, port),
        "ORVIX_KESTRIN": urls["kestrin"],
        "ORVIX_VANTOR_BASE": urls["vantor"],
        "ORVIX_LINE_BASE": urls["base"],
        "ORVIX_ENVOY": urls["base"],
        "ORVIX_FALLBACK_STUN": bridge.stun_address(),
        # Pins the client's ICE to loopback: nothing is gathered on, or sent from, another address.
        "ORVIX_WEBRTC_LOCAL_ADDRESS": "127.0.0.1",
        "ORVIX_LINUX_FEED_URL": update_feed.feed_url(urls["base"]),
    }


def build_app(state):
    app = web.Application(middlewares=[state.middleware], client_max_size=16 * 1024 * 1024)
    app["state"] = state
    state.add_admin_routes(app)
    graphql.add_routes(app)
    rest.add_routes(app)
    auth.add_routes(app)
    # routes: availability and permissions
    kestrin.add_routes(app)
    availability.add_routes(app)
    # routes: media bridge
    bridge.add_routes(app)
    media_ws.add_routes(app)
    # routes: dialer data
    dialer.add_routes(app)
    # routes: history, contacts and statistics
    for module in (records, contacts, analytics, grpc_gateway, incoming, update_feed):
        if hasattr(module, "add_routes"):
            module.add_routes(app)
    return app


async def serve(host, port, fixtures, traffic=None):
    state = State(fixtures, traffic)
    app = build_app(state)
    runner = web.AppRunner(app, access_log=None, handle_signals=False)
    await runner.setup()
    site = web.TCPSite(runner, host, port)
    await site.start()
    bound = site._server.sockets[0].getsockname()[1]
    base = "http://%s:%d" % (host, bound)
    urls = urls_for(base)
    print(json.dumps({"urls": urls, "env": env_for(urls, host, bound)}), flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    await runner.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--fixtures", default=os.path.join(HERE, "fixtures"))
    parser.add_argument("--planted", action="store_true",
                        help="customer names, addresses and numbers in ids and texts (planted.py)")
    parser.add_argument("--traffic", help="a file to list each operation and path asked for in, once")
    args = parser.parse_args()
    if args.planted:
        planted.enable()
    # Loopback only: nothing here may be reached from, or reach, another host.
    asyncio.run(serve("127.0.0.1", args.port, args.fixtures, args.traffic))


if __name__ == "__main__":
    sys.exit(main())
