// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

/// Faults the resting-pointer check finds that are still being mended, read from a file with one
/// per line, "<page> <state>: <event>" or "<page> <state>: warning: <the warning>" for a warning
/// the state's events gave ('#' starts a comment). A listed fault that is found is
/// printed and taken, and one its state did not show is named (a few show only in some runs);
/// every other fault fails as it comes.
class KnownFaults
{
public:
    bool load(const QString& path, QString* error);

    /// Takes the faults of one page's state at one size (`where` prefixes what is reported).
    void take(const QString& page, const QString& state, const QString& where, const QStringList& faults,
        QStringList* failures);

    /// The listed faults of the states that ran that none matched, as lines.
    QStringList stale() const;

private:
    QSet<QString> m_listed;
    QSet<QString> m_found;
    QSet<QString> m_ran; // "<page> <state>"
};
