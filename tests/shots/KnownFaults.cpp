// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KnownFaults.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

// Sorts the faults found against a list of known ones, matched as whole lines of text. load fills
// the list, then take prints each match and passes other faults on as failures; stale comes last,
// as it reads what the take calls recorded.
bool KnownFaults::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            m_listed.insert(line);
    }
    return true;
}

void KnownFaults::take(const QString& page, const QString& state, const QString& where, const QStringList& faults,
    QStringList* failures)
{
    const QString key = page + QLatin1Char(' ') + state;
    m_ran.insert(key);
    for (const QString& fault : faults) {
        // Cut before the scroll position, so "toast (views at their top), pointer at 5,9: …" is
        // looked up as "<page> <state>: toast".
        const QString line = key + QLatin1String(": ") + fault.section(QLatin1String(" (views at their "), 0, 0);
        if (m_listed.contains(line)) {
            m_found.insert(line);
            std::printf("known: %s%s\n", qPrintable(where), qPrintable(fault));
        } else {
            *failures << where + fault;
        }
    }
}

QStringList KnownFaults::stale() const
{
    QStringList out;
    for (const QString& line : m_listed) {
        // A state that did not run had no chance to show its faults.
        if (!m_found.contains(line) && m_ran.contains(line.section(QLatin1String(": "), 0, 0)))
            out << line;
    }
    std::sort(out.begin(), out.end());
    return out;
}
