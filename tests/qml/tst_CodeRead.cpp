// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The engine records a QML file it reads from its loading thread as well as from the main one.
// Built with ThreadSanitizer: two threads reaching the record with nothing ordering them are
// reported (and the program stops) whether or not they happened to collide in this run.
#include <QtTest>
#include <atomic>
#include <thread>

#include "CodeRead.h"

class TestCodeRead : public QObject
{
    Q_OBJECT

private slots:
    void recordsFromTheLoadingThreadAndTheMainOne()
    {
        CodeRead codeRead;
        // Relaxed on purpose: it keeps the two calls apart in time, so nothing collides here,
        // while leaving them unordered to the sanitizer, as the engine's two threads are.
        std::atomic<bool> loaded { false };
        std::thread loader([&] {
            codeRead.intercept(QUrl(QStringLiteral("qrc:/qt/qml/App/Dependency.qml")), CodeRead::QmlFile);
            loaded.store(true, std::memory_order_relaxed);
        });
        while (!loaded.load(std::memory_order_relaxed))
            std::this_thread::yield();
        codeRead.intercept(QUrl(QStringLiteral("qrc:/qt/qml/App/Page.qml")), CodeRead::QmlFile);
        const bool pageRead = codeRead.has(QStringLiteral("App/Page.qml"));
        loader.join();
        QVERIFY(pageRead);
        QVERIFY(codeRead.has(QStringLiteral("App/Dependency.qml")));
    }
};

QTEST_APPLESS_MAIN(TestCodeRead)
#include "tst_CodeRead.moc"
