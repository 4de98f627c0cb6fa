// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ToneOutput.h"

#include <QAudioDevice>
#include <QAudioSink>

#include "SinkRetirement.h"

// Picks a format for a tone, starts a sink that pulls from the tone's source, and later cuts both
// off. The format found here is meant for start(), and the sink start() returns goes to cut() with
// its source; nothing is remembered between calls.
QAudioFormat ToneOutput::format(const QAudioDevice& device, int rate)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
    }
    return format;
}

QAudioSink* ToneOutput::start(const QAudioDevice& device, const QAudioFormat& format, QIODevice* source,
    qsizetype bufferBytes, QObject* parent)
{
    // Made without a parent, which Qt would give its back end's object too.
    auto* sink = new QAudioSink(device, format);
    sink->setParent(parent);
    // Must precede start(): Qt ignores a buffer size set on a running sink.
    sink->setBufferSize(bufferBytes);
    sink->setVolume(1.0);
    sink->start(source);
    return sink;
}

bool ToneOutput::cut(QAudioSink* sink, QIODevice* source)
{
    // Closed first, so the sink can pull nothing more while it is being stopped.
    if (source)
        source->close();
    if (sink) {
        sink->suspend();
        sink->reset();
        SinkRetirement::retire(sink);
    }
    if (source)
        source->deleteLater();
    return sink != nullptr;
}
