// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The tray's Quit says that the agent asked to quit before the application quits.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "TrayIcon.h"

// Triggers the Quit entry of the tray's context menu inside a running event loop, then checks that
// the loop ends with code 0 and that quitRequested and aboutToQuit were each sent once.
class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void quitIsAskedForThenQuits()
    {
        TrayIcon tray;
        QSignalSpy asked(&tray, &TrayIcon::quitRequested);
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        QMenu* menu = tray.findChild<QSystemTrayIcon*>()->contextMenu();
        QVERIFY(menu);
        QAction* quit = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Quit"))
                quit = action;
        QVERIFY(quit);
        // Queued with a zero delay so that the trigger runs inside exec(), where quitting can end
        // the loop.
        QTimer::singleShot(0, quit, &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(aboutToQuit.size(), 1);
    }
};

QTEST_MAIN(TestTrayIcon)
#include "tst_TrayIcon.moc"
