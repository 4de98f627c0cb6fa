// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// One Qt Quick Test runner for every tests/qml/tst_*.qml file. Each file gets a new engine, so
// the fakes and the singletons start fresh for every file.
#include <QQmlAbstractUrlInterceptor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QtQuickTest>
#include <algorithm>

#include "FakeServices.h"

// Which QML files an engine has read, for the tests that check a page's code is read only when
// the page is first wanted: codeRead.has("history/HistoryScreen.qml").
class CodeRead : public QObject, public QQmlAbstractUrlInterceptor
{
    Q_OBJECT

public:
    using QObject::QObject;
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile)
            m_paths.insert(url.path());
        return url;
    }
    Q_INVOKABLE bool has(const QString& pathEnd) const
    {
        return std::any_of(m_paths.cbegin(), m_paths.cend(),
            [&](const QString& path) { return path.endsWith(QLatin1Char('/') + pathEnd); });
    }

private:
    QSet<QString> m_paths;
};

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
