#!/usr/bin/python3
"""Baseline for bench_webrtc_setup: an aiortc caller set up against the sandbox's bridge exactly
the way the dialer's transport does it: the bridge's ICE servers (GET /webrtc/ice), one PCMU
section and a "control" data channel, a non-trickle offer POSTed to /webrtc/offer, the answer
from its reply. Timed from the start to connected and to the channel being open; the first call
of the process is "cold", the rest "warm". Prints one JSON object.

    /usr/bin/python3 bench/webrtc_setup_baseline.py <bridge base URL> [--calls N]
"""
import argparse
import asyncio
import json
import os
import statistics
import sys
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sandbox"))

import aiohttp  # noqa: E402
import rtc_session  # noqa: E402  (pins aioice to 127.0.0.1)
from aiortc import (  # noqa: E402
    RTCConfiguration, RTCIceServer, RTCPeerConnection, RTCRtpSender, RTCSessionDescription)


async def one_call(http, base):
    start = time.perf_counter()
    async with http.get(base + "/webrtc/ice") as reply:
        listed = await reply.json()
    servers = [RTCIceServer(urls=s["urls"], username=s.get("username") or None,
                            credential=s.get("credential") or None)
               for s in listed.get("ice_servers", [])]
    pc = RTCPeerConnection(RTCConfiguration(iceServers=servers))
    connected = asyncio.Event()
    opened = asyncio.Event()

    @pc.on("connectionstatechange")
    def on_state():
        if pc.connectionState == "connected":
            connected.set()

    transceiver = pc.addTransceiver("audio", direction="sendrecv")
    transceiver.setCodecPreferences(
        [c for c in RTCRtpSender.getCapabilities("audio").codecs if c.mimeType == "audio/PCMU"])
    channel = pc.createDataChannel("control")
    channel.on("open", opened.set)

    # aiortc gathers every candidate before it sets the offer: the offer is non-trickle.
    await pc.setLocalDescription(await pc.createOffer())
    body = {"call_id": "baseline", "type": "offer", "sdp": pc.localDescription.sdp}
    async with http.post(base + "/webrtc/offer", json=body) as reply:
        answer = await reply.json()
    await pc.setRemoteDescription(RTCSessionDescription(answer["sdp"], "answer"))

    await asyncio.wait_for(connected.wait(), 20)
    to_connected = (time.perf_counter() - start) * 1000
    await asyncio.wait_for(opened.wait(), 20)
    to_open = (time.perf_counter() - start) * 1000
    await pc.close()
    return to_connected, to_open


def summary(values):
    return {"median_ms": round(statistics.median(values), 1), "min_ms": round(min(values), 1),
            "max_ms": round(max(values), 1)}


async def main(base, calls):
    async with aiohttp.ClientSession() as http:
        results = [await one_call(http, base) for _ in range(calls)]
    cold, warm = results[0], results[1:]
    report = {"peer": "aiortc caller against the bridge", "calls": calls,
              "cold": {"connected_ms": round(cold[0], 1), "channel_open_ms": round(cold[1], 1)}}
    if warm:
        report["warm"] = {"connected": summary([r[0] for r in warm]),
                          "channel_open": summary([r[1] for r in warm])}
    print(json.dumps(report))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("base")
    parser.add_argument("--calls", type=int, default=10)
    args = parser.parse_args()
    asyncio.run(main(args.base.rstrip("/"), max(1, args.calls)))
