// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Text bound for the log: URL credentials and queries, ICE passwords, customer numbers, and what
// servers choose (codes, ids, words, error texts, failures, URLs, header lines, JSON messages).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cstring>

#include "FuzzSupport.h"
#include "LogRedact.h"
#include "LogRedaction.h"
#include "Uuid.h"

ORVIX_FUZZ_QUIET

namespace {
// Seven digits, alone or apart by the separators an id may hold ("-", ".", "_", ":"), are a
// phone or card number, whatever else the text holds.
bool holdsANumber(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            ++run;
        else if (run == 0 || !QStringView(u"-._:").contains(c))
            run = 0;
        if (run >= 7)
            return true;
    }
    return false;
}

// The loopback address is the client's own, the one host of digits a line may name.
QString withoutLoopback(QString text)
{
    return text.replace(QLatin1String("127.0.0.1"), QLatin1String("<loopback>"));
}

// What no URL holds raw, in the order the text has it: blanks, quotes, brackets of every kind but
// round ones, a backslash, a bar, a caret and a backquote.
QString delimiters(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (c.isSpace() || QStringView(u"\"'<>[]{}\\|^`").contains(c))
            kept += c;
    }
    return kept;
}

bool breaksTheLine(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() && c != QLatin1Char(' '))
            return true;
    }
    return false;
}

// An id as the log shows it: its length, or one word without a number in it (a UUID whole).
void requireShownAsId(const QString& text, const QString& shown)
{
    if (shown == logLength(text) || (shown == text && isUuid(text)))
        return;
    Fuzz::require(!holdsANumber(shown) && !breaksTheLine(shown) && !shown.contains(QLatin1Char(' ')));
}

// A JSON message as the log shows it: on one line, and no number in it, whatever its keys,
// strings and numbers hold.
void requireJsonShown(const QJsonObject& message)
{
    const QString shown = logJson(message, { QStringLiteral("busy") });
    Fuzz::require(!breaksTheLine(shown) && !holdsANumber(shown));
}

// The input as a JSON message, and its text and its first eight bytes (as a number) in the
// places of a message where ids, words, codes, data and numbers stand.
void requireJsonRedacted(const uint8_t* data, size_t size, const QString& text)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    if (parsed.isObject())
        requireJsonShown(parsed.object());
    if (parsed.isArray())
        requireJsonShown(QJsonObject { { QStringLiteral("items"), parsed.array() } });
    QJsonObject planted { { QStringLiteral("client_id"), text }, { QStringLiteral("event"), text },
        { QStringLiteral("reason"), text }, { QStringLiteral("note"), text }, { text, true },
        { QStringLiteral("data"), QJsonObject { { QStringLiteral("status"), text } } } };
    double number = 0;
    if (size >= sizeof number) {
        std::memcpy(&number, data, sizeof number);
        planted.insert(QStringLiteral("at"), number);
        planted.insert(QStringLiteral("agent_id"), number);
        planted.insert(QStringLiteral("levels"), QJsonArray { number, -number });
    }
    requireJsonShown(planted);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    // Whatever comes before them, secrets planted after a blank never reach the log.
    const QString planted = text
        + QStringLiteral(" wss://agent:SECRETpw@bridge.example/ws?token=SECRETq a=ice-pwd:SECRETice"
                         " turn:user:SECRETturn@relay.example");
    const QString out = LogRedaction::withoutIcePasswords(LogRedaction::withoutUrlQueries(planted));
    if (!text.contains(QLatin1String("SECRET")))
        Fuzz::require(!out.contains(QLatin1String("SECRET")));
    // ...and glued to it, whatever letter, digit or sign it ends with.
    const QString glued = text + QStringLiteral("wss://agent:SECRETpw@bridge.example/ws?token=SECRETq");
    if (!text.contains(QLatin1String("SECRET")))
        Fuzz::require(!LogRedaction::withoutUrlQueries(glued).contains(QLatin1String("SECRET")));
    // A URL ends where a character no URL holds raw stands: taking out its parts keeps every one of
    // them, so no text after a URL is taken for its part. What is redacted stays as it is.
    const QString withoutQueries = LogRedaction::withoutUrlQueries(text);
    Fuzz::require(delimiters(withoutQueries) == delimiters(text));
    Fuzz::require(LogRedaction::withoutUrlQueries(withoutQueries) == withoutQueries);
    const QString withoutPasswords = LogRedaction::withoutIcePasswords(text);
    Fuzz::require(LogRedaction::withoutIcePasswords(withoutPasswords) == withoutPasswords);

    int digits = 0;
    for (const QChar c : logPhone(text))
        digits += c.isDigit();
    Fuzz::require(digits <= 4);

    // A failure's code shows as it came, one word short of a phone number, or as its length.
    const QString code = logCode(text);
    int codeDigits = 0;
    bool blank = false;
    for (const QChar c : text) {
        codeDigits += c.isDigit();
        blank = blank || c.isSpace();
    }
    Fuzz::require(code == logLength(text) || (code == text && codeDigits < 7 && !blank && text.size() <= 64));

    requireShownAsId(text, logToken(text));
    requireShownAsId(text, logId(text));

    // A word shows as it came only when the client knows it, else as its length.
    const QStringList known { QStringLiteral("busy"), QStringLiteral("in-progress") };
    const QString word = logKnown(text, known);
    Fuzz::require(word == logLength(text)
        || (word == text && (text.isEmpty() || known.contains(text, Qt::CaseInsensitive))));

    // A failure: the status a network layer reports, the text and the code as the server chose them.
    const QString failure = logFailure(text, int(size % 1000), text);
    Fuzz::require(!breaksTheLine(failure) && !holdsANumber(withoutLoopback(failure)));

    requireJsonRedacted(data, size, text);

    // Error texts, header lines and URLs: on one line, and no number in them.
    for (const QString& shown :
        { logError(text), logError(text, QUrl(QStringLiteral("http://127.0.0.1:8/x"))), logHeaders(text),
            logUrl(QUrl(text)) })
        Fuzz::require(!breaksTheLine(shown) && !holdsANumber(withoutLoopback(shown)));
    return 0;
}
