// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PointerWalk.h"

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

#include "PageEvents.h"
#include "PointerCheck.h"
#include "ShotPage.h"
#include "ShotSettle.h"

using ShotPage::stateName;

PointerWalk::PointerWalk(int part, int parts, QRegularExpression events)
    : m_part(part)
    , m_parts(parts)
    , m_events(std::move(events))
{
}

void PointerWalk::run(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
    const QUrl& page, ShotSettle& settle, QStringList* failures)
{
    ShotPage::evaluate(root, QStringLiteral("Theme.dark = false"));
    // Only where things come to rest counts: the clock runs out in long steps, drawing little on
    // the way (a second's transition in four frames, not sixty); a loading bar runs on for ever.
    settle.setRunOut(8, 250);
    const QVariant expected = root->property("expectedPointerFaults");
    QList<QSize> sizes { QSize(800, 600), QSize(1024, 700), QSize(1920, 1080) };
    if (root->property("pointerSizes").isValid()) {
        sizes.clear();
        for (const QVariant& s : root->property("pointerSizes").toList())
            sizes << s.toSizeF().toSize();
    }
    QStringList& warnings = ShotPage::warnings();
    QStringList problems;
    const QVariantMap samples = PageEvents::samples(root, page, &problems);
    for (int k = 0; k < states.size(); ++k) {
        if (k % m_parts != m_part - 1)
            continue;
        const QString& state = states[k];
        const qsizetype warned = warnings.size();
        root->setProperty("state", state);
        settle.settleWindow(window, sizes.first());
        QList<PageEvents::Event> events = PageEvents::forState(root, samples, &problems);
        for (const QString& p : std::as_const(problems))
            *failures << QStringLiteral("%1 %2: the events cannot all be set off: %3").arg(name, stateName(state), p);
        problems.clear();
        if (!m_events.pattern().isEmpty())
            events.removeIf([this](const PageEvents::Event& e) { return !m_events.match(e.name).hasMatch(); });
        int settles = 0;
        QSize size = sizes.first();
        PointerCheck check(
            window, qmlEngine(root),
            [&](int frames) {
                ++settles;
                settle.settleWindow(window, size, frames);
            },
            [&] { settle.runOut(window); });
        for (const QSize& wanted : std::as_const(sizes)) {
            size = wanted;
            settle.settleWindow(window, size);
            const QString where
                = QStringLiteral("%1 %2 %3x%4: ").arg(name, stateName(state)).arg(size.width()).arg(size.height());
            QElapsedTimer took;
            took.start();
            settles = 0;
            QList<PageEvents::Event> moving;
            for (int i : check.moving(events))
                moving << events[i];
            const int sorting = settles;
            const qint64 sorted = took.elapsed();
            const QStringList faults = check.run(moving);
            std::printf("%s%d faults, %d of %d events move a control (found with %d settles in %lld ms), "
                        "%d settles in %lld ms\n",
                qPrintable(where), int(faults.size()), int(moving.size()), int(events.size()), sorting, sorted,
                settles, took.elapsed());
            std::fflush(stdout);
            if (expected.isValid())
                ShotPage::compareFaults(
                    where, faults, ShotPage::stringList(expected.toMap().value(stateName(state))), failures);
            else
                for (const QString& fault : faults)
                    *failures << where + fault;
        }
        // A warning the state's events gave is one of its faults, named by its state.
        if (!expected.isValid()) {
            QStringList given = warnings.mid(warned);
            warnings.resize(warned);
            given.removeDuplicates();
            for (const QString& w : std::as_const(given))
                *failures << name + QLatin1Char(' ') + stateName(state) + QLatin1String(": warning: ") + w;
        }
    }
}
