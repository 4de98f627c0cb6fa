// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

#include "SingleInstance.h"
#include "TelArgument.h"
#include "TestEnv.h"
#include "TestWaits.h"

namespace {
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

class TestSingleInstance : public QObject
{
    Q_OBJECT
    QString m_root;

    // The bytes the server's end of a connection has read and holds; -1 before it has one.
    static qint64 receivedBy(const SingleInstance& server)
    {
        const auto* socket = server.findChild<QLocalSocket*>();
        return socket ? socket->bytesAvailable() : -1;
    }

    // A connection made to this server is waiting to be taken (taking it, as a new connection
    // would be). A local connect completes before the connecting call returns, so one made by then
    // is already here: nothing needs a wait.
    static bool connectionWaiting(QLocalServer& server)
    {
        bool none = false;
        server.waitForNewConnection(0, &none);
        return !none;
    }

private slots:
    void initTestCase()
    {
        m_root = TestEnv::isolate();
        qputenv("XDG_CACHE_HOME", (m_root + QStringLiteral("/cache")).toUtf8());
        // The system's runtime directories of this machine stay out of it; a row makes its own.
        SingleInstance::setSystemRuntimeBase(m_root + QStringLiteral("/run-user"));
    }

    // Only the number part counts (before ";" or "?"), less its visual separators; anything else
    // in it refuses the link, and nothing is filled.
    void telArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("refused");
        const auto row = [](const char* tag, const QString& arg, const QString& number) {
            QTest::newRow(tag) << QStringList { "orvix-dialer", arg } << number << number.isEmpty();
        };
        QTest::newRow("none") << QStringList { "orvix-dialer", "--preview-login" } << "" << false;
        QTest::newRow("not a prefix") << QStringList { "orvix-dialer", "xtel:123" } << "" << false;
        QTest::newRow("first of two")
            << QStringList { "orvix-dialer", "Tel:1112223", "tel:2223334" } << "1112223" << false;
        QTest::newRow("refused first of two")
            << QStringList { "orvix-dialer", "tel:abc", "tel:2223334" } << "" << true;
        row("encoded blanks, brackets, hyphens", "tel:%2B1%20(555)%20010-0199", "+15550100199");
        row("upper-case prefix, encoded plus", "TEL:%2B919812345678", "+919812345678");
        row("dots and blanks", "tel:+1.555.010 0199", "+15550100199");
        row("plus inside brackets", "tel:(+44)%2020%207946%200000", "+442079460000");
        // Digits of any one script are ASCII digits before any other rule reads them.
        row("Arabic-Indic digits", QString::fromUtf8("tel:+٩١٩٨١٢٣٤٥٦٧٢"), "+919812345672");
        row("Devanagari digits", QString::fromUtf8("tel:९८१२३-४५६७२"), "9812345672");
        row("encoded Persian digits", "tel:%DB%B9%DB%B8%DB%B1%DB%B2%DB%B3%DB%B4%DB%B5", "9812345");
        row("digits beyond the basic plane", QString::fromUtf8("tel:𝟗𝟖𝟏𝟐𝟑𝟒𝟓"), "9812345");
        row("trunk zero in other digits before a context", QString::fromUtf8("tel:٠٨٠٠١٢٣;phone-context=+٤٤"),
            "+44800123");
        row("digits of two scripts", QString::fromUtf8("tel:+91٩٨١٢٣٤٥٦٧٢"), "");
        row("a lookalike digit among others", QString::fromUtf8("tel:+91 98৪2345672"), "");
        // The number and the context it is read in are one number: one script across both.
        row("context in other digits than the number", QString::fromUtf8("tel:९८१२३४५६७८;phone-context=+91"),
            "");
        row("global number in other digits than its context",
            QString::fromUtf8("tel:+९१९८१२३४५६७८;phone-context=+1"), "");
        row("number and context in one script", QString::fromUtf8("tel:९८१२३४५६७८;phone-context=+९१"),
            "+919812345678");
        // The link's query and parameters never join the number.
        row("query dropped", "tel:+919812345678?autodial=1&x=<img src=http://127.0.0.1:39184/q>",
            "+919812345678");
        row("extension dropped", "tel:5550100;ext=7", "5550100");
        row("global number, extension dropped", "tel:+1-800-555-0100;ext=1234", "+18005550100");
        row("query after a context", "tel:555-0100;phone-context=+1-212?x=9", "+12125550100");
        row("local number in a country context", "tel:0800123;phone-context=+44", "+44800123");
        row("context after another parameter, any case", "tel:98765-43210;isub=12;Phone-Context=+91",
            "+919876543210");
        row("global number ignores a context", "tel:+442079460000;phone-context=+1", "+442079460000");
        row("domain context ignored", "tel:7042123;phone-context=example.com", "7042123");
        row("malformed context ignored", "tel:08001234;phone-context=+44x", "08001234");
        row("international access code keeps its context out", "tel:0049301234;phone-context=+44",
            "0049301234");
        row("leading zeros count as the dialer drops them", "tel:00441234567890123", "00441234567890123");
        row("fifteen digits", "tel:+123-456-789-012-345", "+123456789012345");
        // Refused: the number part holds more than a number.
        row("control characters", "tel:+91981234%0A5678%0D%1B[31m%07", "");
        row("a script", "tel:javascript:alert(1)", "");
        row("letters only", "tel:abc", "");
        row("service code", "tel:*#06#", "");
        row("service code in a context", "tel:*123#;phone-context=+44", "");
        row("encoded semicolon is no separator", "tel:123%3Bext=4", "");
        row("plus further in", "tel:91+9812345678", "");
        row("a tab", "tel:123%09456", "");
        row("malformed escape", "tel:12%zz", "");
        row("encoded zero byte", "tel:12%0034", "");
        row("plus alone", "tel:%2B", "");
        row("nothing before the parameters", "tel:;ext=5", "");
        row("empty", "tel:", "");
        // Refused: nothing but a trunk or international prefix.
        row("trunk zero alone", "tel:0", "");
        row("international prefix alone", "tel:00", "");
        row("trunk zero with a context", "tel:0;phone-context=+44", "");
        row("zeros with a context", "tel:00;phone-context=+44", "");
        row("zeros behind a plus", "tel:+000", "");
        // Refused: more zeros than any prefix has, which the dialer would read as "+" and the rest.
        row("three zeros before a number", "tel:0009812345678", "");
        row("many zeros before a number", "tel:0000000009812345678", "");
        row("many zeros in other digits", QString::fromUtf8("tel:٠٠٠٠٩٨١٢٣٤٥٦٧٨"), "");
        row("many zeros before a context", "tel:00009812345678;phone-context=+91", "");
        // Refused: a country code never starts with a zero.
        row("zeros behind a plus before a number", "tel:+0009812345678", "");
        row("a zero behind a plus", "tel:+09812345678", "");
        // Refused: more digits than the dialer calls, however the link reaches it.
        row("sixteen digits", "tel:+1234567890123456", "");
        row("a context makes sixteen", "tel:012345678901234;phone-context=+44", "");
        row("1100 digits", "tel:+" + QString(1100, QLatin1Char('9')), "");
        // Refused: fewer digits than any phone number has with its country code; a context counts.
        row("six digits", "tel:123456", "");
        row("seven digits", "tel:1234567", "1234567");
        row("six digits after a trunk zero", "tel:0123456", "");
        row("a context makes seven", "tel:012345;phone-context=+44", "+4412345");
        row("more digits than a text field holds", "tel:" + QString(40000, QLatin1Char('9')), "");
    }

    void telArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, number);
        QFETCH(bool, refused);
        const TelArgument tel = TelArgument::fromArguments(args);
        QCOMPARE(tel.number, number);
        QCOMPARE(tel.refused(), refused);
    }

    void handOffWithoutServerFails() { QVERIFY(!SingleInstance::handOff(QStringLiteral("123"))); }

    void handOff_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("linkRefused");
        QTest::addColumn<QStringList>("dialled");
        QTest::addColumn<int>("refusals");
        QTest::newRow("number") << "+15550100" << false << QStringList { "+15550100" } << 0;
        QTest::newRow("focus") << "" << false << QStringList() << 0;
        // What an earlier client kept of "tel:*#" is no number.
        QTest::newRow("unnormalised text is refused") << "*#" << false << QStringList() << 1;
        QTest::newRow("refused link") << "" << true << QStringList() << 1;
    }

    void handOff()
    {
        QFETCH(QString, sent);
        QFETCH(bool, linkRefused);
        QFETCH(QStringList, dialled);
        QFETCH(int, refusals);
        SingleInstance server;
        QVERIFY(server.listen());
        QSignalSpy dial(&server, &SingleInstance::dialRequested);
        QSignalSpy refused(&server, &SingleInstance::dialRefused);
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(sent, linkRefused));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
        QStringList got;
        for (const auto& args : dial)
            got << args.first().toString();
        QCOMPARE(got, dialled);
        QCOMPARE(refused.count(), refusals);
    }

    // The message is what the writer sent before it closed, however many pieces it came in. It
    // is a whole number by the rules of a link, or "FOCUS", or refused and said so: never digits
    // picked out of other text. What an earlier client sends for a link (the number it kept, or
    // "REFUSED") is read the same way.
    void rawHandOver_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("dialled");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("warning");
        const auto row = [](const char* tag, const QByteArray& sent, const QString& number) {
            QTest::newRow(tag) << QList<QByteArray> { sent } << true
                               << (number.isEmpty() ? QStringList() : QStringList { number })
                               << (number.isEmpty() ? 1 : 0) << QString();
        };
        QTest::newRow("number in two writes") << QList<QByteArray> { "+9198", "12345678" } << true
                                              << QStringList { "+919812345678" } << 0 << QString();
        QTest::newRow("refusal in two writes")
            << QList<QByteArray> { "REF", "USED" } << true << QStringList() << 1 << QString();
        QTest::newRow("writer never closes")
            << QList<QByteArray> { "+9198" } << false << QStringList() << 1
            << "[App] a later start's hand-over did not complete — nothing filled";
        QTest::newRow("longer than any number")
            << QList<QByteArray> { QByteArray(1100, '9') } << true << QStringList() << 1
            << "[App] a later start's hand-over was longer than any number — nothing filled";
        QTest::newRow("focus") << QList<QByteArray> { "FOCUS" } << true << QStringList() << 0 << QString();
        QTest::newRow("nothing written") << QList<QByteArray>() << true << QStringList() << 0 << QString();
        // A start that asks only for the window is no refused link, however long it stays.
        QTest::newRow("nothing written, never closes")
            << QList<QByteArray>() << false << QStringList() << 0
            << "[App] a later start's hand-over did not complete — nothing filled";
        row("separators", "+1 (555) 010-0199", "+15550100199");
        row("other digits made ASCII", "+٩١٩٨١٢٣٤٥٦٧٢", "+919812345672");
        row("words around digits", "call abc 98123 def 45693 now", "");
        row("markup", "<b>+919812345678</b>", "");
        row("service code", "*#06#", "");
        row("a line feed after the number", "+919812345678\n", "");
        row("control characters", "+91981\x1b[31m2345678\x07", "");
        row("a zero byte",
            QByteArray("+9198\0"
                       "12345678",
                14),
            "");
        row("not UTF-8",
            "+9198\xff\xfe"
            "12345678",
            "");
        row("escapes are not decoded", "%2B919812345678", "");
        row("trunk zero alone", "0", "");
        row("many zeros before a number", "0009812345678", "");
        row("sixteen digits", "+1234567890123456", "");
    }

    void rawHandOver()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, closes);
        QFETCH(QStringList, dialled);
        QFETCH(int, refusals);
        QFETCH(QString, warning);
        SingleInstance server;
        QVERIFY(server.listen());
        QSignalSpy dial(&server, &SingleInstance::dialRequested);
        QSignalSpy refused(&server, &SingleInstance::dialRefused);
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        QLocalSocket writer;
        writer.connectToServer(SingleInstance::socketPath());
        QVERIFY(writer.waitForConnected(TestWaits::kCeilingMs));
        qint64 written = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            writer.write(pieces.at(i));
            writer.flush();
            written += pieces.at(i).size();
            // The server has read this piece on its own before the next one is written.
            if (i + 1 < pieces.size())
                QTRY_COMPARE_WITH_TIMEOUT(receivedBy(server), written, TestWaits::kCeilingMs);
        }
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        if (closes)
            writer.disconnectFromServer();
        QTRY_VERIFY(raise.count() > 0);
        QStringList got;
        for (const auto& args : dial)
            got << args.first().toString();
        QCOMPARE(got, dialled);
        QCOMPARE(refused.count(), refusals);
    }

    // Without a runtime directory of the user's own, the socket goes to one under their cache,
    // never to a shared one such as /tmp; where that path would not fit a socket address (a deep
    // home), to the system's runtime directory of the user when it is theirs alone, else to a short
    // directory of their own made for it. Wherever it goes, it listens and a later start hands over
    // to it.
    void socketStaysOutOfSharedDirectories_data()
    {
        QTest::addColumn<QString>("runtime"); // "private", "unset", "empty" or "writable by others"
        QTest::addColumn<bool>("deepHome");
        QTest::addColumn<QString>("systemRuntime"); // "", "private" or "writable by others"
        QTest::addColumn<QString>("where"); // "runtime", "cache", "system runtime" or "short"
        QTest::newRow("private runtime directory") << "private" << false << ""
                                                   << "runtime";
        QTest::newRow("no runtime directory") << "unset" << false << ""
                                              << "cache";
        QTest::newRow("runtime directory writable by others") << "writable by others" << false << ""
                                                              << "cache";
        QTest::newRow("empty runtime directory, deep home") << "empty" << true << ""
                                                            << "short";
        QTest::newRow("private runtime directory, deep home") << "private" << true << ""
                                                              << "runtime";
        QTest::newRow("empty runtime directory, deep home, the system's runtime directory")
            << "empty" << true << "private"
            << "system runtime";
        QTest::newRow("empty runtime directory, deep home, the system's runtime directory open to others")
            << "empty" << true << "writable by others"
            << "short";
    }

    void socketStaysOutOfSharedDirectories()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, deepHome);
        QFETCH(QString, systemRuntime);
        QFETCH(QString, where);
        const QString systemRuntimeDir = m_root + QStringLiteral("/run-user/%1").arg(::getuid());
        if (!systemRuntime.isEmpty()) {
            QVERIFY(QDir().mkpath(systemRuntimeDir));
            QVERIFY(QFile::setPermissions(systemRuntimeDir,
                systemRuntime == QLatin1String("private")
                    ? kOwnerOnly
                    : kOwnerOnly | QFile::WriteOther | QFile::ExeOther));
        }
        const auto removeSystemRuntime = qScopeGuard([&] { QDir(systemRuntimeDir).removeRecursively(); });
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", saved);
            qputenv("XDG_CACHE_HOME", savedCache);
        });
        QTemporaryDir shared(m_root + QStringLiteral("/shared-XXXXXX"));
        if (runtime == QLatin1String("unset")) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == QLatin1String("empty")) {
            qputenv("XDG_RUNTIME_DIR", "");
        } else if (runtime == QLatin1String("writable by others")) {
            QVERIFY(QFile::setPermissions(shared.path(),
                kOwnerOnly | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther));
            qputenv("XDG_RUNTIME_DIR", shared.path().toUtf8());
        }
        // A home whose cache path alone is longer than a socket address holds.
        const QString deepCache = m_root + QStringLiteral("/") + QString(60, QLatin1Char('h'))
            + QStringLiteral("/") + QString(60, QLatin1Char('c'));
        if (deepHome)
            qputenv("XDG_CACHE_HOME", deepCache.toUtf8());
        const QString path = SingleInstance::socketPath();

        const QString expectedDir = where == QLatin1String("runtime") ? QString::fromUtf8(saved)
            : where == QLatin1String("cache") ? m_root + QStringLiteral("/cache/orvix-dialer")
            : where == QLatin1String("system runtime")
            ? systemRuntimeDir
            : QDir::tempPath() + QStringLiteral("/orvix-dialer-%1").arg(::getuid());
        QCOMPARE(path, expectedDir + QLatin1Char('/') + SingleInstance::kSocketName);
        QVERIFY2(QFileInfo(path).absolutePath() != QDir::tempPath(), qPrintable(path));
        QVERIFY2(QFileInfo(path).absolutePath() != QStringLiteral("/tmp"), qPrintable(path));
        QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath())
                & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            kOwnerOnly);

        SingleInstance server;
        QVERIFY(server.listen());
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
    }

    // A directory of this user's that others may write to is made theirs alone before the socket
    // goes in. One of another user's, or a link (even to a private directory of the user's own),
    // is not used at all: the next name is, and every start of the user finds that same one.
    void shortDirectoryIsTheUsersAlone_data()
    {
        QTest::addColumn<QString>("planted"); // "open to others", "another user's" or "link"
        QTest::addColumn<QString>("used"); // the directory's name in the temporary directory
        const QString own = QStringLiteral("orvix-dialer-%1").arg(::getuid());
        QTest::newRow("left open to others") << "open to others" << own;
        QTest::newRow("another user's") << "another user's" << own + QStringLiteral("-1");
        QTest::newRow("a link to a private directory of the user's") << "link" << own + QStringLiteral("-1");
    }
    void shortDirectoryIsTheUsersAlone()
    {
        QFETCH(QString, planted);
        QFETCH(QString, used);
        if (planted == QLatin1String("another user's") && ::getuid() != 0)
            QSKIP("giving the directory to another user needs root");
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const QString dir = QDir::tempPath() + QStringLiteral("/orvix-dialer-%1").arg(::getuid());
        const QString second = dir + QStringLiteral("-1");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", saved);
            qputenv("XDG_CACHE_HOME", savedCache);
            QFile::remove(dir);
            QDir(dir).removeRecursively();
            QDir(second).removeRecursively();
        });
        qputenv("XDG_RUNTIME_DIR", "");
        qputenv("XDG_CACHE_HOME", (m_root + QStringLiteral("/") + QString(120, QLatin1Char('c'))).toUtf8());
        QFile::remove(dir);
        QDir(dir).removeRecursively();
        QDir(second).removeRecursively();
        QTemporaryDir target(m_root + QStringLiteral("/private-XXXXXX"));
        if (planted == QLatin1String("link")) {
            QVERIFY(QFile::setPermissions(target.path(), kOwnerOnly));
            QVERIFY(QFile::link(target.path(), dir));
        } else {
            QVERIFY(QDir().mkdir(dir));
            QVERIFY(QFile::setPermissions(
                dir, kOwnerOnly | QFile::WriteGroup | QFile::ExeGroup | QFile::WriteOther | QFile::ExeOther));
        }
        if (planted == QLatin1String("another user's"))
            QVERIFY(::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
        if (planted != QLatin1String("open to others"))
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral(
                    "[App] the single-instance directory %1 is not this user's own — trying another")
                               .arg(dir)));
        const QString path = SingleInstance::socketPath();
        QCOMPARE(path,
            QDir::tempPath() + QLatin1Char('/') + used + QLatin1Char('/') + SingleInstance::kSocketName);
        QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath())
                & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            kOwnerOnly);
        // Nothing went through the link.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());

        SingleInstance server;
        if (planted != QLatin1String("open to others"))
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral(
                    "[App] the single-instance directory %1 is not this user's own — trying another")
                               .arg(dir)));
        QVERIFY(server.listen());
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        if (planted != QLatin1String("open to others"))
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral(
                    "[App] the single-instance directory %1 is not this user's own — trying another")
                               .arg(dir)));
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
    }

    // An instance that cannot listen when it starts, and tries again later, leaves the socket of
    // one that started meanwhile and listens: later starts go on to that one. Once it is gone,
    // the first takes over.
    void aListeningInstanceKeepsItsSocket()
    {
        qputenv("ORVIX_LISTEN_RETRY_MS", "50");
        const auto restore = qScopeGuard([] { qunsetenv("ORVIX_LISTEN_RETRY_MS"); });
        auto meanwhile = std::make_unique<SingleInstance>();
        QVERIFY(meanwhile->listen());
        QSignalSpy meanwhileRaised(meanwhile.get(), &SingleInstance::raiseRequested);

        SingleInstance retrying;
        QSignalSpy retryingRaised(&retrying, &SingleInstance::raiseRequested);
        QTest::ignoreMessage(
            QtWarningMsg, "[App] another instance listens for later starts — this one tries again later");
        QVERIFY(!retrying.listen());
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(meanwhileRaised.wait(TestWaits::kCeilingMs));
        QCOMPARE(retryingRaised.count(), 0);

        meanwhile.reset();
        auto* listener = retrying.findChild<QLocalServer*>();
        QVERIFY(listener);
        QTRY_VERIFY(listener->isListening());
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(retryingRaised.wait(TestWaits::kCeilingMs));
    }

    // A listen that fails is said in the log and tried again until it listens: a later start then
    // hands over to this one rather than running a second client.
    void failedListenIsLoggedAndTriedAgain()
    {
        qputenv("ORVIX_LISTEN_RETRY_MS", "50");
        const auto restore = qScopeGuard([] { qunsetenv("ORVIX_LISTEN_RETRY_MS"); });
        // Something that is no socket and cannot be removed as one stands where the socket goes.
        const QString path = SingleInstance::socketPath();
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path + QStringLiteral("/in-the-way")));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^\\[App\\] cannot listen for later starts: .* — they run on their own meanwhile$")));
        SingleInstance server;
        QVERIFY(!server.listen());
        auto* listener = server.findChild<QLocalServer*>();
        QVERIFY(listener);
        QVERIFY(!listener->isListening());
        QVERIFY(!SingleInstance::handOff(QString()));

        QVERIFY(QDir(path).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(listener->isListening(), TestWaits::kCeilingMs);
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
    }

    // The number goes only to the user's own socket: not to one of another user, nor through a
    // link to someone else's server. The first row shows a hand-over would arrive.
    void handOffOnlyToTheUsersOwnSocket_data()
    {
        QTest::addColumn<QString>("planted"); // "", "another user's" or "link"
        QTest::newRow("own socket: handed over") << "";
        QTest::newRow("socket of another user") << "another user's";
        QTest::newRow("link to another server") << "link";
    }

    void handOffOnlyToTheUsersOwnSocket()
    {
        QFETCH(QString, planted);
        SingleInstance own;
        QVERIFY(own.listen());
        QSignalSpy ownRaise(&own, &SingleInstance::raiseRequested);
        QTemporaryDir elsewhere(m_root + QStringLiteral("/elsewhere-XXXXXX"));
        QLocalServer other;
        int otherConnections = 0;
        connect(&other, &QLocalServer::newConnection, this, [&] { ++otherConnections; });
        const QString path = SingleInstance::socketPath();
        if (planted == QLatin1String("another user's")) {
            if (::getuid() != 0)
                QSKIP("giving the socket to another user needs root");
            QVERIFY(::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(other.listen(elsewhere.filePath(QStringLiteral("server"))));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(other.fullServerName(), path));
        }

        auto* ownServer = own.findChild<QLocalServer*>();
        QVERIFY(ownServer);
        const bool handed = SingleInstance::handOff(QStringLiteral("+15550100"));
        QCOMPARE(handed, planted.isEmpty());
        QCOMPARE(connectionWaiting(*ownServer), handed);
        QVERIFY(!other.isListening() || !connectionWaiting(other));
        if (handed)
            QVERIFY(ownRaise.wait(TestWaits::kCeilingMs));
        QCOMPARE(ownRaise.count(), handed ? 1 : 0);
        QCOMPARE(otherConnections, 0);
    }

    void staleServerIsReplaced()
    {
        // A socket file left behind by a process that was killed.
        QFile leftover(SingleInstance::socketPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance second;
        QVERIFY(second.listen());
        QSignalSpy raise(&second, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
