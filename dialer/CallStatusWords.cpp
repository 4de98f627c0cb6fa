// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallStatusWords.h"

#include <QSet>

namespace CallStatusWords {

bool isTerminal(const QString& status)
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
    return words.contains(status.toLower());
}

} // namespace CallStatusWords
