// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The cost of the lists a resting pointer holds (contacts, the call list): a long list given a
// page at its end and given anew, with the pointer resting on it and away, with short names and
// with the longest a name may be. Runs bench/qml/tst_*.qml as Qt Quick tests over the services'
// fakes; offscreen; prints one line per figure and exits 0.
#include <QQmlEngine>
#include <QtQuickTest>

#include "FakeServices.h"

namespace {

// Before the application is made: the test main makes it.
const bool kOffscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    return true;
}();

} // namespace

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QString error;
        FakeServices::install(engine, &error);
        if (!error.isEmpty())
            qFatal("fakes: %s", qPrintable(error));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(bench_held_lists, Setup)

#include "bench_held_lists.moc"
