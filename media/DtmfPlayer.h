// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QObject>

class QAudioSink;
class QBuffer;
class Store;

/// Local touch-tone feedback for keypad presses, on the system's default speaker and never sent
/// into a call. Tones are made once per key and output rate. Switched off by the agent's
/// "keypad tones" setting, and silenced by the application while a call is in progress.
/// GUI thread only.
class DtmfPlayer : public QObject
{
    Q_OBJECT
    /// Key tones are wanted (the agent's persisted setting; true without a store).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    DtmfPlayer(Store* store, QObject* parent = nullptr);
    ~DtmfPlayer() override;

    bool enabled() const;
    /// Saves the setting; notifies even when the value did not change.
    void setEnabled(bool on);

    /// Plays the tone of one key ("0"-"9", "*", "#"); any other text is ignored and does not
    /// cut a tone already playing. Returns at once.
    Q_INVOKABLE void play(const QString& digit);

    /// While suppressed, play() is silent; becoming suppressed also cuts the current tone.
    void setSuppressed(bool suppressed);

    /// The 70 ms tone of a key as mono signed 16-bit native-endian PCM at sampleRate, with 5 ms
    /// fades at both ends; empty for a key without a tone.
    static QByteArray synthesize(const QString& key, int sampleRate);

signals:
    void enabledChanged();

private:
    QByteArray toneFor(const QString& key);
    void teardown();

    Store* m_store;
    QAudioSink* m_sink = nullptr;
    QBuffer* m_buffer = nullptr;
    QHash<QString, QByteArray> m_cache;
    int m_cacheRate = 0;
    bool m_suppressed = false;
};
