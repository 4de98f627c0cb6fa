// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

/// The coaching nudges of an answered call: customer on hold too long ("hold"), long silence
/// ("deadair"), the agent talking without a break ("monologue") or dominating the call ("ratio").
/// Owned by the call controller for the whole process and published as "call.nudge"; the
/// controller starts it at the answer and stops it when a call is dialled or ends. One nudge shows
/// at a time, re-evaluated once a second while running.
/// The transcript rules ("deadair", "monologue", "ratio") run only while the call is transcribed:
/// without transcript segments every call would look silent. "hold" runs regardless.
/// GUI thread only.
class NudgeEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    /// Monotonic milliseconds; any origin.
    using Clock = std::function<qint64()>;

    explicit NudgeEngine(QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool running() const { return m_running; }
    bool transcribing() const { return m_transcribing; }

    /// Replaces the steady clock (tests drive time by hand); call it before start().
    void setClock(Clock clock);

    void start();
    void stop();
    void setMuted(bool muted);
    void setHeld(bool held);
    /// Whether this call's transcript was requested. Kept across stop()/start(): the controller
    /// decides it at each answer, just before start().
    void setTranscribing(bool on);
    void onTranscript(bool own, bool isFinal, const QString& text);
    /// One pass of the rules; the one-second timer calls it.
    void evaluate();

    Q_INVOKABLE void dismiss();

    static QString mmss(qint64 seconds);

signals:
    void changed();
    void shown(const QString& kind);

private:
    qint64 now() const { return m_clock() - m_startedAtMs; }

    QTimer m_evalTimer;
    Clock m_clock;
    qint64 m_startedAtMs = 0;
    bool m_running = false;
    bool m_held = false;
    bool m_muted = false;
    bool m_transcribing = false;
    qint64 m_holdStartMs = -1;
    qint64 m_lastActivityMs = 0;
    qint64 m_turnStartMs = -1;
    qint64 m_lastOwnSpeechMs = -1;
    double m_ownTalkSec = 0;
    double m_otherTalkSec = 0;
    QString m_kind;
    QString m_text;
    QSet<QString> m_dismissedKinds;
};
