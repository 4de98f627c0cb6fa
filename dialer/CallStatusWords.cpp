// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallStatusWords.h"

#include <QSet>

namespace CallStatusWords {

namespace {
// Holds one set of call-ending words, built on first use, that isTerminal() searches and known()
// lists, so a word added here reaches both. Entries must be lower-case, because isTerminal()
// lower-cases its input before looking it up.
const QSet<QString>& terminalWords()
{
    static const QSet<QString> words = {
        QStringLiteral("completed"),
        QStringLiteral("fail"),
        QStringLiteral("failed"),
        QStringLiteral("no-answer"),
        QStringLiteral("no_answer"),
        QStringLiteral("noanswer"),
        QStringLiteral("busy"),
        QStringLiteral("canceled"),
        QStringLiteral("cancelled"),
        QStringLiteral("rejected"),
        QStringLiteral("missed"),
        QStringLiteral("hangup"),
        QStringLiteral("hung_up"),
        QStringLiteral("disconnected"),
    };
    return words;
}
} // namespace

bool isTerminal(const QString& status)
{
    return terminalWords().contains(status.toLower());
}

QStringList known()
{
    // The live words come first in fixed order; the terminal ones follow in the set's own order,
    // which is unspecified.
    return QStringList { QStringLiteral("initiated"), QStringLiteral("ringing"),
        QStringLiteral("in-progress") }
    + terminalWords().values();
}

} // namespace CallStatusWords
