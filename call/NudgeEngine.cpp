// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NudgeEngine.h"

#include <QTimer>

NudgeEngine::NudgeEngine(QObject* parent)
    : QObject(parent)
    , m_evaluation(new QTimer(this))
{
    // Set up here, started only once there are rules to evaluate each second.
    m_evaluation->setInterval(1000);
}

void NudgeEngine::start()
{
    m_running = true;
}

void NudgeEngine::stop()
{
    m_running = false;
    m_evaluation->stop();
    show(QString(), QString());
}

void NudgeEngine::setMuted(bool muted)
{
    m_muted = muted;
}

void NudgeEngine::setHeld(bool held)
{
    m_held = held;
}

void NudgeEngine::onTranscript(bool, bool, const QString&) { }

void NudgeEngine::dismiss()
{
    show(QString(), QString());
}

void NudgeEngine::show(const QString& kind, const QString& text)
{
    if (kind == m_kind && text == m_text)
        return;
    const bool isNew = !kind.isEmpty() && kind != m_kind;
    m_kind = kind;
    m_text = text;
    emit changed();
    if (isNew)
        emit shown(kind);
}
