// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTemporaryDir>
#include <QTest>

#include "FileIo.h"
#include "TestEnv.h"

Q_DECLARE_METATYPE(QList<QStringList>)

namespace {
QList<QStringList> rowsOf(const QVariantList& parsed)
{
    QList<QStringList> rows;
    for (const QVariant& r : parsed)
        rows << r.toStringList();
    return rows;
}

QString choose(const QString& path)
{
    return path;
}
} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    void chooseFile(FileIo& io, const QString& path)
    {
        const auto chooser = [path](const QString&, const QString&, const QString&) { return choose(path); };
        io.setChoosers(chooser, chooser);
    }

private slots:
    void initTestCase() { TestEnv::isolate(); }

    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("CRLF line ends") << "a,b\r\nc" << QList<QStringList> { { "a", "b" }, { "c" } };
        QTest::newRow("quoted comma, doubled quote, line feed")
            << "\"x, \"\"y\"\"\nz\",2\n"
            << QList<QStringList> { { "x, \"y\"\nz", "2" } };
        QTest::newRow("quote in the middle of a cell") << "a\"b,c\"d" << QList<QStringList> { { "ab,cd" } };
        QTest::newRow("blank rows dropped, blanks kept in a live row")
            << "a\n,,\n  , \n, x ,\n"
            << QList<QStringList> { { "a" }, { "", " x ", "" } };
        QTest::newRow("header only") << "name,phone" << QList<QStringList> { { "name", "phone" } };
        QTest::newRow("trailing empty line") << "a\n\n" << QList<QStringList> { { "a" } };
        QTest::newRow("empty fields") << "a,,c" << QList<QStringList> { { "a", "", "c" } };
        QTest::newRow("unterminated quote runs to the end")
            << "a,\"b\nc" << QList<QStringList> { { "a", "b\nc" } };
        QTest::newRow("semicolons and tabs are text") << "a;b\tc" << QList<QStringList> { { "a;b\tc" } };
        QTest::newRow("empty") << "" << QList<QStringList>();
        QTest::newRow("leading byte-order mark") << QString(QChar(0xFEFF))
                + "name,phone\nAsha,1" << QList<QStringList> { { "name", "phone" }, { "Asha", "1" } };
    }

    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(rowsOf(FileIo::parseCsv(text)), rows);
    }

    void csvEscape_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "Asha Verma"
                               << "Asha Verma";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks alone") << " x "
                                      << " x ";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quotes doubled") << "say \"hi\""
                                        << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                                 << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+919800000001"
                              << "'+919800000001";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\"";
        QTest::newRow("sign inside is fine") << "a=b"
                                             << "a=b";
    }

    void csvEscape()
    {
        QFETCH(QString, field);
        QFETCH(QString, cell);
        QCOMPARE(FileIo::csvEscape(field), cell);
    }

    void openRespectsTheSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("at the limit") << FileIo::kReadLimit << "";
        QTest::newRow("one byte over")
            << FileIo::kReadLimit + 1 << "That file is 8 MB. Imports are limited to 8 MB.";
    }

    void openRespectsTheSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(QStringLiteral("big.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(size, 'a'));
        }
        FileIo io;
        chooseFile(io, path);
        const QString text = io.openTextFile(QStringLiteral("Import"), QString());
        QCOMPARE(io.lastError(), error);
        QCOMPARE(text.size(), error.isEmpty() ? size : 0);
    }

    void openReadsUtf8WithoutBomAndCrlf()
    {
        const QString path = m_dir.filePath(QStringLiteral("contacts.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBFname,city\r\nZo\xC3\xAB,M\xC3\xBCnchen\r\n");
        }
        FileIo io;
        chooseFile(io, path);
        QCOMPARE(io.openTextFile(QString(), QString()), QString::fromUtf8("name,city\nZoë,München\n"));
        QVERIFY(!io.lastWasCancelled());
    }

    void cancelIsNotAFailure()
    {
        FileIo io;
        chooseFile(io, QString());
        QVERIFY(io.openTextFile(QString(), QString()).isEmpty());
        QVERIFY(io.lastWasCancelled());
        QVERIFY(io.lastError().isEmpty());
        QVERIFY(
            io.saveTextFile(QString(), QStringLiteral("x.csv"), QString(), QStringLiteral("x")).isEmpty());
        QVERIFY(io.lastWasCancelled());
    }

    void saveWritesBomAndText()
    {
        const QString path = m_dir.filePath(QStringLiteral("export.csv"));
        FileIo io;
        QString startPath;
        io.setChoosers(nullptr, [&](const QString&, const QString& start, const QString&) {
            startPath = start;
            return path;
        });
        QCOMPARE(io.saveTextFile(QStringLiteral("Export"), QStringLiteral("dispositions.csv"), QString(),
                     QStringLiteral("key,count\nsale,3\n")),
            path);
        QVERIFY(startPath.endsWith(QLatin1String("/dispositions.csv")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBFkey,count\nsale,3\n"));
    }

    void saveEmptyTextStillHasBom()
    {
        const QString path = m_dir.filePath(QStringLiteral("empty.csv"));
        FileIo io;
        chooseFile(io, path);
        QCOMPARE(io.saveTextFile(QString(), QStringLiteral("empty.csv"), QString(), QString()), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"));
    }

    void saveFailureIsReported()
    {
        FileIo io;
        chooseFile(io, m_dir.filePath(QStringLiteral("no/such/dir/x.csv")));
        QVERIFY(
            io.saveTextFile(QString(), QStringLiteral("x.csv"), QString(), QStringLiteral("x")).isEmpty());
        QVERIFY(io.lastError().startsWith(QLatin1String("Could not write that file: ")));
        QVERIFY(!io.lastWasCancelled());
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_FileIo.moc"
