// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QWindow;

/// The system-tray icon with its "Open Dialer" / "Quit" menu and its messages.
/// Build it only where QSystemTrayIcon::isSystemTrayAvailable().
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    /// Shows the still-running message the first time `window` is hidden.
    void watchWindow(QWindow* window);
    /// Shows an information message for `durationMs`.
    void showMessage(const QString& title, const QString& text, int durationMs);

    /// The logo, or a painted initial on a blue rounded square when the logo cannot be loaded.
    static QIcon icon();

signals:
    /// The agent asked for the main window (menu, click, or a message clicked).
    void raiseRequested();
    /// The agent chose Quit; the application quits right after.
    void quitRequested();

private:
    QSystemTrayIcon* m_tray;
    QMenu* m_menu;
    bool m_stillRunningShown = false;
};
