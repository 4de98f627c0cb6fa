// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// One Qt Quick Test runner for every tests/qml/tst_*.qml file. Each file gets a new engine, so
// the fakes and the singletons start fresh for every file.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "CodeRead.h"
#include "FakeServices.h"

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Golden files under data/ are read by the tests themselves.
        qputenv("QML_XHR_ALLOW_FILE_READ", "1");
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto* codeRead = new CodeRead(engine);
        engine->addUrlInterceptor(codeRead);
        engine->rootContext()->setContextProperty(QStringLiteral("codeRead"), codeRead);
        QString error;
        FakeServices::install(engine, &error);
        if (!error.isEmpty())
            qFatal("fakes: %s", qPrintable(error));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(orvix_qml, Setup)

#include "tst_qml.moc"
