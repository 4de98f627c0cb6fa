// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The cost of the UI kit: for each kit component (every qml/kit/*.qml but the singletons), the
// time to instantiate it 100 times into one parent and the heap memory that adds.
// Offscreen; prints one line per component and exits 0.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <malloc.h>

#ifdef ORVIX_BENCH_FAKES
#include "FakeServices.h"
#endif

namespace {

// Heap bytes in use: unlike the resident size, not blurred by pages freed earlier.
qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
#ifdef ORVIX_BENCH_FAKES
    FakeServices::install(&engine);
#endif
    QQuickWindow window;
    window.resize(800, 600);

    const QDir kit(QStringLiteral(":/qt/qml/OrvixDialer/qml/kit"));
    constexpr int kCount = 100;
    std::printf("%-20s %12s %14s\n", "component", "ms / 100", "KiB / instance");
    for (const QString& file : kit.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        QFile source(kit.filePath(file));
        if (source.open(QIODevice::ReadOnly) && source.readAll().contains("pragma Singleton"))
            continue;
        const QString name = QFileInfo(file).completeBaseName();
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import OrvixDialer\n%1 {}\n").arg(name).toUtf8(), QUrl());
        // One instance first, so compilation and type loading stay out of the figures.
        delete component.create();
        if (component.isError()) {
            std::printf("%-20s cannot be instantiated: %s\n", qPrintable(name), qPrintable(component.errorString()));
            continue;
        }
        auto* parent = new QQuickItem(window.contentItem());
        const qint64 before = heapBytes();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCount; ++i) {
            QObject* object = component.beginCreate(engine.rootContext());
            if (auto* item = qobject_cast<QQuickItem*>(object))
                item->setParentItem(parent);
            object->setParent(parent);
            component.completeCreate();
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        const qint64 after = heapBytes();
        std::printf("%-20s %12.2f %14.1f\n", qPrintable(name), ms, double(after - before) / 1024.0 / kCount);
        delete parent;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}
