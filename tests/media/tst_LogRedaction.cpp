// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QElapsedTimer>
#include <QTest>

#include "LogRedaction.h"

class TestLogRedaction : public QObject
{
    Q_OBJECT
private slots:
    void icePasswords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("sdp attribute") << "a=ice-pwd:dzqE+SCXA/tgmoRf\\r\\na=ice-ufrag:ndXQ"
                                       << "a=ice-pwd:<redacted>\\r\\na=ice-ufrag:ndXQ";
        QTest::newRow("libnice credentials")
            << "webrtcnice: Setting remote ICE credentials on ICE stream 1 ufrag:VABX pwd:pnEUEALdx7"
            << "webrtcnice: Setting remote ICE credentials on ICE stream 1 ufrag:VABX pwd:<redacted>";
        QTest::newRow("structure field") << "ice-pwd=(string)abc, ice-ufrag=(string)u;"
                                         << "ice-pwd=(string)<redacted>, ice-ufrag=(string)u;";
        QTest::newRow("sdp dump") << "attribute 'ice-pwd' : 'abc'"
                                  << "attribute 'ice-pwd' : '<redacted>'";
        QTest::newRow("password fields") << "password: hunter2 PASSWORD=x2 passwd 'y'"
                                         << "password: <redacted> PASSWORD=<redacted> passwd '<redacted>'";
        QTest::newRow("turn url") << "adding turn server turn://1712:agent:pa%2Fss@relay:3478"
                                  << "adding turn server turn://<redacted>@relay:3478";
        QTest::newRow("turn uri without slashes") << "turns:user:pw@relay"
                                                  << "turns:<redacted>@relay";
        QTest::newRow("turn url, raw @ in the user name") << "turn:agent@corp.example:S3cretPass@relay:3478"
                                                          << "turn:<redacted>@relay:3478";
        QTest::newRow("stun url in json, an address after it")
            << "{\"urls\":\"stun:relay.example:3478\",\"agent\":\"a@b.example\"}"
            << "{\"urls\":\"stun:relay.example:3478\",\"agent\":\"a@b.example\"}";
        QTest::newRow("nothing to hide") << "ice-ufrag:abc stun://127.0.0.1:3478 credentials set"
                                         << "ice-ufrag:abc stun://127.0.0.1:3478 credentials set";
    }

    void icePasswords()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(LogRedaction::withoutIcePasswords(text), logged);
        QCOMPARE(LogRedaction::withoutIcePasswords(logged), logged);
    }

    void urlQueries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("query")
            << "Error transferring http://127.0.0.1:8/webrtc/ice?token=s3cret - server replied: "
               "Not Found"
            << "Error transferring http://127.0.0.1:8/webrtc/ice - server replied: Not Found";
        QTest::newRow("fragment and user info") << "at https://u:p@bridge.example/x#k=v."
                                                << "at https://bridge.example/x";
        QTest::newRow("raw @ in the user info")
            << "connecting to wss://agent@corp.example:S3cretPass@bridge.example/ws failed"
            << "connecting to wss://bridge.example/ws failed";
        QTest::newRow("@ after the authority stays")
            << "https://bridge.example/u/a@b?x=c@d and mail a@b.example"
            << "https://bridge.example/u/a@b and mail a@b.example";
        QTest::newRow("two urls, quoted") << "'wss://a/b?t=1' and http://c/d?e"
                                          << "'wss://a/b' and http://c/d";
        QTest::newRow("url in json, an address after it")
            << "{\"url\":\"wss://bridge.example\",\"agent\":\"a@b.example\"}"
            << "{\"url\":\"wss://bridge.example\",\"agent\":\"a@b.example\"}";
        QTest::newRow("url in a dump, an address after it") << "{'url': 'wss://bridge.example', 'to': 'a@b'}"
                                                            << "{'url': 'wss://bridge.example', 'to': 'a@b'}";
        QTest::newRow("user info and query in json")
            << "{\"url\":\"wss://u:p@bridge.example/ws?t=1\",\"agent\":\"a@b.example\"}"
            << "{\"url\":\"wss://bridge.example/ws\",\"agent\":\"a@b.example\"}";
        QTest::newRow("a no-break space ends the query")
            << QString::fromUtf8("at wss://b.example/ws?t=1\u00a0and a@b.example")
            << QString::fromUtf8("at wss://b.example/ws\u00a0and a@b.example");
        // A URL ends where a character it never holds raw stands: the text after it stays.
        QTest::newRow("query in square brackets") << "[wss://h.example/ws?token=abc] next"
                                                  << "[wss://h.example/ws] next";
        QTest::newRow("query in braces, a list after it") << "{url:wss://h.example/ws?t=1},{x:2}"
                                                          << "{url:wss://h.example/ws},{x:2}";
        QTest::newRow("query before an escaped line end") << "wss://h.example/ws?t=1\\nnext line"
                                                          << "wss://h.example/ws\\nnext line";
        QTest::newRow("query before a bar") << "wss://h.example/ws?t=1|state=open"
                                            << "wss://h.example/ws|state=open";
        QTest::newRow("fragment in square brackets") << "[https://h.example/x#k=v] ok"
                                                     << "[https://h.example/x] ok";
        QTest::newRow("an address in brackets keeps its host") << "at wss://[::1]:8443/ws?token=abc next"
                                                               << "at wss://[::1]:8443/ws next";
        // A URL glued to the text before it is found all the same.
        QTest::newRow("query, after Chinese text") << QString::fromUtf8("连接wss://h.example/ws?token=SECRET")
                                                   << QString::fromUtf8("连接wss://h.example/ws");
        QTest::newRow("user info, after an accented letter") << QString::fromUtf8(
            "éwss://u:SECRETpw@h.example/ws") << QString::fromUtf8("éwss://h.example/ws");
        QTest::newRow("user info and query, after an underscore")
            << "url_wss://u:SECRETpw@h.example/ws?t=SECRET"
            << "url_wss://h.example/ws";
        QTest::newRow("query, after a digit") << "try1wss://h.example/ws?token=SECRET"
                                              << "try1wss://h.example/ws";
        QTest::newRow("user info, after digits alone") << "12wss://u:SECRETpw@h.example/ws"
                                                       << "12wss://h.example/ws";
        QTest::newRow("no url") << "what? a=b"
                                << "what? a=b";
    }

    void urlQueries()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(LogRedaction::withoutUrlQueries(text), logged);
        // What the log shows is redacted already: a second pass changes nothing.
        QCOMPARE(LogRedaction::withoutUrlQueries(logged), logged);
    }

    // A megabyte of one shape that a pattern could start on at every repeat (a line the stack logs
    // is the server's to choose), a secret at its end: each stretch is read once, not once a start.
    void longLines_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("logged");
        QTest::newRow("schemes one after the other") << "a://"
                                                     << " wss://u:SECRET@h.example/ws?t=SECRET"
                                                     << "a:// wss://h.example/ws";
        QTest::newRow("URL schemes of TURN one after the other") << "turn://"
                                                                 << " turn://user:SECRET@relay"
                                                                 << "turn:// turn://relay";
        QTest::newRow("turn schemes one after the other") << "turn:"
                                                          << " turn:user:SECRET@relay"
                                                          << "turn: turn:<redacted>@relay";
    }

    void longLines()
    {
        QFETCH(QString, shape);
        QFETCH(QString, tail);
        QFETCH(QString, logged);
        QElapsedTimer clock;
        clock.start();
        const QString out = LogRedaction::withoutIcePasswords(
            LogRedaction::withoutUrlQueries(shape.repeated((1 << 20) / shape.size()) + tail));
        // A ceiling on a hang (read again from every start, it took minutes), not a speed goal.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QVERIFY(out.endsWith(logged));
        QVERIFY(!out.contains(QLatin1String("SECRET")));
    }
};

QTEST_GUILESS_MAIN(TestLogRedaction)
#include "tst_LogRedaction.moc"
