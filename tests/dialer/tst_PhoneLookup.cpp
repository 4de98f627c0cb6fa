// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>

#include "PhoneLookup.h"

// Pins down which spellings of a phone number phoneLookupVariants() yields for a lookup. Each row
// of the data method pairs a raw input with the full expected list, and the test method runs once
// per row. The input is reduced to its digits, leading ASCII zeros go, and the count and prefix of
// what remains decide whether forms with or without 91 are added.
class TestPhoneLookup : public QObject
{
    Q_OBJECT

private slots:
    void variants_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("variants");
        const QStringList national { "9876543210", "+9876543210", "919876543210", "+919876543210" };
        // A number that already carries 91 gets its bare ten digits as a third form, but not those
        // digits with a plus, unlike the ten-digit list above.
        const QStringList withCountry { "919876543210", "+919876543210", "9876543210" };
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("plus only") << "+" << QStringList();
        // Stripping the zeros leaves nothing, so the list is empty rather than holding "" and "+".
        QTest::newRow("zeros only") << "000" << QStringList();
        QTest::newRow("letters only") << "call me" << QStringList();
        QTest::newRow("ten digits with blanks and dashes") << "98765-43 210" << national;
        QTest::newRow("trunk zero") << "09876543210" << national;
        QTest::newRow("several leading zeros") << "(00) 98765 43210" << national;
        QTest::newRow("+91 and ten digits") << "+91 98765 43210" << withCountry;
        // The two zeros go first, leaving 919876543210, which then counts as twelve digits
        // starting with 91.
        QTest::newRow("0091 and ten digits") << "0091 9876543210" << withCountry;
        QTest::newRow("91 and ten digits") << "919876543210" << withCountry;
        QTest::newRow("twelve digits not 91")
            << "+44 2079 460321" << QStringList { "442079460321", "+442079460321" };
        // Neither ten digits nor twelve starting with 91, so only the digits and their plus form
        // are expected.
        QTest::newRow("eleven digits") << "14155550142" << QStringList { "14155550142", "+14155550142" };
        // Only leading zeros are dropped; the trailing ones stay.
        QTest::newRow("short number") << "100" << QStringList { "100", "+100" };
        // Other decimal digits are kept as they are; the country forms add ASCII "91".
        const QString devanagari = QString::fromUtf8("९८७६५४३२१०");
        QTest::newRow("Devanagari ten digits")
            << devanagari
            << QStringList { devanagari, "+" + devanagari, "91" + devanagari, "+91" + devanagari };
        // A Devanagari "91" prefix is not the country code.
        const QString devanagari12 = QString::fromUtf8("९१") + devanagari;
        QTest::newRow("Devanagari twelve digits")
            << devanagari12 << QStringList { devanagari12, "+" + devanagari12 };
        // Digits outside the basic plane are two UTF-16 units, neither of which is a digit.
        QTest::newRow("mathematical digits dropped")
            << QString::fromUtf8("98765𝟘4321") << QStringList { "987654321", "+987654321" };
        QTest::newRow("Devanagari zero is not stripped") << QString::fromUtf8(
            "०१२") << QStringList { QString::fromUtf8("०१२"), QString::fromUtf8("+०१२") };
    }

    void variants()
    {
        QFETCH(QString, phone);
        QFETCH(QStringList, variants);
        // List equality includes order, so reordering the variants fails here even if the same
        // forms are present.
        QCOMPARE(phoneLookupVariants(phone), variants);
    }
};

QTEST_GUILESS_MAIN(TestPhoneLookup)
#include "tst_PhoneLookup.moc"
