// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

#include "AudioDevices.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestExit.h"

namespace {
// Checks how a saved device id is turned into a device, for input and for output. This helper
// returns the row marked as selected, or an empty map when no row is, which is how the cases see
// that a saved device is gone. One Store serves all cases and has both ids cleared before each, so
// a choice made in one does not reach the next. The AudioDevices objects are made inside the
// cases, on top of that cleared Store.
QVariantMap selectedRow(const QVariantList& rows)
{
    for (const QVariant& r : rows) {
        if (r.toMap().value(QStringLiteral("selected")).toBool())
            return r.toMap();
    }
    return {};
}
} // namespace

// Runs against the test audio server (one "spk" output, one "mic" input); without an audio
// server the platform lists no devices and the device-dependent cases are skipped.
class TestAudioDevices : public QObject
{
    Q_OBJECT
    Store* m_store = nullptr;

private slots:
    void initTestCase()
    {
        // Isolation comes first, so that the Store is created inside the test environment.
        TestEnv::isolate();
        m_store = new Store(this);
    }

    void init()
    {
        // An empty id stands for no choice, which means following the default device.
        m_store->setInputDeviceId(QString());
        m_store->setOutputDeviceId(QString());
    }

    void nothingSavedFollowsTheDefault()
    {
        if (QMediaDevices::audioInputs().isEmpty())
            QSKIP("no audio server");
        AudioDevices devices(m_store);
        const QVariantMap row = selectedRow(devices.inputs());
        QVERIFY(row.value(QStringLiteral("isDefault")).toBool());
        QCOMPARE(row.value(QStringLiteral("id")).toString(),
            AudioDevices::hexId(QMediaDevices::defaultAudioInput()));
        QCOMPARE(devices.inputName(), QMediaDevices::defaultAudioInput().description());
        QCOMPARE(devices.inputDevice().id(), QMediaDevices::defaultAudioInput().id());
    }

    void savedChoiceSurvivesAndFallsBack()
    {
        // With a single input the chosen device would be the default itself, and honouring the
        // choice could not be told from falling back.
        if (QMediaDevices::audioInputs().size() < 2)
            QSKIP("needs two inputs");
        AudioDevices devices(m_store);
        QSignalSpy changed(&devices, &AudioDevices::changed);
        QAudioDevice other;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
            if (d.id() != QMediaDevices::defaultAudioInput().id())
                other = d;
        }
        devices.setInputId(AudioDevices::hexId(other));
        devices.setInputId(AudioDevices::hexId(other)); // the same id again: nothing
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_store->inputDeviceId(), AudioDevices::hexId(other));
        QCOMPARE(devices.inputDevice().id(), other.id());
        QCOMPARE(
            selectedRow(devices.inputs()).value(QStringLiteral("id")).toString(), AudioDevices::hexId(other));

        // A second object on the same Store plays the part of a restarted program: it can know the
        // id only from what was saved.
        AudioDevices restarted(m_store);
        QCOMPARE(restarted.inputId(), AudioDevices::hexId(other));

        // A device that is gone: the default plays, nothing is selected, the choice is kept.
        devices.setInputId(QStringLiteral("0badc0de"));
        QVERIFY(selectedRow(devices.inputs()).isEmpty());
        QCOMPARE(devices.inputDevice().id(), QMediaDevices::defaultAudioInput().id());
        QCOMPARE(devices.inputId(), QStringLiteral("0badc0de"));

        // Clearing the id ends the kept choice, and the default is marked as selected again.
        devices.setInputId(QString());
        QVERIFY(selectedRow(devices.inputs()).value(QStringLiteral("isDefault")).toBool());
    }

    void outputsResolveLikeInputs()
    {
        AudioDevices devices(m_store);
        devices.setOutputId(QStringLiteral("absent"));
        // This case also runs without an audio server: both sides are then null devices, whose ids
        // compare equal.
        QCOMPARE(devices.outputDevice().id(), QMediaDevices::defaultAudioOutput().id());
        QCOMPARE(m_store->outputDeviceId(), QStringLiteral("absent"));
        if (QMediaDevices::audioOutputs().isEmpty()) {
            QVERIFY(devices.outputs().isEmpty());
            QVERIFY(devices.outputDevice().isNull());
            QVERIFY(devices.outputName().isEmpty());
        }
    }
};

ORVIX_AUDIO_TEST_MAIN(TestAudioDevices)
#include "tst_AudioDevices.moc"
