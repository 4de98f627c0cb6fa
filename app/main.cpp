// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AppController.h"
#include "AppIdentity.h"
#include "AskedQuit.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "CaretBlink.h"
#include "DebugMode.h"
#include "HangUpRetry.h"
#include "HangUpRetry.h"
#include "LauncherNote.h"
#include "LinuxUpdater.h"
#include "LogWriter.h"
#include "MainWindow.h"
#include "MicCheck.h"
#include "QuitSignals.h"
#include "RestartHandover.h"
#include "SceneGraphChoice.h"
#include "Services.h"
#include "SingleInstance.h"
#include "StallWatch.h"
#include "StartupCheck.h"
#include "TelArgument.h"
#include "TrayIcon.h"
#include "TrialMarks.h"
#include "rtc/Global.h"

namespace {
// How long a restarted client runs before it tells the old one it is up.
constexpr int kUpAfterMs = 5000;

void logDebugBanner()
{
    const QString rule(53, QLatin1Char('='));
    qInfo().noquote() << rule;
    qInfo().noquote() << " ORVIX DIALER — DEBUG MODE (ORVIX_DEBUG=1)";
    qInfo().noquote() << " Extra diagnostics ON: availability/routing decisions";
    qInfo().noquote() << " are logged verbosely. Log file:" << logFilePath();
    qInfo().noquote() << rule;
}

int countItems(const QQuickItem* item)
{
    int n = 1;
    for (const QQuickItem* child : item->childItems())
        n += countItems(child);
    return n;
}

// What the window holds once a call is filed: repeated calls must leave these counts flat.
void logLiveItems(QQmlApplicationEngine* engine)
{
    auto* window = qobject_cast<QQuickWindow*>(mainWindow(engine));
    if (!window)
        return;
    qInfo().noquote() << "[diag] live items" << countItems(window->contentItem()) << "objects"
                      << window->findChildren<QObject*>().size();
}

// Frames the window draws, logged every 5 s: a window at rest should draw none.
void logFramesDrawn(QQmlApplicationEngine* engine)
{
    auto* window = qobject_cast<QQuickWindow*>(mainWindow(engine));
    if (!window)
        return;
    // frameSwapped comes from the render thread.
    auto frames = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    auto* every = new QTimer(window);
    QObject::connect(every, &QTimer::timeout, window,
        [frames] { qInfo().noquote() << "[diag] frames drawn in the last 5 s:" << frames->exchange(0); });
    every->start(5000);
}

// The application's whole life, up to its orderly shutdown; returns the exit code.
int run(int argc, char* argv[])
{
    // Answered before anything starts: the updater checks a new version's binary this way.
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qPrintable(LinuxUpdater::runningVersion()));
        return 0;
    }
    // The updater's check of a new version: offscreen, and without the log, the settings, any
    // service or the single-instance socket.
    const bool selfCheck = argc == 2 && qstrcmp(argv[1], "--self-check") == 0;
    if (selfCheck) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QML_DISABLE_DISK_CACHE", "1");
    } else {
        qInstallMessageHandler(fileMessageHandler);
        gDebugMode = !qEnvironmentVariable("ORVIX_DEBUG").isEmpty();
        qInfo("main() start");
        if (gDebugMode)
            logDebugBanner();
        // From here a log-out, kill or closed terminal waits for the main loop and then quits as a
        // closed window does, so the routing service still hears that this device is gone.
        QuitSignals::install();
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppIdentity::applicationName);
    QApplication::setOrganizationName(AppIdentity::organizationName);
    QApplication::setOrganizationDomain(AppIdentity::organizationDomain);
    QApplication::setQuitOnLastWindowClosed(true);
    const QIcon logo(QStringLiteral(":/qt/qml/OrvixDialer/assets/logo.svg"));
    if (!logo.isNull())
        QApplication::setWindowIcon(logo);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (selfCheck)
        return StartupCheck::mainWindowLoads(StartupCheck::Depth::Create) ? 0 : 1;
    new CaretBlink(CaretBlink::kBlinkForMs, &app);
    // Under the installed launcher, a version on trial says when it is up and when it was asked
    // to quit: any other early end is undone.
    TrialMarks::take(&LinuxUpdater::installRootOfThisProcess);
    // What the launcher told this client, for the updater to say.
    LauncherNote::take();

    // A client restarted by its updater runs beside the old one until it has shown that it works
    // on the agent's profile (below), so it neither waits for the old one nor hands off to it.
    const int handover = RestartHandover::descriptorFromArguments(QApplication::arguments());
    if (handover < 0)
        SingleInstance::waitForPredecessor(QApplication::arguments());
    const TelArgument tel = TelArgument::fromArguments(QApplication::arguments());
    if (handover < 0 && SingleInstance::handOff(tel.number, tel.refused())) {
        TrialMarks::markQuitAsked();
        return 0;
    }

    // A debugging switch, off unless ORVIX_STALL_WATCH names a report; it watches the start too.
    std::unique_ptr<StallWatch> watch = StallWatch::fromEnvironment();
    SceneGraphChoice::apply();

    // Every service lives as long as the application object.
    Services services = Services::build(&app);
    // The old client still sends the call writes and the hang-ups it keeps until it is gone.
    if (handover >= 0) {
        services.call->outbox()->hold();
        services.call->hangUps()->hold();
    }
    // The first call's DTLS certificate is made now, off the GUI thread, not when it rings.
    rtc::Preload();

    // Destroyed before the application object and the services it reads.
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject::connect(
        engine.get(), &QQmlEngine::warnings, engine.get(),
        [](const QList<QQmlError>& warnings) {
            for (const QQmlError& e : warnings)
                qCritical().noquote() << "QML:" << e.toString();
        },
        Qt::DirectConnection);
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    services.publish(engine->rootContext(), &app);

    qInfo("loading QML module…");
    engine->load(QUrl(StartupCheck::kMainWindowQml));
    if (engine->rootObjects().isEmpty()) {
        qCritical("rootObjects empty — QML failed to load");
        engine.reset();
        services.destroy();
        return -1;
    }
    qInfo("QML loaded OK, entering event loop");

    QTimer::singleShot(600, services.micCheck, &MicCheck::check);

    QQmlApplicationEngine* eng = engine.get();
    TrayIcon* tray = nullptr;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = new TrayIcon(&app);
        QObject::connect(tray, &TrayIcon::raiseRequested, eng, [eng] { raiseMainWindow(eng); });
        tray->watchWindow(mainWindow(eng));
    }

    services.connectIncomingAlerts(tray, [eng] { raiseMainWindow(eng); });
    QObject::connect(services.app, &AppController::dialNumberRequested, eng, [eng] { raiseMainWindow(eng); });

    auto* instance = new SingleInstance(&app);
    QObject::connect(instance, &SingleInstance::dialRequested, services.app, &AppController::requestDial);
    QObject::connect(instance, &SingleInstance::dialRefused, services.app, &AppController::refuseDialLink);
    QObject::connect(instance, &SingleInstance::raiseRequested, eng, [eng] { raiseMainWindow(eng); });
    // "up" once the window has loaded with its services and run a few seconds.
    const int upAfterMs = RestartHandover::upAfterMs(kUpAfterMs);
    QTimer::singleShot(upAfterMs, instance, &TrialMarks::markUp);
    if (handover >= 0) {
        // The old client quits on "up", reporting the device busy; the socket and the device's
        // readiness are ours after.
        RestartHandover::reportUpAfter(handover, upAfterMs, instance,
            [instance, app = services.app, availability = services.availability, call = services.call] {
                instance->listen();
                call->outbox()->release();
                call->hangUps()->release();
                if (app->loggedIn())
                    availability->resyncKestrin();
            });
    } else {
        instance->listen();
    }

    if (tel.refused())
        services.app->refuseDialLink();
    else if (!tel.number.isEmpty())
        services.app->requestDial(tel.number);

    if (gDebugMode) {
        logFramesDrawn(eng);
        // Counted after the wrap-up's items have had their deferred deletion.
        QObject::connect(services.call, &CallController::stateChanged, eng,
            [eng, call = services.call, last = QString()]() mutable {
                const QString state = call->state();
                if (last == QLatin1String("completed") && state == QLatin1String("idle"))
                    QMetaObject::invokeMethod(
                        eng, [eng] { logLiveItems(eng); }, Qt::QueuedConnection);
                last = state;
            });
    }

    AskedQuit::markForTrial(&app, tray);
    if (watch)
        QTimer::singleShot(0, &app, [w = watch.get()] { w->mainLoopRunning(); });
    const int code = QApplication::exec();
    watch.reset(); // the shutdown after the loop may wait
    engine.reset();
    services.destroy();
    rtc::Cleanup(); // WebRTC sessions close in the background; let them finish first
    return code;
}
} // namespace

int main(int argc, char* argv[])
{
    const int code = run(argc, argv);
    // Everything of ours has shut down by now, the application object too. The exit's clean-up of
    // statics and libraries is skipped: Qt Multimedia's PulseAudio backend disconnects from a
    // static destructor while its main-loop thread may still be dispatching (a device change as
    // the microphone check's capture closes), and libpulse then aborts the process; WebRTC work
    // still running after rtc::Cleanup()'s bounded wait (on a starved machine, the start-up's DTLS
    // key) would crash in OpenSSL's clean-up.
    std::fflush(nullptr);
    std::_Exit(code);
}
