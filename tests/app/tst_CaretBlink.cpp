// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTest>
#include <memory>

#include "CaretBlink.h"

// Drives CaretBlink through the application's style hints, where a cursor flash time of 0 means a
// caret that does not blink. Each row lets the blink run out, sends one event to a plain object,
// and reads the flash time back. Waking rows must restore 1000 at once and then run out again, and
// destroying the object must restore 1000 too.
class tst_CaretBlink : public QObject
{
    Q_OBJECT
private slots:
    // The style hints belong to the application and outlive a row, so a row that failed halfway
    // could leave 0 behind for the next one.
    void init() { QGuiApplication::styleHints()->setCursorFlashTime(1000); }

    // The caret blinks after what the agent does to the window, then stays lit; a pointer
    // passing over the window is not something to type into.
    void restsAndWakes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("click") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("focus comes in") << int(QEvent::FocusIn) << true;
        QTest::newRow("window comes to the front") << int(QEvent::ApplicationActivate) << true;
        QTest::newRow("pointer moves") << int(QEvent::MouseMove) << false;
    }
    void restsAndWakes()
    {
        QFETCH(int, type);
        QFETCH(bool, wakes);
        QStyleHints* hints = QGuiApplication::styleHints();
        {
            // The inner scope ends the object's life before the last check, which reads the value
            // left after its destruction.
            CaretBlink blink(100);
            QCOMPARE(hints->cursorFlashTime(), 1000);
            QTRY_COMPARE(hints->cursorFlashTime(), 0);

            // This object has no link to the blink, so the event must be noticed wherever in the
            // application it is delivered.
            QObject target;
            std::unique_ptr<QEvent> event;
            if (type == QEvent::KeyPress)
                event = std::make_unique<QKeyEvent>(
                    QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
            else if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)
                event = std::make_unique<QMouseEvent>(QEvent::Type(type), QPointF(1, 1), QPointF(1, 1),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            else if (type == QEvent::FocusIn)
                event = std::make_unique<QFocusEvent>(QEvent::FocusIn);
            else
                event = std::make_unique<QEvent>(QEvent::Type(type));
            QCoreApplication::sendEvent(&target, event.get());
            // sendEvent() delivers before it returns, so the new value is compared without
            // waiting.
            QCOMPARE(hints->cursorFlashTime(), wakes ? 1000 : 0);
            QTRY_COMPARE(hints->cursorFlashTime(), 0);
        }
        // Gone, it leaves the platform's blink as it found it.
        QCOMPARE(hints->cursorFlashTime(), 1000);
    }
};

QTEST_MAIN(tst_CaretBlink)
#include "tst_CaretBlink.moc"
