// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>

class LoopingPcm;
class QAudioSink;

/// The local ringback tone heard while an outbound call rings at the far end: the WAV asset
/// from the application's resources, at the output's rate, looped until stopped.
/// Every failure leaves it silent; the call goes on without the tone. GUI thread only.
class RingbackPlayer : public QObject
{
    Q_OBJECT
public:
    /// Where the tone lives in the QML module's resources.
    static constexpr const char* kAssetPath = ":/qt/qml/OrvixDialer/assets/ringback.wav";

    explicit RingbackPlayer(QObject* parent = nullptr);
    ~RingbackPlayer() override;

    /// Starts the looped tone on device; does nothing while a tone plays, for a null device or
    /// when the asset cannot be loaded.
    void start(const QAudioDevice& device);
    /// Ends the tone at once; harmless when nothing plays.
    void stop();

    /// Mono 16-bit PCM at fromRate turned into toRate by linear interpolation.
    static QByteArray resample(const QByteArray& pcm, int fromRate, int toRate);

private:
    bool loadAsset();
    QByteArray pcmAt(int rate);

    QAudioSink* m_sink = nullptr;
    LoopingPcm* m_source = nullptr;
    QByteArray m_asset;
    int m_assetRate = 0;
    QByteArray m_resampled;
    int m_resampledRate = 0;
};
