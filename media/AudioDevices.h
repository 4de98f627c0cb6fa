// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QVariantList>

class QMediaDevices;
class Store;

/// The platform's audio inputs and outputs, and the agent's chosen microphone and speaker.
/// A chosen device that is absent falls back to the system default without losing the choice.
/// GUI thread only.
class AudioDevices : public QObject
{
    Q_OBJECT
    /// Rows {id, name, isDefault, selected} for every input device, in platform order.
    Q_PROPERTY(QVariantList inputs READ inputs NOTIFY changed)
    /// The same for every output device.
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)
    /// Saved microphone id (hex of the device id); empty follows the system default.
    Q_PROPERTY(QString inputId READ inputId NOTIFY changed)
    /// Saved speaker id; empty follows the system default.
    Q_PROPERTY(QString outputId READ outputId NOTIFY changed)
    /// Description of the microphone that capture would use now.
    Q_PROPERTY(QString inputName READ inputName NOTIFY changed)
    /// Description of the speaker that playback would use now.
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
public:
    AudioDevices(Store* store, QObject* parent = nullptr);

    QVariantList inputs() const;
    QVariantList outputs() const;
    QString inputId() const { return m_inputId; }
    QString outputId() const { return m_outputId; }
    QString inputName() const { return inputDevice().description(); }
    QString outputName() const { return outputDevice().description(); }

    Q_INVOKABLE void setInputId(const QString& id);
    Q_INVOKABLE void setOutputId(const QString& id);
    Q_INVOKABLE void refresh() { emit changed(); }

    /// The device to capture from: the saved one when present, else the system default.
    QAudioDevice inputDevice() const;
    /// The device to play to: the saved one when present, else the system default.
    QAudioDevice outputDevice() const;

    /// The id form used in rows and settings: the platform id as lowercase hex.
    static QString hexId(const QAudioDevice& device) { return QString::fromLatin1(device.id().toHex()); }

signals:
    void changed();

private:
    static QVariantList rows(
        const QList<QAudioDevice>& devices, const QAudioDevice& fallback, const QString& saved);
    static QAudioDevice resolve(
        const QList<QAudioDevice>& devices, const QAudioDevice& fallback, const QString& saved);

    Store* m_store;
    QMediaDevices* m_devices;
    QString m_inputId;
    QString m_outputId;
};
