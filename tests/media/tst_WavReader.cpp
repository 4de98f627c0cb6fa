// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <QtEndian>

#include "WavReader.h"

namespace {
// Low byte first whatever the host's byte order: 16000 is 0x3E80 and comes out as 80 3E.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A chunk with its header and, for an odd size, the pad byte.
QByteArray chunk(const char* id, const QByteArray& body, qint64 declaredSize = -1)
{
    // Exactly four characters of id are taken, so "fmt " needs its trailing space. A negative
    // declaredSize means the real body size. Any other value is written as it is, which lets a row
    // lie about the length; the parameter is 64-bit so that 0xfffffff0 stays positive.
    QByteArray c = QByteArray(id, 4) + le32(quint32(declaredSize < 0 ? body.size() : declaredSize)) + body;
    // The pad byte is not counted in the size field: "abc" declares 3 but takes 8 + 4 bytes.
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray fmt(
    quint16 format = 1, quint16 channels = 1, quint32 rate = 16000, quint16 bits = 16, int extra = 0)
{
    // Bytes for one sample of every channel: 2 for 16-bit mono, 4 for 16-bit stereo, 3 for 24-bit
    // mono.
    const quint16 blockAlign = quint16(channels * bits / 8);
    return chunk("fmt ",
        le16(format) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits)
            + QByteArray(extra, 'x'));
}

QByteArray riff(const QByteArray& chunks)
{
    // The size counts "WAVE" and the chunks but not the 8 bytes before it. Rows that append bytes
    // to the result leave this size too small, so samples they expect lie beyond the declared RIFF
    // end.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// Four little-endian samples: 1, 32767, -32768 and -257. They cover both ends of the range, and
// swapped bytes would show at once.
const QByteArray kPcm = QByteArray::fromHex("0100ff7f0080fffe");
const QString kNotWav = QStringLiteral("[Ringback] asset is not a WAV file");
const QString kWrongFormat = QStringLiteral("[Ringback] asset must be PCM16 mono WAV");
} // namespace

class TestWavReader : public QObject
{
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("warning");

        QTest::newRow("plain") << riff(fmt() + chunk("data", kPcm)) << kPcm << 16000 << QString();
        QTest::newRow("8000 Hz") << riff(fmt(1, 1, 8000) + chunk("data", kPcm)) << kPcm << 8000
                                 << QString();
        QTest::newRow("extra chunks before and between")
            << riff(chunk("LIST", "INFOabcd") + fmt() + chunk("fact", le32(4)) + chunk("data", kPcm))
            << kPcm << 16000 << QString();
        // A reader that moved on by 3 bytes instead of 4 would look for "fmt " one byte early and
        // miss it.
        QTest::newRow("odd chunk skipped with its pad byte")
            << riff(chunk("junk", "abc") + fmt() + chunk("data", kPcm)) << kPcm << 16000 << QString();
        QTest::newRow("fmt chunk longer than 16 bytes")
            << riff(fmt(1, 1, 16000, 16, 2) + chunk("data", kPcm)) << kPcm << 16000 << QString();
        QTest::newRow("chunks after data are ignored")
            << riff(fmt() + chunk("data", kPcm) + chunk("LIST", "zz")) << kPcm << 16000 << QString();
        // The chunk claims 1000 bytes and 8 follow, so those 8 are the samples.
        QTest::newRow("data running past the end is cut")
            << riff(fmt()) + "data" + le32(1000) + kPcm << kPcm << 16000 << QString();
        // Nine bytes are left here, and the ninth is half a sample.
        QTest::newRow("and cut to whole samples")
            << riff(fmt()) + "data" + le32(1000) + kPcm + "\x05" << kPcm << 16000 << QString();
        QTest::newRow("odd declared size drops the last byte")
            << riff(fmt() + chunk("data", kPcm + "\x05")) << kPcm << 16000 << QString();
        // The first fmt is stereo and would be refused on its own; the 22050 shows that the second
        // replaced it.
        QTest::newRow("last fmt before data wins")
            << riff(fmt(1, 2) + fmt(1, 1, 22050) + chunk("data", kPcm)) << kPcm << 22050 << QString();

        // The rate is 0 although the fmt is valid, and the result is not ok() even though nothing
        // is warned about.
        QTest::newRow("empty data: no warning")
            << riff(fmt() + chunk("data", {})) << QByteArray() << 0 << QString();
        QTest::newRow("empty file") << QByteArray() << QByteArray() << 0 << kNotWav;
        // The length is given because the literal holds zero bytes. One more byte would complete
        // the 12-byte RIFF header.
        QTest::newRow("11 bytes") << QByteArray("RIFF\0\0\0\0WAV", 11) << QByteArray() << 0 << kNotWav;
        QTest::newRow("not RIFF") << QByteArray("RIFX") + riff(fmt()).mid(4) << QByteArray() << 0 << kNotWav;
        QTest::newRow("not WAVE") << riff(fmt()).replace(8, 4, "AVI ") << QByteArray() << 0 << kNotWav;
        QTest::newRow("stereo") << riff(fmt(1, 2) + chunk("data", kPcm)) << QByteArray() << 0
                                << kWrongFormat;
        QTest::newRow("8-bit") << riff(fmt(1, 1, 16000, 8) + chunk("data", kPcm)) << QByteArray() << 0
                               << kWrongFormat;
        QTest::newRow("24-bit") << riff(fmt(1, 1, 16000, 24) + chunk("data", kPcm)) << QByteArray() << 0
                                << kWrongFormat;
        QTest::newRow("float") << riff(fmt(3, 1, 16000, 32) + chunk("data", kPcm)) << QByteArray() << 0
                               << kWrongFormat;
        // Channels, rate and bits are all acceptable here, so the format tag alone causes the
        // refusal.
        QTest::newRow("extensible") << riff(fmt(0xfffe) + chunk("data", kPcm)) << QByteArray() << 0
                                    << kWrongFormat;
        QTest::newRow("rate 0") << riff(fmt(1, 1, 0) + chunk("data", kPcm)) << QByteArray() << 0
                                << kWrongFormat;
        // The fmt is valid but comes too late: the format must be known when data is reached.
        QTest::newRow("data before fmt")
            << riff(chunk("data", kPcm) + fmt()) << QByteArray() << 0 << kWrongFormat;
        QTest::newRow("no data") << riff(fmt()) << QByteArray() << 0 << kWrongFormat;
        QTest::newRow("no chunks") << riff({}) << QByteArray() << 0 << kWrongFormat;
        QTest::newRow("fmt shorter than 16 bytes is skipped")
            << riff(chunk("fmt ", QByteArray(14, '\1')) + chunk("data", kPcm)) << QByteArray() << 0
            << kWrongFormat;
        // Keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 fmt bytes.
        QTest::newRow("truncated fmt") << riff(fmt()).left(12 + 8 + 10) << QByteArray() << 0 << kWrongFormat;
        QTest::newRow("truncated chunk header") << riff(fmt()) + "da" << QByteArray() << 0 << kWrongFormat;
        // The next chunk would start at 12 + 8 + 0xfffffff0, which wraps to 4 in 32-bit arithmetic
        // and would send the reader backwards.
        QTest::newRow("chunk size past the end")
            << riff(chunk("LIST", "ab", 0xfffffff0u) + fmt()) << QByteArray() << 0 << kWrongFormat;
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, samples);
        QFETCH(int, rate);
        QFETCH(QString, warning);
        const WavReader::Result r = WavReader::read(file);
        QCOMPARE(r.samples, samples);
        QCOMPARE(r.sampleRate, rate);
        QCOMPARE(r.warning, warning);
        QCOMPARE(r.ok(), !samples.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWavReader)
#include "tst_WavReader.moc"
