// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A contacts file of 250 000 rows (7.5 MB, under the 8 MB limit): the time to read, decode, parse
// and map it, and to read every phone by the dialer's rule and hash the rows for their ids, both
// off the window's thread, and the heap the rows take once read. The window's thread during a
// whole import is watched by the journey e2e_import. Prints its figures and exits 0.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

#include "ContactImport.h"
#include "FileIo.h"
#include "GraphQLClient.h"

namespace {
constexpr int kRows = 250000;

qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("name,phone\n");
        for (int i = 0; i < kRows; ++i)
            f.write(QStringLiteral("Contact %1,+91 98%2\n")
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(i, 8, 10, QLatin1Char('0'))
                        .toUtf8());
    }
    const qint64 size = QFileInfo(path).size();

    const qint64 heapBefore = heapBytes();
    QElapsedTimer clock;
    clock.start();
    const ContactCsvMapper::Result read = FileIo::readContactsFile(path);
    const qint64 readMs = clock.elapsed();
    const qint64 heap = heapBytes() - heapBefore;

    // The import's own preparation, up to its first batch (the request goes nowhere).
    QNetworkAccessManager nam;
    GraphQLClient gql(&nam);
    auto* import = new ContactImport(&gql, QStringLiteral("bench-account"), QString(), read.rows);
    qint64 prepareMs = -1;
    QObject::connect(import, &ContactImport::prepared, &app, [&] {
        prepareMs = clock.elapsed();
        app.quit();
    });
    clock.start();
    import->start([] { return true;
});
app.exec();

std::printf("contacts file: %d rows, %.1f MB\n", kRows, size / 1e6);
std::printf("read, decoded, parsed and mapped: %lld ms (off the window's thread)\n", readMs);
std::printf("the dialer's rule and the rows' key: %lld ms (off the window's thread)\n", prepareMs);
std::printf("heap held by the rows read: %.1f MiB\n", heap / 1048576.0);
return 0;
}
