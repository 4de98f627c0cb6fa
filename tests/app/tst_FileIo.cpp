// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "ContactCsvMapper.h"
#include "FileIo.h"
#include "TestEnv.h"
#include "TestWaits.h"

// Exercises FileIo and the contact import against real files: parsing and escaping CSV, opening
// text within limits of size, file kind and encoding, reading contacts, and saving. Choosers that
// return a fixed path take the place of file dialogs, so a test writes a file, points a FileIo at
// it and calls the method a screen would. Outcomes come back as the returned text or path together
// with lastError() and lastWasCancelled(), while contact imports answer later through the
// contactsRead signal. The tests share one temporary folder.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {
// Turns the parser's list of variants into typed rows, so that QCOMPARE compares cell by cell with
// the expected table.
QList<QStringList> rowsOf(const QVariantList& parsed)
{
    QList<QStringList> rows;
    for (const QVariant& r : parsed)
        rows << r.toStringList();
    return rows;
}

// What a spreadsheet passes over before it looks for a formula: blanks of any kind, invisible
// characters and quotes (a tab or carriage return is itself read as the start of one).
bool passedOver(QChar c)
{
    // This test has to come first: isSpace() is true for a tab and a carriage return as well, and
    // skipping them would hide from the caller two characters it must reject at the start of a
    // field.
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r'))
        return false;
    // The Other_Format category takes in what isSpace() does not count as a blank, such as the
    // zero-width space U+200B, the word joiner U+2060 and the byte-order mark U+FEFF.
    return c == QLatin1Char('"') || c.isSpace() || c.category() == QChar::Other_Format;
}

QString choose(const QString& path)
{
    return path;
}
} // namespace

// The folder is shared and file names are used again from row to row (encoded.csv, import.csv,
// big.csv), so writers truncate what is there, and a pipe or link is removed before it is made
// anew.
class TestFileIo : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Installs the same answer for opening and for saving, whatever title, start path or filter is
    // passed. An empty path plays the part of a dialog the user cancelled. The path is captured by
    // value, so the chooser stays valid after this call, and calling again replaces it.
    void chooseFile(FileIo& io, const QString& path)
    {
        const auto chooser = [path](const QString&, const QString&, const QString&) { return choose(path); };
        io.setChoosers(chooser, chooser);
    }

    /// The path of a file `name` in the test's folder holding `bytes`; empty when it cannot be
    /// written.
    QString fileWith(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // A short write counts as a failure too, so a test never goes on with half its bytes. The
        // file closes as the function returns, which flushes it before the caller reads the path.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase() { TestEnv::isolate(); }

    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("CRLF line ends") << "a,b\r\nc" << QList<QStringList> { { "a", "b" }, { "c" } };
        // A line feed inside quotes belongs to the cell: the two lines of input make one row with
        // the cells x, "y"⏎z and 2.
        QTest::newRow("quoted comma, doubled quote, line feed")
            << "\"x, \"\"y\"\"\nz\",2\n"
            << QList<QStringList> { { "x, \"y\"\nz", "2" } };
        // A quote opens a quoted cell only as the cell's first character. Here both quotes come
        // after a letter, so the comma between them still separates.
        QTest::newRow("quote in the middle of a cell is text")
            << "a\"b,c\"d" << QList<QStringList> { { "a\"b", "c\"d" } };
        // If the inch mark opened a quoted cell, the comma, the number and the whole of Bob's row
        // would be swallowed into the first cell.
        QTest::newRow("stray inch mark keeps the following rows")
            << "Desk 5\" screen,981\nBob,982\n"
            << QList<QStringList> { { "Desk 5\" screen", "981" }, { "Bob", "982" } };
        // The closing quote ends the quoting but not the cell: a is followed by b, giving ab, and
        // the next comma separates as usual.
        QTest::newRow("text after a closing quote joins the cell")
            << "\"a\"b,c" << QList<QStringList> { { "ab", "c" } };
        // The blank is the cell's first character, so the quote after it opens nothing and the
        // comma splits the text into two cells, each keeping its quote.
        QTest::newRow("quote after a leading blank is text")
            << " \"a,b\"" << QList<QStringList> { { " \"a", "b\"" } };
        QTest::newRow("quote opening a later cell and row")
            << "x,\"1,2\"\n\"y\nz\",3" << QList<QStringList> { { "x", "1,2" }, { "y\nz", "3" } };
        // The second line has three empty cells and the third has two of blanks alone, so both
        // rows go. The last has text in its middle cell, so its empty cells stay and " x " is not
        // trimmed.
        QTest::newRow("blank rows dropped, blanks kept in a live row")
            << "a\n,,\n  , \n, x ,\n"
            << QList<QStringList> { { "a" }, { "", " x ", "" } };
        QTest::newRow("header only") << "name,phone" << QList<QStringList> { { "name", "phone" } };
        QTest::newRow("trailing empty line") << "a\n\n" << QList<QStringList> { { "a" } };
        QTest::newRow("empty fields") << "a,,c" << QList<QStringList> { { "a", "", "c" } };
        // A quote that never closes is no error: the rest of the input, line feed included,
        // becomes the last cell and nothing is lost.
        QTest::newRow("unterminated quote runs to the end")
            << "a,\"b\nc" << QList<QStringList> { { "a", "b\nc" } };
        QTest::newRow("semicolons and tabs are text") << "a;b\tc" << QList<QStringList> { { "a;b\tc" } };
        QTest::newRow("empty") << "" << QList<QStringList>();
        // Left in place, the mark would become part of the first header, which would then no
        // longer equal "name".
        QTest::newRow("leading byte-order mark") << QString(QChar(0xFEFF))
                + "name,phone\nAsha,1" << QList<QStringList> { { "name", "phone" }, { "Asha", "1" } };
    }

    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(rowsOf(FileIo::parseCsv(text)), rows);
    }

    // Two separate treatments meet in these rows: an apostrophe goes before a character that would
    // start a formula, and the cell is quoted when it holds a separator, a line end or a quote. A
    // field may need either, both or neither.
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
        // Both treatments at once: the apostrophe goes before the equals sign, the two inner
        // quotes are doubled, and the whole is wrapped in quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                                 << "\"'=HYPERLINK(\"\"x\"\")\"";
        // A phone number in international form begins with a formula sign, so it gets the
        // apostrophe as well, but no quotes.
        QTest::newRow("plus") << "+919800000001"
                              << "'+919800000001";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "\"'\tx\"";
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\"";
        QTest::newRow("sign inside is fine") << "a=b"
                                             << "a=b";
        // Readers that split at ";" or tabs (many locales) or ignore quotes start fields inside.
        QTest::newRow("semicolon then formula") << "Paid;=1+2"
                                                << "\"Paid;'=1+2\"";
        QTest::newRow("semicolon alone") << "a;b"
                                         << "\"a;b\"";
        // The tab follows text, so here it only separates and gets no apostrophe. The @ after it
        // would start a field for a reader that splits at tabs, and does get one.
        QTest::newRow("tab then formula") << "a\t@SUM(A1)"
                                          << "\"a\t'@SUM(A1)\"";
        QTest::newRow("comma, blank, then formula") << "a, -1"
                                                    << "\"a, '-1\"";
        // The line feed starts a new field, and the quote after it is passed over by a
        // spreadsheet. The apostrophe therefore goes after the doubled quote, right before the
        // equals sign.
        QTest::newRow("line end, quote, then formula") << "a\n\"=1\""
                                                       << "\"a\n\"\"'=1\"\"\"";
        // The tab plays two parts. After the semicolon it starts a field, so it gets an
        // apostrophe, and as a separator it starts another, so the equals sign gets its own.
        QTest::newRow("tab is a separator and a formula start") << "a;\t=1"
                                                                << "\"a;'\t'=1\"";
        // The apostrophe goes after the blank, directly before the sign, so the field's own
        // leading blank is kept. A blank does not call for quotes.
        QTest::newRow("leading blank before a formula") << " =1"
                                                        << " '=1";
        QTest::newRow("sign after a separator's text is fine") << "a;b=c"
                                                               << "\"a;b=c\"";
        // Invisible or blank characters a spreadsheet passes over before it reads a formula.
        const QList<QPair<const char*, QChar>> blanks { { "no-break space", QChar(0x00A0) },
            { "zero-width space", QChar(0x200B) }, { "ideographic space", QChar(0x3000) },
            { "vertical tab", QChar(0x000B) }, { "form feed", QChar(0x000C) },
            { "line separator", QChar(0x2028) }, { "next line", QChar(0x0085) },
            { "word joiner", QChar(0x2060) }, { "zero-width no-break space", QChar(0xFEFF) } };
        // For each of these characters the expected cell gains the apostrophe alone. None of them
        // calls for quotes, not even the vertical tab or the line separator.
        for (const auto& [name, blank] : blanks) {
            QTest::newRow(qPrintable(QStringLiteral("%1 before a formula").arg(QLatin1String(name))))
                << QString(blank) + "=1+2" << QString(blank) + "'=1+2";
            QTest::newRow(qPrintable(QStringLiteral("%1 and a blank before an @").arg(QLatin1String(name))))
                << " " + QString(blank) + "@SUM(A1)"
                << " " + QString(blank) + "'@SUM(A1)";
        }
        // The semicolon brings the quotes and starts a field. The no-break space is then passed
        // over, so the apostrophe lands before the minus.
        QTest::newRow("no-break space after a semicolon, then a formula")
            << QString("Paid;") + QChar(0x00A0) + "-1" << QString("\"Paid;") + QChar(0x00A0) + "'-1\"";
        // The letter before the blank means the field has already begun as text, so the equals
        // sign after it is harmless and the field comes out unchanged.
        QTest::newRow("a no-break space inside text stays")
            << QString("a") + QChar(0x00A0) + "=b" << QString("a") + QChar(0x00A0) + "=b";
    }

    void csvEscape()
    {
        QFETCH(QString, field);
        QFETCH(QString, cell);
        QCOMPARE(FileIo::csvEscape(field), cell);
    }

    // However a reader splits an exported row, no field it makes starts as a formula.
    void csvEscapeLeavesNoFormulaField()
    {
        // These fields mix separators, quotes and invisible blanks ahead of a sign. One plain
        // field is among them, so that an ordinary neighbour is covered too.
        const QStringList hostile { "Paid;=1+2", "x\t+1", "a,@b", "a\r\n-1", "a; \"=1\"", "\"\";=2", "\t\t=3",
            "=a;=b,=c\t=d", "ok", QString("a;") + QChar(0x3000) + QChar(0x200B) + "=1",
            QString("\v\f") + QChar(0x2028) + QChar(0x0085) + "+1", QString("\"") + QChar(0x00A0) + "\"-1" };
        QStringList cells;
        for (const QString& f : hostile)
            cells << FileIo::csvEscape(f);
        // The cells are joined as an exported row is, so the splits below also cut across the
        // borders between neighbouring cells.
        const QString row = cells.join(QLatin1Char(','));
        // One separator is tried at a time, as a reader that ignores quotes would split.
        // "Paid;=1+2" is escaped to "Paid;'=1+2" in quotes, and cut at the semicolon its second
        // piece begins with the apostrophe.
        for (const QChar split : QStringLiteral(",;\t\r\n")) {
            for (QString piece : row.split(split)) {
                // Strips what a spreadsheet would skip, so that the check below looks at the first
                // character that counts. A piece may end up empty, which is fine.
                while (!piece.isEmpty() && passedOver(piece.at(0)))
                    piece.remove(0, 1);
                QVERIFY2(piece.isEmpty() || !QStringLiteral("=+-@\t\r").contains(piece.at(0)),
                    qPrintable(QStringLiteral("split at %1: %2").arg(split.unicode()).arg(piece)));
            }
        }
    }

    void openRespectsTheSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        const qint64 mb = 1048576;
        // The size rounded up to a tenth: a file over the limit never reads as the limit.
        QTest::newRow("at the limit") << FileIo::kReadLimit << "";
        // A single extra byte is already rounded up to 8.1. Rounding to the nearest tenth would
        // say 8 MB and contradict the refusal.
        QTest::newRow("one byte over")
            << FileIo::kReadLimit + 1 << "That file is 8.1 MB. Imports are limited to 8 MB.";
        // 17 * 1048576 / 2 is 8912896 bytes, exactly 8.5 MB, so rounding up leaves it alone. The
        // next row adds one byte and must read 8.6.
        QTest::newRow("eight and a half")
            << 17 * mb / 2 << "That file is 8.5 MB. Imports are limited to 8 MB.";
        QTest::newRow("a byte over eight and a half")
            << 17 * mb / 2 + 1 << "That file is 8.6 MB. Imports are limited to 8 MB.";
        // A whole number is shown without a decimal, as 12 and not 12.0.
        QTest::newRow("a whole number of MB")
            << 12 * mb << "That file is 12 MB. Imports are limited to 8 MB.";
    }

    void openRespectsTheSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(QStringLiteral("big.csv"));
        {
            // The scope closes the file, so that its buffered bytes are on disk before FileIo
            // looks at its size.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A file over the limit is refused by its size alone: it need hold no text.
            if (error.isEmpty())
                f.write(QByteArray(size, 'a'));
            else
                QVERIFY(f.resize(size));
        }
        FileIo io;
        chooseFile(io, path);
        const QString text = io.openTextFile(QStringLiteral("Import"), QString());
        // The limit itself is allowed: the first row expects no error and the whole text back.
        QCOMPARE(io.lastError(), error);
        // The content is ASCII, one byte to a character, so the text's length must equal the
        // file's size. A refused file gives no text, not a cut one.
        QCOMPARE(text.size(), error.isEmpty() ? size : 0);
    }

    void openReadsUtf8WithoutBomAndCrlf()
    {
        const QString path = m_dir.filePath(QStringLiteral("contacts.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Three things are checked in one file: the three bytes of the mark are dropped, each
            // CRLF becomes a single line feed, and the two-byte letters decode to one character
            // each.
            f.write("\xEF\xBB\xBFname,city\r\nZo\xC3\xAB,M\xC3\xBCnchen\r\n");
        }
        FileIo io;
        chooseFile(io, path);
        QCOMPARE(io.openTextFile(QString(), QString()), QString::fromUtf8("name,city\nZoë,München\n"));
        QVERIFY(!io.lastWasCancelled());
    }

    // What is not a regular file is refused at once: a pipe would block the read and a device
    // could feed it without end.
    void openRefusesWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        // "fifo" and "dir" are keywords that the test turns into something it creates in its
        // folder. Any other value, such as /dev/zero, is used as the path itself.
        QTest::newRow("named pipe without a writer") << "fifo";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("folder") << "dir";
    }

    void openRefusesWhatIsNotARegularFile()
    {
        QFETCH(QString, kind);
        QString path = kind;
        if (kind == QLatin1String("fifo")) {
            path = m_dir.filePath(QStringLiteral("contacts.fifo"));
            // mkfifo() fails when the name already exists, so anything left under it is removed
            // first.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("dir")) {
            path = m_dir.filePath(QStringLiteral("folder.csv"));
            QVERIFY(QDir().mkpath(path));
        }
        FileIo io;
        chooseFile(io, path);
        // Nothing ever writes to the pipe, so an ordinary blocking open or read of it would hang
        // the test here instead of failing it.
        QVERIFY(io.openTextFile(QString(), QString()).isEmpty());
        QCOMPARE(io.lastError(), QStringLiteral("Could not open that file: it is not a regular file"));
        // A refusal must stay distinct from a cancelled dialog, which also returns empty text.
        QVERIFY(!io.lastWasCancelled());
    }

    // The check for a regular file goes by what the link points to. Judging the link itself would
    // refuse a file the user can plainly open.
    void openFollowsALinkToARegularFile()
    {
        const QString target = m_dir.filePath(QStringLiteral("target.csv"));
        const QString link = m_dir.filePath(QStringLiteral("link.csv"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("Asha,981\n");
        }
        // QFile::link() does not overwrite an existing name.
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
        FileIo io;
        chooseFile(io, link);
        QCOMPARE(io.openTextFile(QString(), QString()), QStringLiteral("Asha,981\n"));
        QVERIFY(io.lastError().isEmpty());
    }

    void openMissingFileSaysWhy()
    {
        FileIo io;
        chooseFile(io, m_dir.filePath(QStringLiteral("gone.csv")));
        QVERIFY(io.openTextFile(QString(), QString()).isEmpty());
        // A missing file gets the system's own reason and must not be reported as one that is not
        // a regular file.
        QCOMPARE(io.lastError(), QStringLiteral("Could not open that file: No such file or directory"));
    }

    // The file's encoding, read from its bytes: what they say of themselves (a byte-order mark),
    // valid UTF-8, else Windows-1252 (Latin-1 with its Windows letters); anything else is refused
    // with the encodings that are read. Never a replacement character for a byte not read.
    void openReadsTheFilesEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Holds the expected text for a file that is read, or the expected error for one that is
        // refused. The test tells them apart by whether any text came back.
        QTest::addColumn<QString>("text");
        const QString name = QString::fromUtf8("José Muñoz,+919812345604\n");
        // Writes each UTF-16 code unit as two bytes in the order asked for and adds no mark: J,
        // U+004A, becomes 4A 00 in little-endian order and 00 4A in big-endian. A character beyond
        // the first plane is two code units, so it takes four bytes.
        const auto utf16 = [](const QString& s, bool bigEndian) {
            QByteArray out;
            for (const QChar c : s) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                out.append(bigEndian ? high : low).append(bigEndian ? low : high);
            }
            return out;
        };
        QTest::newRow("UTF-8") << QByteArray("Jos\xC3\xA9 Mu\xC3\xB1oz,+919812345604\n") << name;
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBFJos\xC3\xA9 Mu\xC3\xB1oz,+919812345604\n") << name;
        // E9 announces a three-byte UTF-8 sequence but a blank follows it, so the bytes are not
        // valid UTF-8 and the file is read as Windows-1252.
        QTest::newRow("Latin-1") << QByteArray("Jos\xE9 Mu\xF1oz,+919812345604\n") << name;
        // The bytes 93, 94, 96 and 80 are the curly quotes, the dash and the euro sign in
        // Windows-1252. The literal is cut after \x93 and \x80 because the A and the 5 that follow
        // are hex digits and would be taken into the escape.
        QTest::newRow("Windows-1252 quotes, dash and euro") << QByteArray(
            "\x93"
            "Asha\x94 \x96 \x80"
            "5,+919812345604\r\n") << QString::fromUtf8("“Asha” – €5,+919812345604\n");
        QTest::newRow("UTF-16, little-endian, with its mark")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("José Muñoz,+919812345604\r\n"), false) << name;
        QTest::newRow("UTF-16, big-endian, with its mark")
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("José Muñoz,+919812345604\n"), true) << name;
        // The first letter, U+1D49C, is stored as the pair D835 DC9C. The two halves must come
        // back as one character.
        QTest::newRow("UTF-16 beyond the first plane")
            << QByteArray("\xFF\xFE") + utf16(QString::fromUtf8("𝒜sha,+919812345604\n"), false)
            << QString::fromUtf8("𝒜sha,+919812345604\n");
        const QString refused = QStringLiteral(
            "Could not read the text of that file. Contacts files are read in UTF-8, in UTF-16 with a "
            "byte-order mark, or in Windows-1252 (Western European): save it as \"CSV UTF-8\" and try "
            "again.");
        // Each ASCII letter here is followed by a zero byte. That is still valid UTF-8, so a
        // decoder alone would not object, yet the file must be refused.
        QTest::newRow("UTF-16 without its mark")
            << utf16(QStringLiteral("name,phone\nJos,+919812345604\n"), false) << refused;
        // The odd byte at the end is half a code unit. The file is refused as a whole rather than
        // read without its last byte.
        QTest::newRow("UTF-16 cut in the middle of a character")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("Asha"), false) + QByteArray("\x41") << refused;
        // 3D D8 is D83D, the first half of a pair, and the x after it is not a second half.
        QTest::newRow("UTF-16 with half a surrogate pair") << QByteArray("\xFF\xFE")
                + utf16(QStringLiteral("Asha"), false) + QByteArray("\x3D\xD8")
                + utf16(QStringLiteral("x"), false) << refused;
        // The mark of little-endian UTF-32 begins with the two bytes of the UTF-16 one, so this
        // file could pass for UTF-16 that starts with a NUL. The length is given because the
        // literal holds zero bytes.
        QTest::newRow("UTF-32") << QByteArray("\xFF\xFE\0\0A\0\0\0", 8) << refused;
        // The mark settles the encoding: a byte that breaks UTF-8 after it does not send the file
        // on to Windows-1252.
        QTest::newRow("invalid bytes after the UTF-8 mark")
            << QByteArray("\xEF\xBB\xBFJos\xE9,+919812345604\n") << refused;
        // Windows-1252 defines every byte here, but reading it that way would silently turn Zoë
        // into ZoÃ«. The valid UTF-8 letter is reason enough to refuse.
        QTest::newRow("UTF-8 mixed with Latin-1") << QByteArray("Zo\xC3\xAB,Jos\xE9\n") << refused;
        QTest::newRow("a byte Windows-1252 does not define")
            << QByteArray("Asha\x81,+919812345604\n") << refused;
        // The length of 20 keeps the bytes after the NUL. Without it the array would end at
        // "Asha", which is a perfectly readable file.
        QTest::newRow("a NUL") << QByteArray("Asha\0,+919812345604\n", 20) << refused;
    }

    void openReadsTheFilesEncoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        const QString path = fileWith(QStringLiteral("encoded.csv"), file);
        QVERIFY(!path.isEmpty());
        FileIo io;
        chooseFile(io, path);
        const QString read = io.openTextFile(QString(), QString());
        // Checked apart from the comparison below, so that a byte replaced in decoding is named as
        // such, with the text it spoiled.
        QVERIFY2(!read.contains(QChar(0xFFFD)), qPrintable(read));
        QCOMPARE(read.isEmpty() ? io.lastError() : read, text);
    }

    // A contacts file from the disk to the rows handed to the import, with what was left out.
    void importFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Only the first imported row is compared cell by cell, and the others through this count.
        // Skipped rows are counted apart, with their reasons in one string, and the error is for a
        // file that gave no rows.
        QTest::addColumn<int>("imported");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<QString>("error");
        const QString noPhone = QStringLiteral("No rows in that file had a phone number.");
        QTest::newRow("header by name") << QByteArray("Full Name,Phone Number\nAsha,+91 98000 00001\n") << 1
                                        << QStringList { "Asha", "+91 98000 00001" } << 0 << ""
                                        << "";
        // Headers match whatever their case and surrounding blanks, and the columns are found by
        // header: the phone comes first in the file, but the row still comes out as name, then
        // phone.
        QTest::newRow("header in capitals with blanks, phone first")
            << QByteArray(" MOBILE ,Customer\n9810000001,Asha\n") << 1 << QStringList { "Asha", "9810000001" }
            << 0 << ""
            << "";
        QTest::newRow("quoted comma and doubled quote")
            << QByteArray("name,phone\n\"Verma, \"\"Asha\"\"\",9810000001\n") << 1
            << QStringList { "Verma, \"Asha\"", "9810000001" } << 0 << ""
            << "";
        QTest::newRow("stray inch mark")
            << QByteArray("name,phone\nDesk 5\" screen,9810000001\nBob,9820000002\n") << 2
            << QStringList { "Desk 5\" screen", "9810000001" } << 0 << ""
            << "";
        QTest::newRow("byte-order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFname,phone\r\nZo\xC3\xAB,9810000001\r\n") << 1
            << QStringList { QString::fromUtf8("Zo\xC3\xAB"), "9810000001" } << 0 << ""
            << "";
        QTest::newRow("Latin-1 names")
            << QByteArray("name,phone\nJos\xE9 Mu\xF1oz,+919812345604\n") << 1
            << QStringList { QString::fromUtf8("José Muñoz"), "+919812345604" } << 0 << ""
            << "";
        // Blank lines are dropped before the header is looked for, so it need not be on the first
        // line, and they do not count as skipped.
        QTest::newRow("empty lines") << QByteArray("\n\nname,phone\n\n , \nAsha,9810000001\n\n") << 1
                                     << QStringList { "Asha", "9810000001" } << 0 << ""
                                     << "";
        // The apostrophe is a matter for export. An import keeps the name exactly as it stands in
        // the file.
        QTest::newRow("formula-looking names stay text")
            << QByteArray("name,phone\n=HYPERLINK(\"http://x\"),+919800000001\n") << 1
            << QStringList { "=HYPERLINK(\"http://x\")", "+919800000001" } << 0 << ""
            << "";
        // Four of the five rows are left out: Asha and Ed for an exponent, Cy for a blank phone,
        // and Dee for a row that ends before the phone column. Bob is still imported.
        QTest::newRow("exponent numbers and blank phones skipped per row")
            << QByteArray("name,phone\nAsha,9.1E+11\nBob,919800000001\nCy, \nDee\nEd,9.19800000001e11\n") << 1
            << QStringList { "Bob", "919800000001" } << 4
            << "2 without a phone number, 2 with a number in exponent form like 9.1E+11"
            << "";
        // With no row left the file is an error as well, and for exponents the message says how to
        // repair the export instead of repeating the reason.
        QTest::newRow("only exponent numbers")
            << QByteArray("name,phone\nAsha,9.1E+11\n") << 0 << QStringList() << 1
            << "1 with a number in exponent form like 9.1E+11"
            << noPhone
                + " Numbers in exponent form (like 9.1E+11) have lost their digits: save the phone "
                  "column as text and export again.";
        // The phone is read by the rule of every number that comes in: what a link or the dialer
        // refuses is left out and counted.
        const QString characters
            = QStringLiteral("1 with other characters in the phone than a number has, like = or letters");
        QTest::newRow("a formula sign before the number")
            << QByteArray("name,phone\nAsha,=919812345604\nBob,+919812345605\n") << 1
            << QStringList { "Bob", "+919812345605" } << 1 << characters << "";
        QTest::newRow("letters in the number")
            << QByteArray("name,phone\nAsha,98123 ext 45604\nBob,+919812345605\n") << 1
            << QStringList { "Bob", "+919812345605" } << 1 << characters << "";
        // The bytes E0 A7 AA are a Bengali 4 among ASCII digits. The number has twelve digits with
        // it, so the mix of scripts is what refuses it. The literal is cut there because the 6
        // that follows would extend the hex escape.
        QTest::newRow("digits of two scripts")
            << QByteArray("name,phone\nRavi,+91981234\xE0\xA7\xAA"
                          "678\nBob,+919812345605\n")
            << 1 << QStringList { "Bob", "+919812345605" } << 1 << "1 with digits of two scripts in the phone"
            << "";
        // The phones have 3 digits, 16 digits and three leading zeros. The three faults share one
        // reason and are counted together.
        QTest::newRow("too few digits, too many, zeros no number starts with")
            << QByteArray("name,phone\nA,981\nB,+9198123456221234\nC,0009812345678\nBob,+919812345605\n") << 1
            << QStringList { "Bob", "+919812345605" } << 3
            << "3 with too few or too many digits, or zeros no number starts with"
            << "";
        // Without a digit in it, "n/a" counts as no phone at all, while letters among digits, as
        // in the row with "ext", count as other characters.
        QTest::newRow("a word where the number was")
            << QByteArray("name,phone\nAsha,n/a\nBob,+919812345605\n") << 1
            << QStringList { "Bob", "+919812345605" } << 1 << "1 without a phone number"
            << "";
        // The bytes are the Devanagari digits from 9 down to 0. A number wholly in one script is
        // taken and converted, and the blank in its middle stays.
        QTest::newRow("digits of another script, as ASCII digits")
            << QByteArray("name,phone\nAsha,\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB "
                          "\xE0\xA5\xAA\xE0\xA5\xA9\xE0\xA5\xA8\xE0\xA5\xA7\xE0\xA5\xA6\n")
            << 1 << QStringList { "Asha", "98765 43210" } << 0 << ""
            << "";
        QTest::newRow("separators kept as written") << QByteArray("name,phone\nAsha,(022) 2345-6789\n") << 1
                                                    << QStringList { "Asha", "(022) 2345-6789" } << 0 << ""
                                                    << "";
        // When no row is left, the error repeats the reasons, so that it explains the failure by
        // itself.
        QTest::newRow("every phone refused")
            << QByteArray("name,phone\nAsha,=919812345604\n") << 0 << QStringList() << 1 << characters
            << noPhone + " Skipped: " + characters + ".";
        // "Name" is enough to make the first line a header. Falling back to the order of columns
        // would import 17 as the name and Asha as the phone, so the file is refused and no row is
        // counted as skipped.
        QTest::newRow("name column but no phone column")
            << QByteArray("id,Name,tel\n17,Asha,9810000001\n") << 0 << QStringList() << 0 << ""
            << "That file has a name column but no phone column. Name the phone column one of: "
               "phone, number, mobile, phone number, contact number.";
        // Neither cell of the first line is a known heading, so it is data and the columns are
        // taken in order. The last row needs no line end.
        QTest::newRow("no header: name then phone") << QByteArray("Asha,9810000001\nBob,9820000002") << 2
                                                    << QStringList { "Asha", "9810000001" } << 0 << ""
                                                    << "";
        QTest::newRow("header only") << QByteArray("name,phone\n") << 0 << QStringList() << 0 << ""
                                     << noPhone;
        // A semicolon does not separate, so each line is a single cell. The first is then no
        // header but one more row without a phone, which makes the count 2 and not 1.
        QTest::newRow("semicolons") << QByteArray("name;phone\nAsha;9810000001\n") << 0 << QStringList() << 2
                                    << "2 without a phone number" << noPhone;
        // This file has bytes but every row in it is blank, which gets a different message from
        // the file of no bytes below.
        QTest::newRow("blank lines only") << QByteArray("\n  \n,\n") << 0 << QStringList() << 0 << ""
                                          << "That file has no rows in it.";
        QTest::newRow("empty file") << QByteArray() << 0 << QStringList() << 0 << ""
                                    << "That file is empty.";
        // The encoding's refusal must reach the import's result unchanged, and not turn into a
        // complaint about missing phones. The length of 6 keeps the zero bytes.
        QTest::newRow("UTF-16 without its mark")
            << QByteArray("n\0,\0"
                          "9\0",
                   6)
            << 0 << QStringList() << 0 << ""
            << "Could not read the text of that file. Contacts files are read in "
               "UTF-8, in UTF-16 with a byte-order mark, or in Windows-1252 (Western "
               "European): save it as \"CSV UTF-8\" and try again.";
        // Adding i to 10000000 keeps eight digits in every row, so the numbers run from
        // +919810000000 to +919810009999 and none is refused for its length.
        QByteArray many("Name,Phone\n");
        for (int i = 0; i < 10000; ++i)
            many += "Contact " + QByteArray::number(i) + ",+9198" + QByteArray::number(10000000 + i) + "\n";
        QTest::newRow("10,000 rows") << many << 10000 << QStringList { "Contact 0", "+919810000000" } << 0
                                     << ""
                                     << "";
    }

    // Read off the window's thread: readContacts() returns once the file is chosen, and
    // contactsRead() brings what the import sends, as FileIo::readContactsFile() reads it.
    void importFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, imported);
        QFETCH(QStringList, firstRow);
        QFETCH(int, skipped);
        QFETCH(QString, reasons);
        QFETCH(QString, error);
        const QString path = fileWith(QStringLiteral("import.csv"), file);
        QVERIFY(!path.isEmpty());
        FileIo io;
        chooseFile(io, path);
        // The spy is made before the read starts, so that the result cannot arrive unseen.
        QSignalSpy read(&io, &FileIo::contactsRead);
        QVERIFY(io.readContacts(QString(), QString()));
        QVERIFY(!io.lastWasCancelled());
        // Waiting runs the event loop, which a result coming from another thread needs in order to
        // be delivered here.
        QVERIFY(read.wait(TestWaits::kCeilingMs));
        const QVariantMap result = read.takeFirst().first().toMap();
        const ContactRows rows = result.value(QStringLiteral("rows")).value<ContactRows>();
        QCOMPARE(rows.size(), imported);
        QCOMPARE(result.value(QStringLiteral("count")).toInt(), imported);
        // Taking the first row of an empty list is not allowed, so the comparison is left out for
        // files that import nothing.
        if (imported > 0)
            QCOMPARE((QStringList { rows.first().name, rows.first().phone }), firstRow);
        QCOMPARE(result.value(QStringLiteral("skipped")).toInt(), skipped);
        QCOMPARE(result.value(QStringLiteral("skipReasons")).toString(), reasons);
        QCOMPARE(result.value(QStringLiteral("error")).toString(), error);
    }

    void exponentForm_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("exponent");
        QTest::newRow("spreadsheet rounding") << "9.1E+11" << true;
        QTest::newRow("lower case, no sign") << "9.19800000001e11" << true;
        // Blanks around the number are ignored, and neither a decimal point nor a sign is needed.
        QTest::newRow("whole mantissa") << " 9E11 " << true;
        QTest::newRow("plain digits") << "919800000001" << false;
        QTest::newRow("international") << "+91 98000 00001" << false;
        // An e in the text is not enough: digits must stand directly on both sides of it, apart
        // from a sign. In the next row nothing comes before the E.
        QTest::newRow("extension letter") << "981 ext 2" << false;
        QTest::newRow("letters around an E") << "E911" << false;
    }

    void exponentForm()
    {
        QFETCH(QString, phone);
        QFETCH(bool, exponent);
        QCOMPARE(ContactCsvMapper::isExponentForm(phone), exponent);
    }

    void cancelIsNotAFailure()
    {
        FileIo io;
        chooseFile(io, QString());
        // A cancelled choice gives the same empty text as a failed read. lastWasCancelled() and an
        // empty lastError() are what let a caller stay silent about it.
        QVERIFY(io.openTextFile(QString(), QString()).isEmpty());
        QVERIFY(io.lastWasCancelled());
        QVERIFY(io.lastError().isEmpty());
        QVERIFY(
            io.saveTextFile(QString(), QStringLiteral("x.csv"), QString(), QStringLiteral("x")).isEmpty());
        QVERIFY(io.lastWasCancelled());

        // A contacts file not chosen is not read: the one result that comes is the next file's.
        QSignalSpy read(&io, &FileIo::contactsRead);
        // Zero stands for a read that did not start. One that did returns a number above zero,
        // which its result carries under "read".
        QVERIFY(!io.readContacts(QString(), QString()));
        QVERIFY(io.lastWasCancelled());
        QVERIFY(io.lastError().isEmpty());
        const QString path = fileWith(QStringLiteral("after-cancel.csv"), "Asha,9810000001\n");
        QVERIFY(!path.isEmpty());
        chooseFile(io, path);
        const int first = io.readContacts(QString(), QString());
        QVERIFY(first > 0);
        QVERIFY(read.wait(TestWaits::kCeilingMs));
        // Lets through anything still queued, so that a late result for the cancelled choice would
        // show up in the count below.
        QCoreApplication::processEvents();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().first().toMap().value(QStringLiteral("count")).toInt(), 1);
        QCOMPARE(read.first().first().toMap().value(QStringLiteral("read")).toInt(), first);

        // Each result names the read it answers: the page waits for its latest one only.
        const int second = io.readContacts(QString(), QString());
        // The file is the same as before, so the numbers must come from the reads and not from
        // what is read.
        QVERIFY(second != first);
        QVERIFY(read.wait(TestWaits::kCeilingMs));
        QCOMPARE(read.last().first().toMap().value(QStringLiteral("read")).toInt(), second);
    }

    void saveWritesBomAndText()
    {
        const QString path = m_dir.filePath(QStringLiteral("export.csv"));
        FileIo io;
        QString startPath;
        // The open chooser is left out because saving does not ask it. This one records the
        // suggested path and answers with another name, as a user who renames the file would.
        io.setChoosers(nullptr, [&](const QString&, const QString& start, const QString&) {
            startPath = start;
            return path;
        });
        // What comes back is the path that was chosen, export.csv, and not the suggested
        // dispositions.csv.
        QCOMPARE(io.saveTextFile(QStringLiteral("Export"), QStringLiteral("dispositions.csv"), QString(),
                     QStringLiteral("key,count\nsale,3\n")),
            path);
        QVERIFY(startPath.endsWith(QLatin1String("/dispositions.csv")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read as raw bytes: the UTF-8 mark comes first, then the text with its line
        // feeds unchanged.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBFkey,count\nsale,3\n"));
    }

    void saveEmptyTextStillHasBom()
    {
        const QString path = m_dir.filePath(QStringLiteral("empty.csv"));
        FileIo io;
        chooseFile(io, path);
        // Empty text is a valid thing to save. The returned path tells it from a failure, and the
        // file holds just the three bytes of the mark.
        QCOMPARE(io.saveTextFile(QString(), QStringLiteral("empty.csv"), QString(), QString()), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"));
    }

    void saveFailureIsReported()
    {
        FileIo io;
        // The folders in this path do not exist, and saving must fail rather than create them.
        chooseFile(io, m_dir.filePath(QStringLiteral("no/such/dir/x.csv")));
        QVERIFY(
            io.saveTextFile(QString(), QStringLiteral("x.csv"), QString(), QStringLiteral("x")).isEmpty());
        // Only the fixed beginning is compared, since the reason after it is not what this test is
        // about.
        QVERIFY(io.lastError().startsWith(QLatin1String("Could not write that file: ")));
        QVERIFY(!io.lastWasCancelled());
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_FileIo.moc"
