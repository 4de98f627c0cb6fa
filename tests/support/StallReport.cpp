// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StallReport.h"

#include <QHash>
#include <QProcess>

// Turns the "<module>+0x<offset>" frames of recorded stalls into function names, and makes a
// report or a search of them. named() groups the frames by module, runs addr2line once for each
// module and writes each answer back at its frame's index, so the order and number of frames hold.
// text() and inFunction() call it for each stall they are given, and block while addr2line runs.
QStringList StallReport::named(const QStringList& frames)
{
    // Each module once, with all of its addresses.
    QHash<QString, QList<int>> byModule;
    // Runs parallel to frames: one that does not parse adds an empty entry, so an index means the
    // same in both lists.
    QStringList addresses;
    for (int i = 0; i < frames.size(); ++i) {
        const int plus = frames.at(i).lastIndexOf(QStringLiteral("+0x"));
        bool ok = false;
        // "libx.so+0x1a2b" as a later frame gives plus 7 and offset 0x1a2b, looked up as 0x1a2a.
        // Without a module before the "+0x", ok stays false.
        qulonglong offset = plus > 0 ? frames.at(i).mid(plus + 3).toULongLong(&ok, 16) : 0;
        // A return address names the call's line once moved back into the call.
        if (ok && i > 0 && offset > 0)
            --offset;
        addresses << (ok ? QStringLiteral("0x") + QString::number(offset, 16) : QString());
        if (ok)
            byModule[frames.at(i).left(plus)] << i;
    }
    QStringList out = frames;
    for (auto it = byModule.cbegin(); it != byModule.cend(); ++it) {
        // With what is inlined at each address: the innermost function first, then each it is
        // inlined in, "(inlined by)" starting the lines after the first.
        QStringList args { QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-i"),
            QStringLiteral("-p"), QStringLiteral("-e"), it.key() };
        for (int i : it.value())
            args << addresses.at(i);
        QProcess addr2line;
        addr2line.start(QStringLiteral("addr2line"), args);
        // Also false when addr2line cannot be started; this module's frames then keep their raw
        // text.
        if (!addr2line.waitForFinished(20000))
            continue;
        QList<QStringList> records;
        for (const QString& line :
            QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.isEmpty())
                continue;
            const bool inlined = line.startsWith(QLatin1String(" (inlined by) "));
            QString text = inlined ? line.mid(14) : line;
            // "function at /path/file:line" → "function (file:line)"
            const int at = text.lastIndexOf(QLatin1String(" at "));
            if (at > 0) {
                const QString place = text.mid(at + 4);
                text = text.left(at) + QStringLiteral(" (")
                    + place.mid(place.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1Char(')');
            }
            // A line that is not marked as inlined opens the next address's record, so records
            // follow the order of the addresses passed.
            if (inlined && !records.isEmpty())
                records.last() << text;
            else
                records << QStringList { text };
        }
        // The second bound covers output that ends early: frames without a record stay as they
        // were.
        for (int k = 0; k < it.value().size() && k < records.size(); ++k) {
            if (records.at(k).first().startsWith(QLatin1String("??")))
                continue;
            // An inlined call reads from the inside out, as "inner (a.h:3) in outer (a.cpp:9)".
            out[it.value().at(k)] = records.at(k).join(QStringLiteral(" in "));
        }
    }
    return out;
}

QString StallReport::text(const QList<StallWatch::Stall>& stalls)
{
    QString text;
    for (const StallWatch::Stall& stall : stalls)
        text += QStringLiteral("\nstall: ") + StallWatch::describe(stall, named(stall.frames));
    return text;
}

bool StallReport::inFunction(const StallWatch::Stall& stall, const QString& function)
{
    // The search is for a part of the text, so it finds inlined functions too, and "load" also
    // matches "reload".
    const QStringList frames = named(stall.frames);
    return std::any_of(
        frames.cbegin(), frames.cend(), [&](const QString& f) { return f.contains(function); });
}
