// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "IdleCheck.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "ShotPage.h"
#include "TestWaits.h"

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void IdleCheck::run(const QString& name, QQuickItem* root, QQuickWindow* view, const QStringList& states,
    const QStringList& animated, bool dark, int idleMs, QStringList* failures)
{
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    int frames = 0;
    const auto counter = QObject::connect(view, &QQuickWindow::frameSwapped, view, [&frames] { ++frames; });
    // The counter must see a frame it asks for, or a zero below would prove nothing.
    view->update();
    QElapsedTimer asked;
    asked.start();
    while (frames == 0 && asked.elapsed() < TestWaits::kCeilingMs)
        wait(10);
    if (frames == 0)
        *failures << name + QLatin1String(": idle check: no frame seen after an update");
    for (const QString& state : states) {
        root->setProperty("state", state);
        const bool endless = animated.contains(state);
        if (endless) {
            wait(qMax(500, idleMs / 2));
            frames = 0;
            wait(idleMs);
        } else {
            // Entrance animations and the few seconds a loop plays end first: wait for a
            // quiet spell, then count. A busy machine may starve the render loop for a spell
            // while an animation still runs: one that ends draws nothing in a later count,
            // an endless one draws in every count.
            QElapsedTimer settling;
            settling.start();
            do {
                do {
                    frames = 0;
                    wait(200);
                } while (frames > 0 && settling.elapsed() < TestWaits::kCeilingMs);
                frames = 0;
                wait(idleMs);
            } while (frames > 0 && settling.elapsed() < TestWaits::kCeilingMs);
        }
        const QString where = ShotPage::stateName(state) + QLatin1Char(' ') + look;
        std::printf("%s %s: %d frames in %d ms%s\n", qPrintable(name), qPrintable(where), frames, idleMs,
            endless ? " (animated)" : "");
        if (endless && frames == 0)
            *failures << QStringLiteral("%1: idle check: %2 is animated but drew nothing").arg(name, where);
        if (!endless && frames > 0)
            *failures << QStringLiteral("%1: idle check: %2 drew %3 frames while idle").arg(name, where).arg(frames);
    }
    QObject::disconnect(counter);
}
