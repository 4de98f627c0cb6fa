// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "EventReadingWalk.h"

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <algorithm>
#include <cstdio>

#include "PageEvents.h"
#include "ReadingCheck.h"
#include "ShotPage.h"
#include "ShotSettle.h"

// Walks a page's states and reports the reading faults that single events add to them. For each
// state of its share, run() first reads the page at rest, then takes the events one at a time
// through before, on and after. Two cheap tests, whether a frame was drawn and whether a text is
// new, spare most of the cost of a full reading. What remains goes to the failures, directly or
// through the page's own list of expected faults.
EventReadingWalk::EventReadingWalk(int part, int parts)
    : m_part(part)
    , m_parts(parts)
{
}

void EventReadingWalk::run(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
    const QUrl& page, ShotSettle& settle, const std::function<void()>& rest, QStringList* failures)
{
    ShotPage::evaluate(root, QStringLiteral("Theme.dark = false"));
    // What moves a layout plays out within a second; a loading bar runs on for ever.
    settle.setRunOut(60, 16);
    const QVariant expected = root->property("expectedEventReadingFaults");
    QStringList problems;
    const QVariantMap samples = PageEvents::samples(root, page, &problems);
    PageEvents::DrawWatch watch(window, qmlEngine(root));
    // The part counts from 1: of 3 parts, part 2 takes the states at 1, 4, 7 and so on.
    for (int k = 0; k < states.size(); ++k) {
        if (k % m_parts != m_part - 1)
            continue;
        const QString& state = states[k];
        root->setProperty("state", state);
        rest();
        const QString where = QStringLiteral("%1 %2: ").arg(name, ShotPage::stateName(state));
        QElapsedTimer took;
        took.start();
        const QStringList atRest = ReadingCheck::run(window, page);
        const QStringList shownList = ReadingCheck::shown(window, page);
        const QSet<QString> shownAtRest(shownList.cbegin(), shownList.cend());
        const QList<PageEvents::Event> events = PageEvents::forState(root, samples, &problems);
        // Problems from taking the samples, done once before the loop, come out under the first
        // state walked; clearing the list keeps them from being repeated under the next.
        for (const QString& p : std::as_const(problems))
            *failures << where + QLatin1String("the events cannot all be set off: ") + p;
        problems.clear();
        QStringList faults;
        // Starts with the faults at rest, so these are not blamed on an event; a fault two events
        // bring is reported under the first only.
        QSet<QString> seen(atRest.cbegin(), atRest.cend());
        int drawn = 0;
        for (const PageEvents::Event& e : std::as_const(events)) {
            // Only the change is laid out and drawn: what leads to it and back is read nowhere.
            e.before();
            settle.runOut(window);
            // Forgets the frames drawn by the lead-up, so that drew() answers for the change
            // alone.
            watch.reset();
            e.on();
            settle.runOut(window);
            // A change that asks for no frame shows nothing new to read.
            if (!watch.drew()) {
                e.after();
                settle.runOut(window);
                continue;
            }
            rest();
            // Only a text newly shown, or shown elsewhere, can be newly unread.
            const QStringList shown = ReadingCheck::shown(window, page);
            if (std::all_of(shown.cbegin(), shown.cend(), [&](const QString& t) { return shownAtRest.contains(t); })) {
                e.after();
                settle.runOut(window);
                continue;
            }
            ++drawn;
            for (const QString& f : ReadingCheck::run(window, page)) {
                if (!seen.contains(f))
                    faults << e.name + QLatin1String(": ") + f;
                seen.insert(f);
            }
            // Undone on the skipping paths too, as the next event is compared with the same state
            // at rest.
            e.after();
            settle.runOut(window);
        }
        std::printf("%s%d faults, %d events (%d read) in %lld ms\n", qPrintable(where), int(faults.size()),
            int(events.size()), drawn, took.elapsed());
        std::fflush(stdout);
        if (expected.isValid())
            ShotPage::compareFaults(
                where, faults, ShotPage::stringList(expected.toMap().value(ShotPage::stateName(state))), failures);
        else
            for (const QString& fault : std::as_const(faults))
                *failures << where + fault;
    }
}
