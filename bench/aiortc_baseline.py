#!/usr/bin/python3
"""Baseline for the WebRTC set-up benchmark: an aiortc-to-aiortc call on loopback, set up the way
the dialer does it (one PCMU section plus a "control" data channel, non-trickle offer and answer),
timed from the start of the offer to the peer connection being connected and to the data channel
being open. The first call of the process is "cold" (module and crypto start-up included); the
rest are "warm". Prints one JSON object.

    /usr/bin/python3 bench/aiortc_baseline.py [--calls N]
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

import rtc_session  # noqa: E402  (pins ICE to 127.0.0.1; gives peers no public STUN server)
from aiortc import RTCPeerConnection, RTCRtpSender  # noqa: E402


async def one_call():
    start = time.perf_counter()
    offerer = RTCPeerConnection(rtc_session.peer_configuration())
    answerer = RTCPeerConnection(rtc_session.peer_configuration())
    connected = asyncio.Event()
    opened = asyncio.Event()

    @offerer.on("connectionstatechange")
    def on_state():
        if offerer.connectionState == "connected":
            connected.set()

    transceiver = offerer.addTransceiver("audio", direction="sendrecv")
    transceiver.setCodecPreferences(
        [c for c in RTCRtpSender.getCapabilities("audio").codecs if c.mimeType == "audio/PCMU"])
    channel = offerer.createDataChannel("control")
    channel.on("open", opened.set)

    await offerer.setLocalDescription(await offerer.createOffer())
    await answerer.setRemoteDescription(offerer.localDescription)
    for t in answerer.getTransceivers():
        if t.kind == "audio" and t.sender.track is None:
            answerer.addTrack(rtc_session.PacedTrack(lambda pts: rtc_session.SILENCE))
    await answerer.setLocalDescription(await answerer.createAnswer())
    await offerer.setRemoteDescription(answerer.localDescription)

    await asyncio.wait_for(connected.wait(), 20)
    to_connected = (time.perf_counter() - start) * 1000
    await asyncio.wait_for(opened.wait(), 20)
    to_open = (time.perf_counter() - start) * 1000
    await offerer.close()
    await answerer.close()
    return to_connected, to_open


def summary(values):
    return {
        "median_ms": round(statistics.median(values), 1),
        "min_ms": round(min(values), 1),
        "max_ms": round(max(values), 1),
    }


async def main(calls):
    results = [await one_call() for _ in range(calls)]
    cold, warm = results[0], results[1:]
    report = {
        "peer": "aiortc",
        "calls": calls,
        "cold": {"connected_ms": round(cold[0], 1), "channel_open_ms": round(cold[1], 1)},
    }
    if warm:
        report["warm"] = {
            "connected": summary([r[0] for r in warm]),
            "channel_open": summary([r[1] for r in warm]),
        }
    print(json.dumps(report))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--calls", type=int, default=10)
    asyncio.run(main(max(1, parser.parse_args().calls)))
