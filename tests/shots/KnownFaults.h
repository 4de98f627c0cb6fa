// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

/// Faults the resting-pointer check finds that are still being mended, read from a file with one
/// per line, "<page> <state>: <event>" ('#' starts a comment). A listed fault that is found is
/// printed and taken; a listed one that its state no longer shows fails the run, so that its
/// line goes as its fault is mended; every other fault fails as it comes.
class KnownFaults
{
public:
    bool load(const QString& path, QString* error);

    /// Takes the faults of one page's state at one size (`where` prefixes what is reported).
    void take(const QString& page, const QString& state, const QString& where, const QStringList& faults,
        QStringList* failures);

    /// The listed faults of the states that ran that none matched.
    QStringList stale() const;

private:
    QSet<QString> m_listed;
    QSet<QString> m_found;
    QSet<QString> m_ran; // "<page> <state>"
};
