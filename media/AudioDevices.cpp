// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioDevices.h"

#include <QMediaDevices>

#include "Store.h"

// Keeps the chosen device ids in memory, read from the store once here and written back by the
// setters. Device lists are queried anew on each call, so the QMediaDevices object serves only for
// its change signals, which are forwarded as changed(). The store is held as a plain pointer and
// must outlive the setters' use.
AudioDevices::AudioDevices(Store* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_devices(new QMediaDevices(this))
    , m_inputId(store->inputDeviceId())
    , m_outputId(store->outputDeviceId())
{
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioDevices::changed);
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioDevices::changed);
}

QVariantList AudioDevices::rows(
    const QList<QAudioDevice>& devices, const QAudioDevice& fallback, const QString& saved)
{
    QVariantList out;
    for (const QAudioDevice& d : devices) {
        const QString id = hexId(d);
        const bool isDefault = d.id() == fallback.id();
        // With a saved id whose device is absent no row is selected, although resolve() then
        // returns the default.
        out << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), d.description() },
            { QStringLiteral("isDefault"), isDefault },
            { QStringLiteral("selected"), saved.isEmpty() ? isDefault : id == saved } };
    }
    return out;
}

QAudioDevice AudioDevices::resolve(
    const QList<QAudioDevice>& devices, const QAudioDevice& fallback, const QString& saved)
{
    // Having no choice and having an absent choice end alike, in the fallback; the saved id is
    // left untouched, so the device is used again once it returns.
    if (saved.isEmpty())
        return fallback;
    for (const QAudioDevice& d : devices) {
        if (hexId(d) == saved)
            return d;
    }
    return fallback;
}

QVariantList AudioDevices::inputs() const
{
    return rows(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), m_inputId);
}

QVariantList AudioDevices::outputs() const
{
    return rows(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), m_outputId);
}

QAudioDevice AudioDevices::inputDevice() const
{
    return resolve(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), m_inputId);
}

QAudioDevice AudioDevices::outputDevice() const
{
    return resolve(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), m_outputId);
}

void AudioDevices::setInputId(const QString& id)
{
    // Setting the same id again neither writes to the store nor signals.
    if (id == m_inputId)
        return;
    // Updated before changed() is emitted, because listeners read the properties back from this
    // member. The id is not checked against the present devices.
    m_inputId = id;
    m_store->setInputDeviceId(id);
    emit changed();
}

void AudioDevices::setOutputId(const QString& id)
{
    if (id == m_outputId)
        return;
    m_outputId = id;
    m_store->setOutputDeviceId(id);
    emit changed();
}
