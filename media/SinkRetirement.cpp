// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SinkRetirement.h"

#include <QAbstractEventDispatcher>
#include <QAudioSink>
#include <QTimer>

void SinkRetirement::retire(QAudioSink* sink)
{
    if (!sink)
        return;
    sink->stop();
    // Its owner may go before the grace is over.
    sink->setParent(nullptr);
    // A thread that no longer runs events (a pipeline deleted after the application) would never
    // fire the timer: the sink is left, as one still in its grace is at quit.
    if (!QAbstractEventDispatcher::instance(sink->thread()))
        return;
    QTimer::singleShot(kGraceMs, sink, [sink] { delete sink; });
}
