// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SinkRetirement.h"

#include <QAudioSink>
#include <QTimer>

void SinkRetirement::retire(QAudioSink* sink)
{
    if (!sink)
        return;
    sink->stop();
    // Its owner may go before the grace is over.
    sink->setParent(nullptr);
    QTimer::singleShot(kGraceMs, sink, [sink] { delete sink; });
}
