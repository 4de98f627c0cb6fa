// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioFormat>
#include <QtGlobal>

class QAudioDevice;
class QAudioSink;
class QIODevice;
class QObject;

/// What the local tones (key tones, ringback) share about playing on an output device: the
/// format they ask for, the sink that pulls their PCM, and cutting it off at once.
/// GUI thread only.
class ToneOutput
{
public:
    /// Mono signed 16-bit at rate when the device takes it; else the device's preferred rate,
    /// still mono signed 16-bit.
    static QAudioFormat format(const QAudioDevice& device, int rate);
    /// A sink (child of parent) at full volume with a buffer of bufferBytes, already pulling
    /// from source, which must be open.
    static QAudioSink* start(const QAudioDevice& device, const QAudioFormat& format, QIODevice* source,
        qsizetype bufferBytes, QObject* parent);
    /// Closes source and stops sink at once, dropping what it still holds; both are deleted
    /// later, the sink once the audio server is done with it (SinkRetirement). Either may be
    /// null. True when there was a sink.
    static bool cut(QAudioSink* sink, QIODevice* source);
};
