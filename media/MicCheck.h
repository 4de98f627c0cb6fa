// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioFormat>
#include <QObject>

class QAudioSource;
class QIODevice;
class QTimer;

/// Tells, before any call, whether the microphone can be used: asks for the permission, opens
/// the default input and listens for 2 s. Also runs a live level meter on demand.
/// Works on its own: it never touches a call's audio path and stores nothing.
/// GUI thread only: the input's ready-read signal and the permission answer arrive there.
class MicCheck : public QObject
{
    Q_OBJECT
    /// "unknown", "checking", "denied", "nomic", "ok" or "silent".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    /// Smoothed peak level for the meter, 0 to 1.
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    /// The last self-test heard sound.
    Q_PROPERTY(bool ok READ ok NOTIFY stateChanged)
    /// The input device is open (during the self-test or a meter run).
    Q_PROPERTY(bool metering READ metering NOTIFY meteringChanged)
public:
    explicit MicCheck(QObject* parent = nullptr);
    ~MicCheck() override;

    QString state() const { return m_state; }
    double level() const { return m_level; }
    bool ok() const { return m_state == QLatin1String("ok"); }
    bool metering() const { return m_metering; }

    /// Asks for the permission, then listens for 2 s on the default input.
    Q_INVOKABLE void check();
    /// Opens the default input for the meter only; without the permission it runs check().
    Q_INVOKABLE void startMeter();
    /// Closes the input; a self-test in progress ends as "unknown".
    Q_INVOKABLE void stopMeter();

    /// Largest absolute sample of whole frames of PCM in format, full scale 1 (not clamped:
    /// float input may exceed 1). 0 for an unknown sample format.
    static double blockPeak(const char* data, qint64 bytes, const QAudioFormat& format);

signals:
    void stateChanged();
    void levelChanged();
    void meteringChanged();

private:
    void setState(const QString& state);
    void openCapture(bool selfTest);
    void closeCapture();
    void onReadyRead();
    void finishSelfTest();

    QString m_state = QStringLiteral("unknown");
    double m_level = 0.0;
    bool m_metering = false;
    double m_peak = 0.0;
    QAudioSource* m_source = nullptr;
    QIODevice* m_stream = nullptr;
    QTimer* m_selfTest;
    QAudioFormat m_format;
    // Bumped by every command: a permission answer meant for an older one is dropped.
    quint64 m_command = 0;
};
