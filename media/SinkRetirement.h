// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

class QAudioSink;

/// Stops an output device and deletes it only once the audio server can no longer answer for it.
/// Qt 6.4's PulseAudio sink asks the server to drain its stream on every underflow, with a
/// callback that holds the sink, and closing the stream does not take that request back: a reply
/// already on its way when the sink stops runs on whatever is then at the sink's address. So a
/// stopped sink is kept, taken from its parent, for longer than any such reply takes, then deleted.
/// Make sinks without a parent (one may be set afterwards): Qt gives a parent passed to the
/// constructor to the back end's own object too, which would then go with the owner.
/// The grace is a time, not the reply itself, which Qt does not let us see; it is far beyond a
/// round trip to the server even on a starved machine.
/// Call from the sink's thread, which deletes it; a sink still kept when that thread ends is
/// never deleted.
class SinkRetirement
{
public:
    static constexpr int kGraceMs = 5000;

    /// Stops sink now and deletes it kGraceMs later. Null does nothing.
    static void retire(QAudioSink* sink);
};
