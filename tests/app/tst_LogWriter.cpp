// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "LogRedact.h"
#include "LogWriter.h"
#include "TestEnv.h"

namespace {
// Kept to ASCII, since kLineBytes takes size(), a count of UTF-16 units, for a count of bytes.
// Here that is 29, so a whole line is 19 + 8 + 29 + 1 = 57 bytes. A letter such as ü would take
// two bytes in the file and put the rotation sizes out.
const QString kMessage = QStringLiteral("[Test] a line of known length");
// "yyyy-MM-ddTHH:mm:ss" + " [INFO] " + message + "\n"
const qint64 kLineBytes = 19 + 8 + kMessage.size() + 1;

// Sends the same text count times through write(), at the info level. With the default message
// each line is exactly kLineBytes long, which the rotation tests rely on; the threaded test passes
// its own text.
void writeLines(LogWriter& w, int count, const QString& message = kMessage)
{
    // A default context has a null file, so no "  (file:line)" tail is added. With a location the
    // lines would be longer than kLineBytes.
    const QMessageLogContext noLocation;
    for (int i = 0; i < count; ++i)
        w.write(QtInfoMsg, noLocation, message);
}

// Tells whether a file or directory exists and gives the group and others no right at all.
// Existence is asked first because a missing path reports no permission bits and would otherwise
// count as closed to others.
bool ownerOnly(const QString& path)
{
    // Owner bits are left out of the mask, so 0600 for a file and 0700 for a directory both pass,
    // while 0644 fails on its two read bits.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFile::permissions(path) & others);
}

// A file that can't be opened reads as empty. The callers look for text that is not empty, so a
// missing log fails their comparison and does not slip through.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Runs the log writer on files in temporary directories, and the redaction functions on tables of
// texts with the exact output expected. Qt Test pairs a slot ending in _data with the slot of the
// same name without it, fills the table first and then runs the test once for each row. QFETCH
// finds a column by its name and type, so the two slots of a pair must be changed together. The
// slots run in the order they are declared in.
class TestLogWriter : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the others, so the environment is set up before any log
    // function runs. The handler test then builds its directory on the ORVIX_LOG_DIR it finds.
    void initTestCase() { TestEnv::isolate(); }

    // expectedTail is what follows the 19 characters of the timestamp, line feed included. The
    // message type travels as an int and is cast back to QtMsgType in lineFormat().
    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expectedTail");
        // Debug and info messages share one level name, so the log can't tell them apart.
        QTest::newRow("debug is INFO") << int(QtDebugMsg) << QByteArray() << 0 << "[Call] x"
                                       << " [INFO] [Call] x\n";
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray() << 0 << "a"
                              << " [INFO] a\n";
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray() << 0 << "a"
                                 << " [WARN] a\n";
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0 << "a"
                                  << " [CRIT] a\n";
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray() << 0 << "a"
                               << " [FATAL] a\n";
        // A location goes behind the message, after two blanks, and only when the context has a
        // file. The rows with an empty file show that nothing is added without one, not even for a
        // warning.
        QTest::newRow("with location") << int(QtWarningMsg) << QByteArray("Store.cpp") << 42 << "[Store] x"
                                       << " [WARN] [Store] x  (Store.cpp:42)\n";
        // Whatever a server sent stays on its one line: no text can start a line of its own.
        QTest::newRow("line feed")
            << int(QtInfoMsg) << QByteArray() << 0
            << "[grpc] trailer frame: grpc-status: 0\r\n2026-01-01T00:00:00 [INFO] forged"
            << " [INFO] [grpc] trailer frame: grpc-status: 0\\r\\n2026-01-01T00:00:00 [INFO] forged\n";
        // The NUL is joined on as a QChar because "\x00c" inside a literal would be read as the
        // single character 0x0C, the c being a hexadecimal digit too. In the output the tab has
        // its short form, while the other control characters become \x and two digits.
        QTest::newRow("tab, NUL, ESC, DEL")
            << int(QtInfoMsg) << QByteArray() << 0
            << QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x1b[2Jd\x7f")
            << " [INFO] a\\tb\\x00c\\x1b[2Jd\\x7f\n";
        // U+0085 and U+009B lie above ASCII but are control characters as well, the first of them
        // a line break to some readers. They fit in one byte and so take the two-digit form.
        QTest::newRow("C1 next line") << int(QtInfoMsg) << QByteArray() << 0
                                      << QString::fromUtf16(u"a\u0085b\u009bc") << " [INFO] a\\x85b\\x9bc\n";
        QTest::newRow("line and paragraph separators")
            << int(QtWarningMsg) << QByteArray("x.cpp") << 3 << QString::fromUtf16(u"a\u2028b\u2029c")
            << " [WARN] a\\u2028b\\u2029c  (x.cpp:3)\n";
        // A backslash is not doubled, so C:\x comes out as it went in. The escapes are there to be
        // read and can't be turned back for certain: a backslash and an n in the log may have been
        // a line feed or those two characters.
        QTest::newRow("backslashes and printable text unchanged")
            << int(QtInfoMsg) << QByteArray() << 0 << "C:\\x \"q\" — ünï"
            << " [INFO] C:\\x \"q\" — ünï\n";
        QTest::newRow("utf-8") << int(QtInfoMsg) << QByteArray() << 0 << "loading QML module…"
                               << " [INFO] loading QML module…\n";
    }

    // Calls formatLine() directly, with no writer and no file, so the whole line can be compared
    // byte for byte.
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, message);
        QFETCH(QString, expectedTail);
        // The context keeps only the pointer it is given, so the file array must outlive the call
        // below. An empty column is passed as nullptr, which is how Qt reports a message without a
        // location.
        const QMessageLogContext ctx(file.isEmpty() ? nullptr : file.constData(), line, nullptr, nullptr);
        // A fixed moment makes the prefix predictable. Its single-digit month, day, hour and
        // second also show that the fields are padded with zeros: 2026-03-04T09:15:02, with
        // neither milliseconds nor a zone.
        const QDateTime at(QDate(2026, 3, 4), QTime(9, 15, 2));
        const QByteArray out = LogWriter::formatLine(QtMsgType(type), ctx, message, at);
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("2026-03-04T09:15:02") + expectedTail);
    }

    // Follows one message from qInfo() through the installed handler to the file. The variable has
    // to be changed before logDirPath() and the handler are used, as both are expected to work in
    // the new directory.
    void handlerCreatesDirectoryAndWrites()
    {
        // Three levels are missing below the isolated directory, so making just the last one would
        // not be enough.
        const QString dir = qEnvironmentVariable("ORVIX_LOG_DIR") + QStringLiteral("/not/yet/there");
        qputenv("ORVIX_LOG_DIR", dir.toUtf8());
        QCOMPARE(logDirPath(), dir);
        QVERIFY(QFileInfo(dir).isDir());
        // The handler is in place for a single message, so no other output gets into the file.
        // Passing nullptr afterwards gives Qt's default handler back to the tests that follow.
        qInstallMessageHandler(fileMessageHandler);
        qInfo("[Test] through the handler");
        qInstallMessageHandler(nullptr);
        QVERIFY(ownerOnly(dir));
        QVERIFY(ownerOnly(dir + QStringLiteral("/orvixdialer-debug.log")));
        const QByteArray text = readAll(dir + QStringLiteral("/orvixdialer-debug.log"));
        // Without the multiline option ^ matches only at the start of the text, so the message
        // must be the first line of the file. The end is left open because it depends on the build
        // whether qInfo() passes a file and a line, which would add a location.
        QVERIFY(QRegularExpression(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d \[INFO\] \[Test\] through the handler)"))
                    .match(QString::fromUtf8(text))
                    .hasMatch());
    }

    // The size is looked at on the 201st line written to an open file (every 200th increment).
    void rotatesOnlyAboveThreshold_data()
    {
        // The column holds the size the file has when it is looked at, not the size it starts
        // with. The two rows are one byte apart and fix the comparison as "greater than": a file
        // of exactly kRotateAbove bytes stays.
        QTest::addColumn<qint64>("sizeAtCheck");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("exactly the threshold") << LogWriter::kRotateAbove << false;
        QTest::newRow("one byte more") << LogWriter::kRotateAbove + 1 << true;
    }

    void rotatesOnlyAboveThreshold()
    {
        QFETCH(qint64, sizeAtCheck);
        QFETCH(bool, rotated);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orvixdialer-debug.log"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize() gives the file its length without writing that much text. The block closes
            // the file before the writer opens the same path.
            QVERIFY(f.resize(sizeAtCheck - LogWriter::kSizeCheckEvery * kLineBytes));
        }
        LogWriter w(path);
        writeLines(w, LogWriter::kSizeCheckEvery + 1);
        // The sizes are read while the writer is still open, so a line must have reached the file
        // by the time write() returns. Lines held back in a buffer would make these numbers too
        // small.
        QCOMPARE(QFile::exists(path + QStringLiteral(".1")), rotated);
        if (rotated) {
            // The old file has no more than sizeAtCheck bytes, which shows that the check comes
            // before the write: the line that triggers the rotation is not in it.
            QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), sizeAtCheck);
            QCOMPARE(QFileInfo(path).size(), kLineBytes); // the triggering line opens the new file
        } else {
            // Without a rotation the 201st line is simply appended, which makes the file 57 bytes
            // longer than it was at the check.
            QCOMPARE(QFileInfo(path).size(), sizeAtCheck + kLineBytes);
        }
    }

    // Follows the contents through one rotation: the live file becomes .1, "one" moves from .1 to
    // .2 and "two" from .2 to .3, where it replaces "three". The moves have to start from the
    // oldest file, or a file would be overwritten before it had been passed on.
    void rotationShiftsOlderFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orvixdialer-debug.log"));
        // QVERIFY returns from the function it stands in, here the lambda. A failed open is
        // recorded as a failure, but the test method itself runs on.
        const auto put = [](const QString& p, const QByteArray& content) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        put(path + QStringLiteral(".1"), "one");
        put(path + QStringLiteral(".2"), "two");
        put(path + QStringLiteral(".3"), "three");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is over the threshold before the writer opens it, yet opening alone does
            // not rotate it.
            QVERIFY(f.resize(LogWriter::kRotateAbove + 1));
        }
        LogWriter w(path);
        writeLines(w, LogWriter::kSizeCheckEvery + 1);
        // The old file has grown by 200 lines, 11400 bytes, beyond its starting size. Had the size
        // been checked on opening, .1 would hold just kRotateAbove + 1 bytes.
        QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(),
            LogWriter::kRotateAbove + 1 + LogWriter::kSizeCheckEvery * kLineBytes);
        QCOMPARE(readAll(path + QStringLiteral(".2")), QByteArray("one"));
        QCOMPARE(readAll(path + QStringLiteral(".3")), QByteArray("two"));
        QCOMPARE(QFileInfo(path).size(), kLineBytes);
        // The files written before (with the default mode) are closed to others as well.
        for (const char* suffix : { "", ".1", ".2", ".3" })
            QVERIFY2(ownerOnly(path + QLatin1String(suffix)), suffix);
    }

    // The writer does not make the directory of its path, unlike logDirPath(). If the file can't
    // be opened the messages are lost without an error, so that logging can't stop the program.
    void unopenableFileDropsMessages()
    {
        QTemporaryDir dir;
        LogWriter w(dir.filePath(QStringLiteral("missing-dir/orvixdialer-debug.log")));
        writeLines(w, 3); // must neither crash nor create anything
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing-dir"))));
    }

    // logPhone() gathers the digits of the whole text and shows the last four behind an ellipsis,
    // dropping everything else. "+1 (555) 010-0199" becomes 15550100199 and then "…0199".
    void logPhone_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("international") << "+919812345670"
                                       << "…5670";
        QTest::newRow("formatted") << "+1 (555) 010-0199"
                                   << "…0199";
        // Numbers of four digits or fewer are shown in full, but still with the ellipsis, so its
        // presence does not mean that digits were left out.
        QTest::newRow("four digits") << "1234"
                                     << "…1234";
        QTest::newRow("short code") << "121"
                                    << "…121";
        // Digits are joined across the text between them: 15550100 and the 7 of the extension give
        // 155501007, which ends in 1007.
        QTest::newRow("text around it dropped") << "tel:+15550100;ext=7"
                                                << "…1007";
        // The bare ellipsis tells a text without digits from an empty one, which stays empty.
        QTest::newRow("no digits") << "anonymous"
                                   << "…";
        QTest::newRow("empty") << ""
                               << "";
    }

    void logPhone()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        // The leading :: is needed here and in the tests below. Inside the class the plain name
        // means the test slot, which hides the free function of the same name.
        QCOMPARE(::logPhone(number), shown);
    }

    // logToken() has three outcomes: a text in the shape of an id or a protocol word stays, long
    // runs of digits within it are cut to their last four, and a text of any other shape shows as
    // its length.
    void logToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("uuid") << "123e4567-e89b-12d3-a456-426614174000"
                              << "123e4567-e89b-12d3-a456-426614174000";
        // The last group is twelve digits long and would be cut by the digit rule. The text stays
        // because a UUID is recognised as a whole before digits are looked at.
        QTest::newRow("uuid with a long digit run") << "4a5c3f67-9e4e-5934-8f3f-686812946432"
                                                    << "4a5c3f67-9e4e-5934-8f3f-686812946432";
        QTest::newRow("id with a long digit run") << "CA20240611000123"
                                                  << "CA…0123";
        QTest::newRow("a bridge id with a number") << "cust-9876543210"
                                                   << "cust-…3210";
        // Separators between digits do not end a run: 919-812-345-670 counts as twelve digits and
        // becomes …5670. The hyphen behind cust comes before the first digit and stays.
        QTest::newRow("a grouped number inside") << "cust-919-812-345-670"
                                                 << "cust-…5670";
        // A letter does end a run, so the two numbers are cut one by one and the b between them is
        // kept.
        QTest::newRow("two numbers") << "a4111111111111111b9876543210"
                                     << "a…1111b…3210";
        QTest::newRow("a number grouped by underscores") << "cust_987_654_3210"
                                                         << "cust_…3210";
        QTest::newRow("a number grouped by a colon") << "98765:43210"
                                                     << "…3210";
        // Several separators in a row, even of different kinds, still join the digits on either
        // side. Otherwise doubled marks would split a number into pieces short enough to be shown.
        QTest::newRow("a number grouped by runs of separators") << "ref:919..812__345::670"
                                                                << "ref:…5670";
        QTest::newRow("protocol word") << "in-progress"
                                       << "in-progress";
        QTest::newRow("digits alone") << "919812345670"
                                      << "…5670";
        // The tel: in front is dropped together with the leading digits, whereas ref: in the row
        // above is kept.
        QTest::newRow("digits behind a scheme") << "tel:15550100199"
                                                << "…0199";
        // Six digits are too few to be taken for a phone or card number.
        QTest::newRow("short number stays") << "123456"
                                            << "123456";
        QTest::newRow("a name") << "Sunita Iyer"
                                << "<11 chars>";
        QTest::newRow("an address") << "a@x.io"
                                    << "<6 chars>";
        // The plus sign is not part of a token's shape, so the whole text becomes a length. The
        // same digits without it, as in "digits alone", show their last four.
        QTest::newRow("international number") << "+919812345670"
                                              << "<13 chars>";
        // The length is 11 + 1. In a regular expression $ also matches before a final line feed,
        // so a check that relied on it would let this text through; the whole text has to match.
        QTest::newRow("a word and a line feed") << "in-progress\n"
                                                << "<12 chars>";
        QTest::newRow("empty") << ""
                               << "";
    }

    void logToken()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::logToken(text), shown);
    }

    // An id a server chose shows only in a shape that cannot carry a name, an address or a number.
    void logId_data()
    {
        // logId() is stricter than logToken(). Apart from UUIDs and plain numbers it wants a known
        // prefix with a generated part behind it, so cust-9876543210, which logToken() shows as
        // cust-…3210, is a mere length here.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("uuid") << "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"
                              << "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10";
        QTest::newRow("a generated id") << "cl-3a9f0c21b7d4"
                                        << "cl-3a9f0c21b7d4";
        QTest::newRow("a generated id in capitals") << "CONN_5E0F19A2C4D8"
                                                    << "CONN_5E0F19A2C4D8";
        // A known prefix does not exempt what follows it: ten digits in a row are cut even though
        // they would also pass as hexadecimal.
        QTest::newRow("a number in a generated id") << "cl-9876543210"
                                                    << "cl-…3210";
        QTest::newRow("a number behind a prefix of no generated id") << "cust-9876543210"
                                                                     << "<15 chars>";
        QTest::newRow("card digits") << "4111111111111111"
                                     << "…1111";
        QTest::newRow("a name") << "meenakshi-venkataraman"
                                << "<22 chars>";
        QTest::newRow("a name in capitals") << "SUNITA_IYER"
                                            << "<11 chars>";
        QTest::newRow("a name behind a prefix") << "cust-sunita"
                                                << "<11 chars>";
        QTest::newRow("a line's id") << "ln-0f3a9b2c4d5e"
                                     << "ln-0f3a9b2c4d5e";
        QTest::newRow("a leg's id") << "leg-3f6c1a52"
                                    << "leg-3f6c1a52";
        // The part behind the hyphen looks generated, but ravi is not a known prefix. Accepting
        // any word there would let a name into the log.
        QTest::newRow("a name as the prefix") << "ravi-0a1b2c"
                                              << "<11 chars>";
        QTest::newRow("a name in capitals as the prefix") << "JOHN_5E0F19A2C4D8"
                                                          << "<17 chars>";
        // Ten letters from a to f are valid hexadecimal and still form a readable word, so
        // hexadecimal characters alone do not make an id.
        QTest::newRow("a name of hexadecimal letters") << "fadeddecaf"
                                                       << "<10 chars>";
        QTest::newRow("an address") << "meenakshi.v@example.org"
                                    << "<23 chars>";
        QTest::newRow("a uuid and a line feed") << "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10\n"
                                                << "<37 chars>";
        QTest::newRow("empty") << ""
                               << "";
    }

    void logId()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::logId(text), shown);
    }

    // A URL a server chose: what is the client's own (the URL it asked for, its endpoints as the
    // environment sets them, the paths it asks for there, the loopback address, the port) stays;
    // a host or a path of the server's choosing, an IP address among them, shows as its length.
    void logUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        // The query and the fragment are dropped even from the very URL that was asked for, as a
        // token may stand there.
        QTest::newRow("the URL asked for") << "https://bridge.example:8443/webrtc/offer?token=x#f"
                                           << "https://bridge.example:8443/webrtc/offer"
                                           << "https://bridge.example:8443/webrtc/offer";
        // The path is measured as a whole, decoded and without its leading slash: 7 for "webrtc/",
        // 9 and 12 for the two words and 1 for the blank that %20 stands for make 29.
        QTest::newRow("a path on the same host")
            << "https://bridge.example:8443/webrtc/Meenakshi%20Venkataraman"
            << "https://bridge.example:8443/webrtc/offer"
            << "https://bridge.example:8443/<29 chars>";
        // Host and path are judged separately. The host is another one and becomes its length,
        // while the path equals the one asked for and stays.
        QTest::newRow("another host") << "https://meenakshi.venkataraman.example/webrtc/offer"
                                      << "https://bridge.example/webrtc/offer"
                                      << "https://<30 chars>/webrtc/offer";
        // Everything before the @ is user info and disappears without a trace. The 11 characters
        // are those of example.org alone.
        QTest::newRow("an address as user info") << "https://meenakshi.v@example.org/webrtc/offer"
                                                 << "https://bridge.example/webrtc/offer"
                                                 << "https://<11 chars>/webrtc/offer";
        QTest::newRow("the loopback address") << "http://127.0.0.1:8080/x/9876543210"
                                              << "http://127.0.0.1:8080/webrtc/offer"
                                              << "http://127.0.0.1:8080/<12 chars>";
        QTest::newRow("the IPv6 loopback address") << "http://[::1]:8080/webrtc/relocated"
                                                   << ""
                                                   << "http://[::1]:8080/<16 chars>";
        QTest::newRow("an IPv4 address of a number") << "http://91.98.123.45/webrtc/offer"
                                                     << "http://bridge.example/webrtc/offer"
                                                     << "http://<12 chars>/webrtc/offer";
        // The length counts the address without its brackets, and the brackets go with it:
        // 9198:1234:5670:: has 16 characters. The port is kept beside it.
        QTest::newRow("an IPv6 address of a number") << "http://[9198:1234:5670::]:8080/webrtc/offer"
                                                     << "http://bridge.example:8080/webrtc/offer"
                                                     << "http://<16 chars>:8080/webrtc/offer";
        QTest::newRow("an IPv6 address elsewhere") << "http://[2001:db8::5]/x"
                                                   << ""
                                                   << "http://<11 chars>/<1 chars>";
        QTest::newRow("the bridge as the environment sets it") << "https://media.test/webrtc/line"
                                                               << ""
                                                               << "https://media.test/webrtc/line";
        QTest::newRow("the routing service as the environment sets it")
            << "https://routing.test:8443/heartbeat_ack"
            << ""
            << "https://routing.test:8443/heartbeat_ack";
        QTest::newRow("a path below the call-control base")
            << "http://127.0.0.1:8080/callctl/orvix/merge-into-call"
            << ""
            << "http://127.0.0.1:8080/callctl/orvix/merge-into-call";
        // A known beginning and a known ending are not enough, since a name could stand between
        // them. The path has to match as a whole, and so all 41 characters of it are hidden.
        QTest::newRow("a name below the call-control base")
            << "http://127.0.0.1:8080/callctl/sunita-iyer/orvix/merge-into-call"
            << ""
            << "http://127.0.0.1:8080/<41 chars>";
        QTest::newRow("the client's endpoint") << "https://api.orvix.example/v1/graphql"
                                               << ""
                                               << "https://api.orvix.example/v1/graphql";
        // A scheme the client does not use could itself be a name, so nothing of this URL is
        // shown, not even its scheme.
        QTest::newRow("another scheme") << "sunita://iyer/x"
                                        << ""
                                        << "<15 chars>";
        QTest::newRow("no path") << "https://sunita.example"
                                 << ""
                                 << "https://<14 chars>";
    }

    void logUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        // An empty asked column gives an empty QUrl, meaning that no request URL is known. What
        // stays then rests on the configured endpoints and the loopback address.
        QCOMPARE(::logUrl(QUrl(url), QUrl(asked)), shown);
    }

    // The network layer's text of a request whose URL is known: a redirect's path, or a text
    // naming another host, is not the client's own.
    void logErrorOfAnAskedUrl_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        // A private address that is not the loopback one, so it may stay only because it belongs
        // to the URL asked for. Without that URL, logError_data() expects such an address to be
        // hidden.
        const QString bridge = QStringLiteral("http://10.0.0.5:8080/webrtc/offers");
        QTest::newRow("the URL asked for")
            << "Error transferring http://10.0.0.5:8080/webrtc/offers - server replied: Not Found" << bridge
            << "Error transferring http://10.0.0.5:8080/webrtc/offers - server replied: Not Found";
        // The host and the port are those asked for and stay. The path is not, and its length is 7
        // for "webrtc/" plus 23 for the address, 30 in all.
        QTest::newRow("a redirect's path")
            << "Error transferring http://10.0.0.5:8080/webrtc/meenakshi.v@example.org - server replied: Not "
               "Found"
            << bridge << "Error transferring http://10.0.0.5:8080/<30 chars> - server replied: Not Found";
        QTest::newRow("a redirect to an address of a number")
            << "Error transferring http://91.98.123.45:8080/webrtc/offers - server replied: Not Found"
            << bridge
            << "Error transferring http://<12 chars>:8080/webrtc/offers - server replied: Not Found";
        // No URL is given here, so the host and the path are recognised from the configured
        // routing service. The query with the client's id is cut off all the same.
        QTest::newRow("a path of the routing service")
            << "Error transferring https://routing.test:8443/set_availability?client_id=c - server replied: "
               "Not Found"
            << ""
            << "Error transferring https://routing.test:8443/set_availability - server replied: Not Found";
        QTest::newRow("the host asked for not found") << "Host bridge.example not found"
                                                      << "https://bridge.example/x"
                                                      << "Host bridge.example not found";
        QTest::newRow("the address asked for not found")
            << "Host 10.0.0.5 not found" << bridge << "Host 10.0.0.5 not found";
        QTest::newRow("another host not found") << "Host meenakshi.example not found"
                                                << "https://bridge.example/x"
                                                << "Host <17 chars> not found";
        QTest::newRow("another address not found")
            << "Host 91.98.123.45 not found" << bridge << "Host <12 chars> not found";
    }

    void logErrorOfAnAskedUrl()
    {
        QFETCH(QString, error);
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        QCOMPARE(::logError(error, QUrl(asked)), shown);
    }

    // Header lines a server sent (a gRPC-web trailer): a status number stays, every other value
    // shows as its length, and a header the client does not know by its length as a whole.
    void logHeaders_data()
    {
        // The lines of the block are joined by single blanks, so the result fits on one log line.
        // Line ends may be CRLF or a bare line feed.
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("shown");
        QTest::newRow("status and message") << "grpc-status:13\r\ngrpc-message:Customer Meenakshi "
                                               "meenakshi.v@example.org 4111111111111111\r\n"
                                            << "grpc-status:13 grpc-message:<59 chars>";
        // A header's name is compared without regard to case but shown as it came, and the blanks
        // in front of its value are dropped.
        QTest::newRow("capitals and blanks") << "GRPC-STATUS: 9\r\n"
                                             << "GRPC-STATUS:9";
        // Being numeric is not enough for a status: ten digits could be a phone number.
        QTest::newRow("a status that is no number") << "grpc-status:9876543210"
                                                    << "grpc-status:<10 chars>";
        // An unknown header's name is chosen by the server as well, so name, colon and value are
        // measured together: 11 + 1 + 12 = 24. The empty line in between adds nothing to the
        // output.
        QTest::newRow("a header of the server's own") << "x-meenakshi:venkataraman\n\nno colon"
                                                      << "<24 chars> <8 chars>";
        QTest::newRow("empty") << ""
                               << "";
    }

    void logHeaders()
    {
        QFETCH(QString, block);
        QFETCH(QString, shown);
        QCOMPARE(::logHeaders(block), shown);
    }

    // A failure's code shows as it came when it is one the client knows; a name in its place,
    // in whatever case and with whatever separators, does not, nor does an unknown code.
    void logCode_data()
    {
        // A row says only whether the code is kept; logCode() works out the expected text from
        // that. Knowledge of the code decides and not its look: "timeout" stays, while "Timeout"
        // is hidden.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        for (const char* code :
            { "already_answered", "unsupported_language", "validation-failed", "constraint-violation",
                "invalid-jwt", "postgres-error", "BAD_USER_INPUT", "PERMISSION_DENIED", "PGRST116", "23505",
                "22P02", "P0001", "404", "timeout", "UNAUTHENTICATED", "FORBIDDEN", "not-exists",
                "DEADLINE_EXCEEDED", "HV00B", "2BP01", "0A000", "XX000", "F0001", "40P01", "3D000", "0LP01" })
            QTest::newRow(code) << QString::fromLatin1(code) << true;
        // An empty code stays empty and does not turn into "<0 chars>".
        QTest::newRow("empty") << QString() << true;
        for (const char* name : { "Meenakshi", "meenakshi", "MEENAKSHI", "customer_Sunita_Iyer_dnc",
                 "SunitaIyer", "Sunita-Iyer", "Iyer42", "Sunita Iyer", "sunita@x.example.com",
                 "tel:15550100199", "919-812-345-670", "Timeout", "customer_sunita_iyer_dnc", "priya-sharma",
                 "SUNITA_IYER", "meenakshi.iyer", "SUNITA42", "IYER1", "assist.answer", "grpc:unavailable",
                 // A name in the shape of an SQLSTATE: no class of PostgreSQL's, or letters after it.
                 "2JOHN", "0RAVI", "22ANA", "P0ALI", "42AMY" })
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        // A line feed after a code is no longer the code.
        QTest::newRow("a number and a line feed") << QStringLiteral("993\n") << false;
        QTest::newRow("a code and a line feed") << QStringLiteral("already_answered\n") << false;
    }

    void logCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, kept);
        // A code that is not kept must show as its exact length, so "Meenakshi" has to give "<9
        // chars>".
        QCOMPARE(::logCode(text), kept ? text : QStringLiteral("<%1 chars>").arg(text.size()));
    }

    // A server's or the bridge's words never reach the log: only the network layer's and the
    // client's own fixed texts stay.
    void logError_data()
    {
        // logError() takes a text apart by the forms it knows, such as a transfer error, a host
        // not found or a reply body at the end, and hides just the parts it can't account for. A
        // text of no known form becomes one length.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("reply body as its length")
            << "Error transferring http://127.0.0.1:8080/callctl/orvix/merge-into-call - server replied: "
               "Internal Server Error [HTTP 500: {\"detail\":\"Sunita Iyer is busy\"}]"
            << "Error transferring http://127.0.0.1:8080/callctl/orvix/merge-into-call - server replied: "
               "Internal Server Error [HTTP 500: <32 chars>]";
        // The paths the client asks for below its endpoints are its own too.
        QTest::newRow("the status webhook")
            << "Error transferring http://127.0.0.1:8080/callctl/orvix/sip-direct-webhook - server replied: "
               "Bad Gateway"
            << "Error transferring http://127.0.0.1:8080/callctl/orvix/sip-direct-webhook - server replied: "
               "Bad Gateway";
        QTest::newRow("the campaign service's tokens")
            << "Error transferring https://campaign.orvix.example/rbac_client_tokens - server replied: "
               "Forbidden"
            << "Error transferring https://campaign.orvix.example/rbac_client_tokens - server replied: "
               "Forbidden";
        // The body reaches to the last bracket of the text. Ending it at the first one, behind
        // "up", would leave " down</html>]" in the log. The words in front of it are measured
        // separately.
        QTest::newRow("body with brackets and lines") << "Server error [HTTP 502: <html>\n[up] down</html>]"
                                                      << "<12 chars> [HTTP 502: <23 chars>]";
        QTest::newRow("a name, an address and card digits")
            << "db down for Sunita Iyer sunita@x.example.com card …1111"
            << "<55 chars>";
        QTest::newRow("a name in a refusal") << "Customer Sunita Iyer is on the DNC list"
                                             << "<39 chars>";
        // The words after "server replied: " come from the server, so they are kept only if they
        // are a usual reason phrase, such as Not Found in the rows below.
        QTest::newRow("a reason phrase of the server's own and a query")
            << "Error transferring https://api.orvix.example/v1/graphql?phone=919812345670 - server replied: "
               "Sunita Iyer"
            << "Error transferring https://api.orvix.example/v1/graphql - server replied: <11 chars>";
        // Without the URL it asked for, the client knows its endpoints' hosts and paths only:
        // anything else in the network layer's text may be a server's (a redirect's, or a text
        // that only looks like the network layer's).
        QTest::newRow("a path a server chose")
            << "Error transferring https://api.orvix.example/v1/Sunita_Iyer_9876543210 - server replied: "
               "Not Found"
            << "Error transferring https://api.orvix.example/<25 chars> - server replied: Not Found";
        QTest::newRow("a host a server chose")
            << "Error transferring https://sunita.iyer.example/v1/graphql - server replied: Not Found"
            << "Error transferring https://<19 chars>/v1/graphql - server replied: Not Found";
        QTest::newRow("user info")
            << "Error transferring https://a:b@api.orvix.example/v1/graphql - server replied: Gone"
            << "Error transferring https://api.orvix.example/v1/graphql - server replied: Gone";
        QTest::newRow("a scheme of no transfer")
            << "Error transferring sunita://iyer/x - server replied: Not Found"
            << "Error transferring <15 chars> - server replied: Not Found";
        // The bracket is taken for a reply body only behind a real HTTP status. Ten digits are
        // none, so the whole text of 22 characters is hidden along with the number.
        QTest::newRow("a reply body of no HTTP status") << "x [HTTP 9876543210: y]"
                                                        << "<22 chars>";
        QTest::newRow("the client's own text") << "The server did not answer in time."
                                               << "The server did not answer in time.";
        QTest::newRow("the client's own text with a status")
            << "The server's reply was not understood (HTTP 200, not JSON)."
            << "The server's reply was not understood (HTTP 200, not JSON).";
        // The status is the one part of this fixed text that may vary, and it must be a number.
        // With a word in its place the text is no longer the client's own.
        QTest::newRow("that text with more than a status")
            << "The server's reply was not understood (HTTP Sunita, not JSON)."
            << "<62 chars>";
        QTest::newRow("the network layer's") << "Connection refused"
                                             << "Connection refused";
        QTest::newRow("the client's own host not found") << "Host api.orvix.example not found"
                                                         << "Host api.orvix.example not found";
        QTest::newRow("another host not found") << "Host api.example.com not found"
                                                << "Host <15 chars> not found";
        QTest::newRow("a host named by a number") << "Host 9876543210 not found"
                                                  << "Host <10 chars> not found";
        QTest::newRow("a host named after a customer") << "Host meenakshi.iyer not found"
                                                       << "Host <14 chars> not found";
        // An address may be made of a customer's number: only the loopback one is the client's.
        QTest::newRow("an address not found") << "Host 10.1.2.3 not found"
                                              << "Host <8 chars> not found";
        QTest::newRow("an address of a number not found") << "Host 91.98.123.45 not found"
                                                          << "Host <12 chars> not found";
        QTest::newRow("an IPv6 address of a number not found") << "Host 9198:1234:5670:: not found"
                                                               << "Host <16 chars> not found";
        QTest::newRow("the loopback address not found") << "Host 127.0.0.1 not found"
                                                        << "Host 127.0.0.1 not found";
        QTest::newRow("the bridge as the environment sets it not found") << "Host media.test not found"
                                                                         << "Host media.test not found";
        // A line feed after the network layer's own words makes them a server's text.
        QTest::newRow("a host not found and a line feed") << "Host api.orvix.example not found\n"
                                                          << "<33 chars>";
        QTest::newRow("a fixed text and a line feed") << "Connection refused\n"
                                                      << "<19 chars>";
        // The line feed becomes part of the reason phrase, 9 + 1 = 10 characters, and makes it an
        // unknown one. The URL in front is judged on its own and stays.
        QTest::newRow("a transfer and a line feed")
            << "Error transferring https://api.orvix.example/v1/graphql - server replied: Not Found\n"
            << "Error transferring https://api.orvix.example/v1/graphql - server replied: <10 chars>";
        QTest::newRow("empty") << ""
                               << "";
    }

    void logError()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        // The asked URL is left to its default, unlike in logErrorOfAnAskedUrl().
        QCOMPARE(::logError(error), shown);
    }

    // logFailure() puts a failure on one line: the text by the rules of logError(), then the
    // status and, if there is one, the code by the rules of logCode().
    void logFailure_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend refusal")
            << "Customer Sunita Iyer is on the DNC list" << 200 << "validation-failed"
            << "<39 chars> (HTTP 200, code validation-failed)";
        QTest::newRow("server failing") << "database unavailable" << 503 << ""
                                        << "<20 chars> (HTTP 503)";
        // Status 0 means that no HTTP answer came, and this is said in words so that it can't be
        // read as a status.
        QTest::newRow("no answer") << "Connection refused" << 0 << ""
                                   << "Connection refused (no HTTP answer)";
        // With no text the line starts at the bracket, without a blank in front of it.
        QTest::newRow("no text") << "" << 200 << ""
                                 << "(HTTP 200)";
        QTest::newRow("a code that is no word") << "x" << 400 << "Sunita Iyer"
                                                << "<1 chars> (HTTP 400, code <11 chars>)";
        QTest::newRow("a name as the code") << "x" << 400 << "Meenakshi"
                                            << "<1 chars> (HTTP 400, code <9 chars>)";
        QTest::newRow("an upper-case code") << "x" << 200 << "BAD_USER_INPUT"
                                            << "<1 chars> (HTTP 200, code BAD_USER_INPUT)";
    }

    void logFailure()
    {
        QFETCH(QString, error);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(::logFailure(error, status, code), shown);
    }

    // Keys, ids and the protocol's words the client knows stay, so the line still says what came;
    // data does not, nor a name where an id or a word should stand.
    void logJson_data()
    {
        // QJsonObject keeps its keys sorted, so the expected texts list them alphabetically and
        // not in the order of the message.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("status event") << QByteArray(R"({"event":"callStatus","data":{"status":"Busy"}})")
                                      << R"({"data":{"status":"Busy"},"event":"callStatus"})";
        QTest::newRow("ids survive") << QByteArray(R"({"event":"peerJoined","client_id":"CA20240611000123"})")
                                     << R"({"client_id":"CA…0123","event":"peerJoined"})";
        // Lengths are those of the decoded values: the \n in the note is one character, so "a\nb"
        // has 3. The phone number stands under a key that is no id, and so not even its last
        // digits show.
        QTest::newRow("customer data as lengths")
            << QByteArray(R"({"event":"x","customer":"Sunita Iyer","phone":"+919812345670","note":"a\nb"})")
            << R"({"customer":"<11 chars>","event":"<1 chars>","note":"<3 chars>","phone":"<13 chars>"})";
        // The key decides what becomes of the same digits: as an id they keep their last four, as
        // an event they are only a length. The unquoted number also turns into a string, since
        // "…5670" is not valid as a JSON number.
        QTest::newRow("a number in an id or a word")
            << QByteArray(R"({"event":"919812345670","caller_id":919812345670})")
            << R"({"caller_id":"…5670","event":"<12 chars>"})";
        QTest::newRow("a name in an id and in a status")
            << QByteArray(R"({"customer_id":"priya-sharma","status":"SUNITA_IYER"})")
            << R"({"customer_id":"<12 chars>","status":"<11 chars>"})";
        QTest::newRow("a name as the event")
            << QByteArray(R"({"event":"meenakshi.iyer","callId":"ravi-0a1b2c"})")
            << R"({"callId":"<11 chars>","event":"<14 chars>"})";
        QTest::newRow("a known word in capitals")
            << QByteArray(R"({"status":"BUSY","kind":"busy"})") << R"({"kind":"busy","status":"BUSY"})";
        // Keys are redacted too, because a server can use data as a key. Digits grouped by
        // underscores are joined as they are in logToken().
        QTest::newRow("a number in a key")
            << QByteArray(R"({"cust_919_812_345_670":true})") << R"({"cust_…5670":true})";
        // Small numbers, flags and null keep their JSON type, while the sixteen digits become the
        // string "<number>". Lists and the objects in them go through the same rules, so the id
        // and the quote inside items are measured as well.
        QTest::newRow("numbers, flags and nesting")
            << QByteArray(
                   R"({"speaker":1,"at":12.5,"is_final":true,"x":null,"card":4111111111111111,"items":[{"id":"a","quote":"hi"}]})")
            << R"({"at":12.5,"card":"<number>","is_final":true,"items":[{"id":"<1 chars>","quote":"<2 chars>"}],"speaker":1,"x":null})";
        // already_answered is not in the word list that logJson() passes below. It stays because
        // it is a known failure code, and the nested reason shows that the same test applies at
        // any depth.
        QTest::newRow("a reason: a code, or a name")
            << QByteArray(R"({"event":"error","reason":"already_answered","data":{"reason":"Meenakshi"}})")
            << R"({"data":{"reason":"<9 chars>"},"event":"error","reason":"already_answered"})";
        QTest::newRow("a key that is data")
            << QByteArray(R"({"Sunita Iyer":true})") << R"({"<11 chars>":true})";
    }

    void logJson()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        // Words the caller allows as values. They match in any case, so "busy" here also lets
        // through the "Busy" and "BUSY" of the rows above, each shown as it came.
        const QStringList words { QStringLiteral("callStatus"), QStringLiteral("peerJoined"),
            QStringLiteral("error"), QStringLiteral("busy") };
        // Text that is not valid JSON would give an empty object, so a mistyped message fails the
        // comparison.
        QCOMPARE(::logJson(QJsonDocument::fromJson(message).object(), words), shown);
    }

    // Four threads write 500 lines each through one writer. Any mixing of two lines, or a lost
    // one, shows up as a wrong number of lines or a line of the wrong shape.
    void concurrentWritersNeverInterleave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orvixdialer-debug.log"));
        LogWriter w(path);
        constexpr int kThreads = 4;
        constexpr int kLines = 500;
        QList<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The writer is captured by reference because it must be the same one for all the
            // threads. The number is captured by value, since the loop changes t while the threads
            // are running.
            threads << QThread::create([&w, t] {
                writeLines(w, kLines, QStringLiteral("[T%1] %2").arg(t).arg(QString(200, QLatin1Char('x'))));
            });
            threads.last()->start();
        }
        for (QThread* t : threads) {
            // The thread must have finished before it is deleted, as destroying a running QThread
            // ends the program. QThread::create() leaves the deletion to the caller.
            QVERIFY(t->wait(30000));
            delete t;
        }
        // Each line has 19 + 8 + 5 + 200 + 1 = 233 bytes, about 466,000 in all. The count needs
        // them all in one file: a rotation on the way would move the earlier lines to .1.
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), kThreads * kLines + 1); // the last split part is empty
        // The pattern covers the line from end to end and asks for exactly 200 x, so a line cut
        // short or run into another can't match. T\d allows for one digit, enough for up to ten
        // threads.
        const QRegularExpression shape(QStringLiteral(R"(^\S{19} \[INFO\] \[T\d\] x{200}$)"));
        for (int i = 0; i < kThreads * kLines; ++i)
            QVERIFY2(shape.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
    }
};

// Makes a main() with a QCoreApplication, so the tests need no display. The .moc file is included
// below because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in
// the same file.
QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_LogWriter.moc"
