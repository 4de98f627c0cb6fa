// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <memory>

#include "EventReadingWalk.h"
#include "OpenedRecord.h"
#include "PointerWalk.h"
#include "ShotSettle.h"

class ManualAnimationDriver;

/// Renders reviewer pages in each of their states, light and dark, at each width (or a whole
/// window at each size), with the checks at rest (layout, reading, idle); or, given a walk, runs
/// only that walk over the pages' states. Failures are collected, not thrown.
class Shooter
{
public:
    /// `only`: the states to look at, empty for all.
    Shooter(QString outDir, bool images, int idleMs, QStringList only);
    ~Shooter();

    /// Runs only the resting-pointer walk.
    void walkPointer(std::unique_ptr<PointerWalk> walk);
    /// Runs only the reading check through every event.
    void walkReadingEvents(std::unique_ptr<EventReadingWalk> walk);

    /// Renders one page and runs its checks.
    void page(const QString& path);
    /// The contact sheet, index.html, over every image written.
    void writeSheet() const;

    const QStringList& failures() const { return m_failures; }
    /// What the states opened, for the check that each page and overlay is opened by one.
    const OpenedRecord& opened() const { return m_opened; }

private:
    struct Shot
    {
        QString file; // relative to the output folder
        QString caption;
    };

    void shoot(const QString& name, QQuickItem* root, QQuickView* view, QQuickWindow* target,
        const QStringList& states, const QList<QSize>& sizes, const QUrl& page);

    QString m_outDir;
    bool m_images;
    int m_idleMs;
    QStringList m_only;
    ManualAnimationDriver* m_clock;
    ShotSettle m_settle;
    std::unique_ptr<PointerWalk> m_pointer;
    std::unique_ptr<EventReadingWalk> m_readingEvents;
    OpenedRecord m_opened;
    QMap<QString, QList<Shot>> m_sheet;
    QStringList m_failures;
};
