// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Downloads and verifies a 50 MB update from the sandbox the way the updater does (private
// directory, digest while writing), next to curl + sha256sum of the same file in the same run.
// Prints the median of each and their ratio (goal ≤ 1.5×).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "Sandbox.h"
#include "VerifiedDownload.h"

namespace {
constexpr int kSize = 50 * 1024 * 1024;
constexpr int kRounds = 5;

// Takes the list by value, so sorting leaves the caller's order alone. With kRounds at 5 it
// returns index 2, the middle value; an even count would give the upper of the two middle ones.
// The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Blocks until the program ends. Failing to start, running past 120 s, crashing and a non-zero
// exit code all count as failure, and then out is left untouched.
bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Sandbox sandbox;
    if (!sandbox.start()) {
        std::printf("bench_update: the sandbox did not start\n");
        // Failures here and below print a line but still exit 0, so only the output tells that
        // nothing was measured.
        return 0;
    }
    const QJsonObject published = sandbox.admin("POST", QStringLiteral("update/publish"),
        { { "size", kSize }, { "version", "1.5.7" } });
    const QString digest = published.value(QStringLiteral("sha256")).toString();
    const QString url = published.value(QStringLiteral("url")).toString() + QStringLiteral("?pace=0");
    QTemporaryDir dir;
    QNetworkAccessManager nam;
    QList<double> ours;
    QList<double> tools;
    for (int round = 0; round < kRounds; ++round) {
        VerifiedDownload download(&nam);
        QEventLoop loop;
        VerifiedDownload::Outcome outcome = VerifiedDownload::Failed;
        // Connected before start(), so the result cannot arrive unheard; quitting the loop is what
        // lets the round go on.
        QObject::connect(&download, &VerifiedDownload::finished, &loop, [&](VerifiedDownload::Outcome o) {
            outcome = o;
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        if (!download.start(QUrl(url), digest, dir.filePath(QStringLiteral("ours")), QStringLiteral("update.tar.gz")))
            return std::printf("bench_update: cannot create the download file\n"), 0;
        loop.exec();
        ours << t.nsecsElapsed() / 1e6;
        if (outcome != VerifiedDownload::Verified)
            return std::printf("bench_update: download ended with %d\n", int(outcome)), 0;
        // Called after the time is taken, so its cost stays out of the figure.
        download.discard();

        const QString file = dir.filePath(QStringLiteral("curl.bin"));
        QByteArray sum;
        t.restart();
        // The time covers starting both processes; sha256sum runs only if curl succeeded.
        const bool ok = runTool(QStringLiteral("curl"), { QStringLiteral("-sS"), QStringLiteral("-o"), file, url })
            && runTool(QStringLiteral("sha256sum"), { QStringLiteral("--"), file }, &sum);
        tools << t.nsecsElapsed() / 1e6;
        // sha256sum prints the hex digest before the file name, hence a prefix comparison.
        if (!ok || !sum.startsWith(digest.toLatin1()))
            return std::printf("bench_update: curl + sha256sum failed\n"), 0;
        QFile::remove(file);
    }
    const double a = median(ours);
    const double b = median(tools);
    std::printf("download + verify of %d MB, median of %d rounds\n", kSize / (1024 * 1024), kRounds);
    // Times are in milliseconds: 250 ms for 50 MB gives 50 / 0.25 = 200 MB/s.
    std::printf("  updater (VerifiedDownload)  %8.1f ms  %6.1f MB/s\n", a, kSize / 1048576.0 / (a / 1000));
    std::printf("  curl + sha256sum            %8.1f ms  %6.1f MB/s\n", b, kSize / 1048576.0 / (b / 1000));
    // Below 1 the updater is the faster one: 300 ms against 250 ms prints 1.20x.
    std::printf("  ratio updater / curl        %8.2fx  (goal <= 1.50x)\n", a / b);
    return 0;
}
