// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallOutcome.h"

#include <QSet>

#include "CallStatusWords.h"

namespace CallOutcome {

// Decides what the words at the end of a call mean. Statuses are judged by CallStatusWords, while
// bridge event names are matched against the set kept here. finalStatusFor picks a final status
// from who ended the call, and endReasonFor turns such a status into the label the agent reads.
// Nothing is stored besides the constant set, so the functions can be called in any order.
bool isTerminalStatus(const QString& status)
{
    return CallStatusWords::isTerminal(status);
}

namespace {
const QSet<QString>& terminalEvents()
{
    // Built at the first call and shared from then on. Lookups are case-sensitive, so "hangup" and
    // "hangUp" each need their own entry.
    static const QSet<QString> names = {
        QStringLiteral("stop"),
        QStringLiteral("stopped"),
        QStringLiteral("hangup"),
        QStringLiteral("hangUp"),
        QStringLiteral("end"),
        QStringLiteral("ended"),
        QStringLiteral("callEnded"),
        QStringLiteral("call_ended"),
        QStringLiteral("callEnd"),
        QStringLiteral("disconnect"),
        QStringLiteral("disconnected"),
        QStringLiteral("close"),
        QStringLiteral("closed"),
        QStringLiteral("terminate"),
        QStringLiteral("terminated"),
        QStringLiteral("bye"),
        QStringLiteral("callCompleted"),
        QStringLiteral("complete"),
    };
    return names;
}
} // namespace

bool isTerminalEvent(const QString& event)
{
    return terminalEvents().contains(event);
}

bool isStatusEvent(const QString& event)
{
    return event == QLatin1String("status") || event == QLatin1String("callStatus")
        || event == QLatin1String("call_status");
}

QStringList words()
{
    // A QSet has no fixed order, so the event names may be listed differently from one run to the
    // next.
    return terminalEvents().values()
        + QStringList { QStringLiteral("status"), QStringLiteral("callStatus"),
              QStringLiteral("call_status") }
    + CallStatusWords::known();
}

// `answered` has no say for "user" and "error"; for the other sources it separates a call that was
// talked on from one that was not picked up.
QString finalStatusFor(const QString& source, bool answered)
{
    if (source == QLatin1String("user"))
        return QStringLiteral("completed");
    if (source == QLatin1String("error"))
        return QStringLiteral("failed");
    if (source == QLatin1String("remote") || source == QLatin1String("server"))
        return answered ? QStringLiteral("customer-disconnected") : QStringLiteral("no-answer");
    return answered ? QStringLiteral("completed") : QStringLiteral("no-answer");
}

QString endReasonFor(const QString& status)
{
    const QString s = status.toLower();
    // Also guards label.at(0) below, which needs at least one character.
    if (s.isEmpty())
        return {};
    if (s == QLatin1String("fail") || s == QLatin1String("failed"))
        return QStringLiteral("Call failed");
    if (s == QLatin1String("busy"))
        return QStringLiteral("Busy");
    if (s == QLatin1String("done") || s == QLatin1String("completed"))
        return QStringLiteral("Completed");
    if (s == QLatin1String("hangup") || s == QLatin1String("hung_up") || s == QLatin1String("disconnected")
        || s == QLatin1String("customer-disconnected"))
        return QStringLiteral("Customer disconnected");
    if (s == QLatin1String("connection-lost"))
        return QStringLiteral("Call ended — connection lost");
    if (s == QLatin1String("audio-failed"))
        return QStringLiteral("Audio could not connect");
    if (s == QLatin1String("noanswer") || s == QLatin1String("no-answer") || s == QLatin1String("no_answer"))
        return QStringLiteral("No answer");
    if (s == QLatin1String("canceled") || s == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    if (s == QLatin1String("rejected"))
        return QStringLiteral("Rejected");
    // A word without a label of its own is shown nearly as it came: "line-dropped" becomes "Line
    // dropped". Underscores are kept.
    QString label = s;
    label.replace(QLatin1Char('-'), QLatin1Char(' '));
    label[0] = label.at(0).toUpper();
    return label;
}

} // namespace CallOutcome
