// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The running 1.5.6 client of the end-to-end test, in a process of its own as in use: it checks
// the feed, installs the offered update into the layout and exits 0 once the new version is up;
// 1 when the update failed (the updater's message on stderr), 2 when nothing happened in time.
//   update_client_156 <install root> <download dir> <settings file>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>
#include <cstdio>

#include "LinuxUpdater.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    QNetworkAccessManager nam;
    LinuxUpdater::Options o;
    o.currentVersion = QStringLiteral("1.5.6");
    o.installRoot = QString::fromLocal8Bit(argv[1]);
    o.downloadParent = QString::fromLocal8Bit(argv[2]);
    o.settingsFile = QString::fromLocal8Bit(argv[3]);
    o.timers = false;
    o.quit = [] { QCoreApplication::exit(0); };
    LinuxUpdater updater(&nam, o);
    QObject::connect(&updater, &LinuxUpdater::changed, &app, [&updater] {
        if (updater.state() == QLatin1String("available"))
            QMetaObject::invokeMethod(&updater, &LinuxUpdater::downloadAndInstall, Qt::QueuedConnection);
        else if (updater.state() == QLatin1String("error") || updater.state() == QLatin1String("checked")) {
            std::fprintf(stderr, "update_client: %s %s\n", qPrintable(updater.state()),
                qPrintable(updater.errorMessage()));
            QCoreApplication::exit(1);
        }
    });
    updater.checkForUpdates();
    // Gives up only long after any wait of the test that runs it: a busy machine may take a minute
    // to install, and a client gone early would leave that test waiting for what never comes.
    QTimer::singleShot(300000, &app, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}
