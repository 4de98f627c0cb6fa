// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Renders every reviewer page (tests/shots/<Name>.qml) in each of its states, light and dark, at
// each of its widths, on a hand-driven animation clock, and writes the images with an index.html
// contact sheet. Any QML warning fails the run. The idle check then runs each settled state on
// the real clock, light and dark, and counts the frames drawn: none, unless the page names the
// state as animated. A page that shows a whole window (`shotWindow`) is shown at each of its
// `shotSizes` instead, and the layout check looks at every state, theme and size for overlapping
// or cut-off text and for controls out of reach. On every page, state and size the reading check
// looks for text on screen that a screen reader cannot read out.
//
// With --pointer it runs only the resting-pointer check (PointerCheck) on the whole-window pages.
// With --reading-events K/N it runs only the reading check, through every event, on the K-th of N
// runs of each page's states.
//
// With --opened FILE it writes what the states opened (OpenedRecord), for overlays_opened.py.
//
// The pointer check runs the K-th of N runs of the states with --part K/N, and only the events
// whose names match --events REGEX.
//
// orvix-shots [--no-images] [--pointer [--part K/N] [--events REGEX] |
//   --reading-events K/N] [--states S,...] [--opened FILE] [--out DIR] [--idle-ms N] PAGE.qml|DIR ...
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStyleHints>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "SceneGraphChoice.h"
#include "ScreenReaderStandIn.h"
#include "ShotPage.h"
#include "Shooter.h"

int main(int argc, char** argv)
{
    // One thread renders on the GUI thread's hand clock; the Basic style, as the application.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // The reading check needs the accessibility tree a screen reader gets. The resting-pointer
    // check runs alone, offscreen, where no bridge would switch it on, and reads no tree.
    const bool pointerOnly
        = std::any_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--pointer") == 0; });
    // The checks through every event tell a change that draws nothing by the frame it asks for.
    if (pointerOnly
        || std::any_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--reading-events") == 0; }))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    ScreenReaderStandIn reader;
    QString readerError;
    if (!pointerOnly && !reader.startBus(&readerError)) {
        std::fprintf(stderr, "FAIL screen reader stand-in: %s\n", qPrintable(readerError));
        return 1;
    }
    QGuiApplication app(argc, argv);
    if (!pointerOnly && !reader.switchOn(&readerError)) {
        std::fprintf(stderr, "FAIL screen reader stand-in: %s\n", qPrintable(readerError));
        return 1;
    }
    // The scene graph the client itself would pick on this machine.
    SceneGraphChoice::apply();
    ShotPage::watchWarnings();
    app.setFont(QFont(QStringLiteral("Inter"), 10));
    // A steady text cursor: the same image every run, and a focused field is not "animating".
    app.styleHints()->setCursorFlashTime(0);

    bool images = true;
    QString outDir = QStringLiteral("shots/out");
    int idleMs = 2000;
    bool pointer = false;
    QString pointerPart = QStringLiteral("1/1");
    QString pointerEvents;
    QString eventParts;
    QStringList only;
    QString opened;
    QStringList pages;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-images"))
            images = false;
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == QLatin1String("--pointer"))
            pointer = true;
        else if (args[i] == QLatin1String("--part") && i + 1 < args.size())
            pointerPart = args[++i];
        else if (args[i] == QLatin1String("--events") && i + 1 < args.size())
            pointerEvents = args[++i];
        else if (args[i] == QLatin1String("--reading-events") && i + 1 < args.size())
            eventParts = args[++i];
        else if (args[i] == QLatin1String("--states") && i + 1 < args.size())
            only = args[++i].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--opened") && i + 1 < args.size())
            opened = args[++i];
        else if (args[i] == QLatin1String("--idle-ms") && i + 1 < args.size())
            idleMs = args[++i].toInt();
        else if (QFileInfo(args[i]).isDir())
            for (const QString& f :
                QDir(args[i]).entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name))
                pages << QDir(args[i]).absoluteFilePath(f);
        else
            pages << args[i];
    }
    if (pages.isEmpty()) {
        std::fprintf(stderr,
            "usage: orvix-shots [--no-images] [--pointer | --reading-events K/N] [--states S,...] [--out "
            "DIR] "
            "[--idle-ms N] "
            "PAGE.qml|DIR ...\n");
        return 2;
    }
    if (!eventParts.isEmpty())
        images = false;
    if (images && !pointer)
        QDir().mkpath(outDir);

    Shooter shooter(outDir, images && !pointer, idleMs, only);
    if (pointer) {
        const int part = pointerPart.section(QLatin1Char('/'), 0, 0).toInt();
        const int parts = pointerPart.section(QLatin1Char('/'), 1, 1).toInt();
        if (parts < 1 || part < 1 || part > parts) {
            std::fprintf(stderr, "--part takes K/N\n");
            return 2;
        }
        shooter.walkPointer(
            std::make_unique<PointerWalk>(part, parts, QRegularExpression(pointerEvents)));
    } else if (!eventParts.isEmpty()) {
        const int part = eventParts.section(QLatin1Char('/'), 0, 0).toInt();
        const int parts = eventParts.section(QLatin1Char('/'), 1, 1).toInt();
        if (parts < 1 || part < 1 || part > parts) {
            std::fprintf(stderr, "--reading-events takes K/N\n");
            return 2;
        }
        shooter.walkReadingEvents(std::make_unique<EventReadingWalk>(part, parts));
    }
    for (const QString& page : std::as_const(pages))
        shooter.page(page);
    if (!opened.isEmpty() && !shooter.opened().write(opened)) {
        std::fprintf(stderr, "FAIL cannot write %s\n", qPrintable(opened));
        return 1;
    }
    if (images && !pointer) {
        shooter.writeSheet();
        std::printf("contact sheet: %s/index.html\n", qPrintable(QDir(outDir).absolutePath()));
    }
    for (const QString& f : shooter.failures())
        std::fprintf(stderr, "FAIL %s\n", qPrintable(f));
    return shooter.failures().isEmpty() ? 0 : 1;
}
