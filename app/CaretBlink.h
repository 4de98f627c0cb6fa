// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QTimer>

/// The text caret blinks for a while after the agent last typed, clicked or came back to the
/// window, then stays lit: a blinking caret redraws the window twice a second for as long as a
/// field has the keyboard. Watches the application's events; GUI thread only.
class CaretBlink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBlinkForMs = 5000;

    explicit CaretBlink(int blinkForMs, QObject* parent = nullptr);
    ~CaretBlink() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();

    const int m_flashTime; // the platform's blink period
    QTimer m_rest;
};
