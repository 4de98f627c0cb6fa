// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>

class QTimer;

/// The coaching nudges of an answered call (talking too long, long silence, held or muted too
/// long, ...). Owned by the call controller for the whole process and published as "call.nudge";
/// the controller starts it at the answer and stops it when a call is dialled or ends.
/// GUI thread only.
class NudgeEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit NudgeEngine(QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool running() const { return m_running; }

    void start();
    void stop();
    void setMuted(bool muted);
    void setHeld(bool held);
    void onTranscript(bool own, bool isFinal, const QString& text);

    Q_INVOKABLE void dismiss();

signals:
    void changed();
    void shown(const QString& kind);

private:
    void show(const QString& kind, const QString& text);

    QTimer* m_evaluation;
    bool m_running = false;
    bool m_muted = false;
    bool m_held = false;
    QString m_kind;
    QString m_text;
};
