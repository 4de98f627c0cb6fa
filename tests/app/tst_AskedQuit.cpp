// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Each way the agent asks the running client to quit leaves the launcher's "quit" mark, so that
// a version on trial is not switched back from for it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "AskedQuit.h"
#include "QuitSignals.h"
#include "TrayIcon.h"
#include "TrialMarks.h"

class TestAskedQuit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root; // the install root
    TrayIcon* m_tray = nullptr;

    QString quitMark() const { return m_root.filePath(QStringLiteral(".trial-1-a/quit")); }

private slots:
    void initTestCase()
    {
        QVERIFY(QuitSignals::install());
        QVERIFY(m_root.isValid());
        const QString marks = m_root.filePath(QStringLiteral(".trial-1-a"));
        QVERIFY(QDir().mkdir(marks));
        QVERIFY(::chmod(QFile::encodeName(marks).constData(), 0700) == 0);
        qputenv(TrialMarks::kVariable, QFile::encodeName(marks));
        TrialMarks::take([this] { return m_root.path(); });
        QVERIFY(TrialMarks::active());
        m_tray = new TrayIcon(qApp);
        AskedQuit::markForTrial(qApp, m_tray);
    }

    void eachWayOfAskingMarksTheQuit_data()
    {
        QTest::addColumn<QString>("how");
        // First: the quit signals end the main loop only the first time around.
        QTest::newRow("a quit signal") << "signal";
        QTest::newRow("the tray's Quit") << "tray";
        QTest::newRow("the last window closed") << "window";
    }
    void eachWayOfAskingMarksTheQuit()
    {
        QFETCH(QString, how);
        QFile::remove(quitMark());
        QWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (how == QLatin1String("signal")) {
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        } else if (how == QLatin1String("tray")) {
            QAction* quit = nullptr;
            for (QAction* action : m_tray->findChild<QSystemTrayIcon*>()->contextMenu()->actions())
                if (action->text() == QLatin1String("Quit"))
                    quit = action;
            QVERIFY(quit);
            QTimer::singleShot(0, quit, &QAction::trigger);
        } else {
            QTimer::singleShot(0, &window, &QWindow::close);
        }
        // A ceiling: should nothing end the main loop, the mark's absence says why.
        QTimer ceiling;
        ceiling.setSingleShot(true);
        connect(&ceiling, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        ceiling.start(30000);
        QCoreApplication::exec();
        QFile mark(quitMark());
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QCOMPARE(mark.readAll().trimmed(), QByteArray::number(qint64(::getpid())));
    }
};

QTEST_MAIN(TestAskedQuit)
#include "tst_AskedQuit.moc"
