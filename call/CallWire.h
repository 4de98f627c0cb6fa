// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>

/// The wire of a call's media: its rate and frame size, the format the bridge acknowledged on the
/// media WebSocket, and the traffic it carried, sampled each second. Kept by the call controller
/// (GUI thread only).
struct CallWire
{
    /// Bytes of framing a WebSocket frame or text message adds on the wire, counted in the traffic.
    static constexpr int kWsFraming = 6;

    /// Sample rate and samples a frame of the current call's wire.
    int rate = 8000;
    int frameSamples = 160;
    /// The bridge acknowledged binary audio frames, and whether they carry mu-law (else PCM).
    bool binary = false;
    bool muLaw = false;
    /// The log has said once this session that audio goes as JSON.
    bool jsonFallbackWarned = false;
    /// Bytes sent and received since the last sample, and what JSON audio would have sent.
    quint64 bytesSent = 0;
    quint64 bytesReceived = 0;
    quint64 legacyBytes = 0;
    /// The last second's rates, as sampled.
    double upKbps = 0;
    double downKbps = 0;
    double legacyKbps = 0;

    /// The bytes counted since the last sample become the rates; counting starts again.
    void sample();
    /// How much less the uplink sends than JSON audio would, in whole percent; 0 off the binary wire.
    int savedPercent() const;
};
